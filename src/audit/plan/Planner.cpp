// SPDX-License-Identifier: GPL-3.0-or-later
#include "Planner.h"

#include "archive/StreamedArchive.h"
#include "archive/ZipArchive.h"

#include <algorithm>
#include <map>
#include <set>

namespace sw::audit {

using namespace sw::dat;
namespace fs = std::filesystem;

namespace {

/**
 * The collection as the steps so far leave it, for telling each step's outcome beforehand:
 * which names are taken, and which folders on the way are links.
 */
class Foresight {
public:
    explicit Foresight(const Collection& collection) : m_collection(collection) {}

    bool taken(const Location& where) const {
        if (m_added.contains(where)) return true;
        if (m_gone.contains(where)) return false;
        return m_collection.taken(where);
    }
    std::optional<std::string> linkOnTheWay(const Location& where) const { return m_collection.linkOnTheWay(where); }
    void add(const Location& where) {
        m_gone.erase(where);
        m_added.insert(where);
    }
    void remove(const Location& where) {
        m_added.erase(where);
        m_gone.insert(where);
    }

    /** The outcome of a move or a new archive at `to`. */
    LogEntry outcome(const Location& from, const Location& to) const {
        LogEntry entry{LogEntry::Kind::moved, from.shown(), to.shown(), {}};
        if (const auto link = linkOnTheWay(to)) {
            entry.kind = LogEntry::Kind::failed;
            entry.reason = *link;
        } else if (taken(to) && (m_added.contains(to) || !m_collection.namesSameFile(from, to))) {
            // A new letter case of the file's own name is no clash where the file system ignores case.
            entry.kind = LogEntry::Kind::clash;
        }
        return entry;
    }

private:
    const Collection& m_collection;
    std::set<Location> m_added, m_gone;
};

Step refusal(const Location& file, std::string reason) {
    Step step = stepOf(Step::Action::refuse, file);
    step.reason = reason;
    step.expected = LogEntry{LogEntry::Kind::unsafe, file.shown(), {}, std::move(reason)};
    return step;
}

/** Whether the write takes a member of `file` away from it, rather than only copying its bytes. */
bool consumes(const Step& write, const Location& file) {
    return std::any_of(write.members.begin(), write.members.end(),
                       [&](const PlannedMember& m) { return !m.lent && m.source.archive == file; });
}

class Planner {
public:
    Planner(const Dat& dat, const Audit& audit, const Selection& selection, const Collection& collection, const PlanRules& rules)
        : m_dat(dat), m_audit(audit), m_selection(selection), m_collection(collection), m_rules(rules), m_future(collection),
          m_spreadWrites(audit.files.size()),
          m_consumed(audit.files.size(), false), m_rewritten(audit.files.size(), false) {}

    Plan make();

private:
    /** A ROM of a game and the dump that stands for it. */
    struct Part {
        std::uint32_t rom;
        std::uint32_t dump;
    };
    struct GameParts {
        std::uint32_t game;
        std::vector<Part> parts;
        Destination target;
    };
    Step& add(Step step) {
        m_plan.steps.push_back(std::move(step));
        return m_plan.steps.back();
    }
    void refuse(const Location& file, std::string reason) { add(refusal(file, std::move(reason))); }
    /** Where a destination lies: below the folder files are filed in. */
    Location placeOf(const Destination& destination) const { return Location{m_rules.root, destination.rel}; }
    void planMove(const Location& from, const Location& to, std::string nameNote, bool retried);
    void planSpreadGames();
    void planSpreadZip(std::uint32_t game, const std::vector<Part>& parts);
    void settleLooseSources();
    bool planArchive(std::uint32_t file);
    std::vector<MemberSource>& membersOf(std::uint32_t file);
    std::size_t position(std::uint32_t file, std::uint32_t dump) const;
    std::vector<GameParts> completeGames(std::uint32_t file, std::vector<Step>& refused) const;
    bool alreadyRight(std::uint32_t file, const std::vector<GameParts>& games) const;
    std::vector<Part> partsOf(std::uint32_t game) const;

    const Dat& m_dat;
    const Audit& m_audit;
    const Selection& m_selection;
    const Collection& m_collection;
    const PlanRules& m_rules;
    Foresight m_future;
    Plan m_plan;
    /** Moves whose name is taken now: tried again once everything else is done. */
    std::vector<Step> m_retries;
    /** For each file, the writes of games spread over several files that take from it. */
    std::vector<std::vector<std::size_t>> m_spreadWrites;
    /** Loose files whose own game went into a zip with parts from other files: removed once it is written. */
    std::vector<bool> m_consumed;
    /** Zips of a game's parts completed in place: nothing more is done with them. */
    std::vector<bool> m_rewritten;
};

void Planner::planMove(const Location& from, const Location& to, std::string nameNote, bool retried) {
    Step step;
    step.action = Step::Action::move;
    step.from = from;
    step.to = to;
    step.nameNote = std::move(nameNote);
    LogEntry expected = m_future.outcome(step.from, to);
    if (expected.kind == LogEntry::Kind::clash && !retried) {
        // The name may be given up by a file that moves on to its own name later in the run.
        m_retries.push_back(std::move(step));
        return;
    }
    if (expected.kind == LogEntry::Kind::moved) {
        m_future.remove(step.from);
        m_future.add(to);
    }
    step.expected = std::move(expected);
    add(std::move(step));
}

std::vector<Planner::Part> Planner::partsOf(std::uint32_t game) const {
    std::vector<Part> parts;
    for (std::uint32_t r : m_dat.games()[game].roms) parts.push_back(Part{r, *m_audit.romOwner[r]});
    return parts;
}

std::vector<MemberSource>& Planner::membersOf(std::uint32_t file) {
    const AuditedFile& f = m_audit.files[file];
    auto [it, added] = m_plan.archives.try_emplace(f.file.location());
    if (added)
        for (std::size_t k = 0; k < f.dumps.size(); ++k) {
            const Dump& dump = m_audit.dumps[f.dumps[k]];
            it->second.push_back(MemberSource{f.file.location(), dump.member, k, dump.size, dump.crc});
        }
    return it->second;
}

std::size_t Planner::position(std::uint32_t file, std::uint32_t dump) const {
    const auto& dumps = m_audit.files[file].dumps;
    return static_cast<std::size_t>(std::find(dumps.begin(), dumps.end(), dump) - dumps.begin());
}

/**
 * Games whose ROMs are not all in one file, or share bytes with another game's ROM: a game with
 * a ROM from an archive is written as a zip of its own taking each ROM from wherever it is; a
 * game of loose files gets a copy of a loose file whose bytes another game holds too.
 */
void Planner::planSpreadGames() {
    for (std::uint32_t g = 0; g < m_dat.games().size(); ++g) {
        if (!m_audit.complete[g] || !m_selection.isChosen(g)) continue;
        const std::vector<Part> parts = partsOf(g);
        std::set<std::uint32_t> files;
        bool archive = false;
        for (const Part& p : parts) {
            const std::uint32_t file = m_audit.dumps[p.dump].file;
            files.insert(file);
            archive = archive || m_audit.files[file].archive;
        }
        if (archive) {
            // A game inside one archive is taken out of it with the archive's other games.
            if (files.size() > 1) planSpreadZip(g, parts);
            continue;
        }
        for (const Part& p : parts) {
            const Dump& dump = m_audit.dumps[p.dump];
            if (dump.rom == p.rom) continue;  // moved as its own game's file
            const AuditedFile& file = m_audit.files[dump.file];
            Destination to = m_rules.naming->of(file, m_dat.games()[g], m_dat.roms()[p.rom]);
            if (!to.refused.empty()) {
                refuse(file.file.location(), to.refused);
                continue;
            }
            Step& step = add(stepOf(Step::Action::copy, file.file.location(), placeOf(to)));
            step.nameNote = std::move(to.note);
            LogEntry expected = m_future.outcome(step.from, step.to);
            if (expected.kind == LogEntry::Kind::moved) {
                expected.kind = LogEntry::Kind::copied;
                m_future.add(step.to);
            }
            step.expected = std::move(expected);
        }
    }
}

void Planner::planSpreadZip(std::uint32_t game, const std::vector<Part>& parts) {
    const DatGame& g = m_dat.games()[game];
    const Location first = m_audit.files[m_audit.dumps[parts.front().dump].file].file.location();
    Destination target = m_rules.naming->zipOf(g, m_dat.roms()[g.roms.front()]);
    if (!target.refused.empty()) return refuse(first, target.refused);
    const bool named = std::all_of(parts.begin(), parts.end(), [&](const Part& p) {
        return m_rules.naming->memberName(m_dat.roms()[p.rom]).has_value();
    });
    if (!named) return refuse(first, "a ROM name of " + g.name + " cannot be a member name");
    Step write = stepOf(Step::Action::writeArchive, first, placeOf(target));
    for (const Part& p : parts) {
        const auto name = m_rules.naming->memberName(m_dat.roms()[p.rom]);
        const Dump& dump = m_audit.dumps[p.dump];
        const AuditedFile& file = m_audit.files[dump.file];
        MemberSource source{file.file.location(), {}, 0, dump.size, dump.crc};
        if (file.archive) source = membersOf(dump.file)[position(dump.file, p.dump)];
        // A loose file of this game goes into the zip; one of another game only lends its bytes.
        else if (dump.rom == p.rom) m_consumed[dump.file] = true;
        write.members.push_back(PlannedMember{*name, std::move(source), dump.rom != p.rom});
        if (std::find(write.sources.begin(), write.sources.end(), file.file.location()) == write.sources.end()) {
            write.sources.push_back(file.file.location());
            m_spreadWrites[dump.file].push_back(m_plan.steps.size());
        }
    }
    std::string from;
    for (const Location& source : write.sources) from += (from.empty() ? "" : " + ") + source.shown();
    // The game's zip, already there with only parts of it (a game completed later), is
    // rewritten in place with the parts from elsewhere.
    for (const Part& p : parts) {
        const std::uint32_t file = m_audit.dumps[p.dump].file;
        if (m_audit.files[file].file.location() != placeOf(target) || !isZipName(target.rel)) continue;
        const auto& dumps = m_audit.files[file].dumps;
        const bool onlyParts = std::all_of(dumps.begin(), dumps.end(), [&](std::uint32_t d) {
            return std::any_of(parts.begin(), parts.end(), [&](const Part& q) { return q.dump == d && m_audit.dumps[d].rom == q.rom; });
        });
        const auto opened = m_collection.zipFacts(placeOf(target));
        // A prefix or a comment of its own would be lost in a rewrite: the zip stays whole.
        if (!onlyParts || !opened || opened->keptWhole) break;
        write.action = Step::Action::rewriteArchive;
        write.from = placeOf(target);
        write.expected = LogEntry{LogEntry::Kind::moved, from, write.from.shown(), {}};
        m_rewritten[file] = true;
        add(std::move(write));
        return;
    }
    LogEntry expected = m_future.outcome(write.from, write.to);
    expected.from = from;
    if (expected.kind == LogEntry::Kind::moved) m_future.add(write.to);
    write.expected = std::move(expected);
    add(std::move(write));
}

void Planner::settleLooseSources() {
    for (std::uint32_t file = 0; file < m_audit.files.size(); ++file) {
        if (!m_consumed[file]) continue;
        Step settle = stepOf(Step::Action::settleOriginal, m_audit.files[file].file.location());
        for (std::size_t s : m_spreadWrites[file])
            if (consumes(m_plan.steps[s], settle.from)) settle.writes.push_back(s);
        const bool written = !settle.writes.empty() && std::all_of(settle.writes.begin(), settle.writes.end(), [&](std::size_t s) {
            return m_plan.steps[s].expected->kind == LogEntry::Kind::moved;
        });
        if (written) {
            settle.expected = LogEntry{LogEntry::Kind::removed, settle.from.shown(), {}, {}};
            m_future.remove(settle.from);
        }
        add(std::move(settle));
    }
}

std::vector<Planner::GameParts> Planner::completeGames(std::uint32_t file, std::vector<Step>& refused) const {
    const AuditedFile& f = m_audit.files[file];
    // Every game one of the file's dumps stands for, by its own ROM or by one whose bytes it shares.
    std::set<std::uint32_t> candidates;
    for (std::uint32_t d : f.dumps)
        for (std::uint32_t r : m_audit.dumps[d].candidates)
            if (m_audit.romOwner[r] == d) candidates.insert(m_dat.roms()[r].game);
    std::vector<GameParts> games;
    for (std::uint32_t game : candidates) {
        const DatGame& g = m_dat.games()[game];
        const bool whole = std::all_of(g.roms.begin(), g.roms.end(), [&](std::uint32_t r) {
            return m_audit.romOwner[r] && m_audit.dumps[*m_audit.romOwner[r]].file == file;
        });
        // Games with ROMs elsewhere are written with parts from every file; missing ROMs are noted.
        if (!whole || !m_selection.isChosen(game)) continue;
        Destination target = m_rules.naming->zipOf(g, m_dat.roms()[g.roms.front()]);
        if (!target.refused.empty()) {
            refused.push_back(refusal(f.file.location(), target.refused));
            continue;
        }
        const bool named = std::all_of(g.roms.begin(), g.roms.end(), [&](std::uint32_t r) {
            return m_rules.naming->memberName(m_dat.roms()[r]).has_value();
        });
        if (!named) {
            refused.push_back(refusal(f.file.location(), "a ROM name of " + g.name + " cannot be a member name"));
            continue;
        }
        games.push_back(GameParts{game, partsOf(game), std::move(target)});
    }
    return games;
}

bool Planner::alreadyRight(std::uint32_t file, const std::vector<GameParts>& games) const {
    const AuditedFile& f = m_audit.files[file];
    if (games.size() != 1 || games.front().parts.size() != f.dumps.size()) return false;
    std::set<std::uint32_t> used;
    return std::all_of(games.front().parts.begin(), games.front().parts.end(), [&](const Part& p) {
        return used.insert(p.dump).second && m_audit.dumps[p.dump].member == m_rules.naming->memberName(m_dat.roms()[p.rom]);
    });
}

bool Planner::planArchive(std::uint32_t file) {
    const AuditedFile& f = m_audit.files[file];
    const bool zip = isZipName(f.file.rel);
    if (!f.problem.empty() || f.dumps.empty() || (!zip && !isOtherArchiveName(f.file.rel))) return false;
    std::vector<Step> refused;
    const std::vector<GameParts> games = completeGames(file, refused);
    const std::vector<std::size_t>& spread = m_spreadWrites[file];
    const bool spreadTakes = std::any_of(spread.begin(), spread.end(), [&](std::size_t s) { return consumes(m_plan.steps[s], f.file.location()); });
    if (games.empty() && refused.empty() && !spreadTakes) {
        // Only part of a game whose other ROMs are missing: moved whole it would carry its
        // misnamed members into the tool's folder. It stays, so that a second run over the
        // result of the first changes nothing.
        std::set<std::string> parts;
        for (std::uint32_t d : f.dumps)
            if (const Dump& dump = m_audit.dumps[d]; dump.rom && !dump.duplicate) parts.insert(m_dat.games()[m_dat.roms()[*dump.rom].game].name);
        if (!parts.empty()) {
            std::vector<std::string> notes;
            for (const std::string& game : parts)
                notes.push_back(f.file.location().shown() + ": " + game + " stays in it: some of its ROMs are missing");
            add(stepOf(Step::Action::remark, f.file.location())).notes = std::move(notes);
            return true;
        }
    }
    const bool right = !spreadTakes && !games.empty() && alreadyRight(file, games);
    // What a rewrite would lose (a prefix, a comment of its own), and whether it is a TorrentZip
    // file: read from the zip's end only when it may be rewritten.
    bool keptWhole = false, torrentZipped = true;
    if (zip && (spreadTakes || !games.empty()) && (!right || m_rules.torrentzip)) {
        if (const auto opened = m_collection.zipFacts(f.file.location())) {
            keptWhole = opened->keptWhole;
            torrentZipped = opened->torrentZipped;
        }
    }
    const bool retouch = right && zip && m_rules.torrentzip && !torrentZipped && !keptWhole;
    if (!spreadTakes && (games.empty() || (right && !retouch))) {
        // A plain rename does it, or nothing can come out: the file is handled as any other.
        if (refused.empty()) return false;
        for (Step& step : refused) add(std::move(step));
        return true;
    }
    const std::size_t first = m_plan.steps.size();
    add(stepOf(Step::Action::remark, f.file.location()));
    for (Step& step : refused) add(std::move(step));

    std::vector<MemberSource>& members = membersOf(file);
    std::vector<std::string> notes;
    Step settle;
    settle.action = Step::Action::settleOriginal;
    settle.from = f.file.location();
    settle.writes = spread;
    for (const GameParts& game : games) {
        Step write;
        write.action = Step::Action::writeArchive;
        write.from = f.file.location();
        write.to = placeOf(game.target);
        for (const Part& p : game.parts)
            write.members.push_back(PlannedMember{*m_rules.naming->memberName(m_dat.roms()[p.rom]), members[position(file, p.dump)],
                                                  m_audit.dumps[p.dump].rom != p.rom});
        if (write.to == f.file.location()) {
            // The archive already has the game's name: it is rewritten in place when the game
            // is all it holds, else it stays, as its other files have nowhere to go.
            if (!zip || game.parts.size() != f.dumps.size() || spreadTakes) {
                notes.push_back(f.file.location().shown() + ": has its game's name but holds other files too; stays as it is");
                continue;
            }
            if (keptWhole) {
                notes.push_back(f.file.location().shown() +
                                ": stays as it is: it has a self-extractor's prefix or a comment of its own, which a rewrite would lose");
                continue;
            }
            write.action = Step::Action::rewriteArchive;
            write.expected = LogEntry{LogEntry::Kind::moved, f.file.location().shown(), f.file.location().shown(), {}};
            add(std::move(write));
            m_plan.steps[first].notes = std::move(notes);
            return true;
        }
        write.expected = m_future.outcome(write.from, write.to);
        if (write.expected->kind == LogEntry::Kind::moved) m_future.add(write.to);
        settle.writes.push_back(m_plan.steps.size());
        add(std::move(write));
    }
    m_plan.steps[first].notes = std::move(notes);
    // What the original comes to when every write goes as expected: a member is out of it when
    // every write that takes it is.
    std::vector<int> taken(f.dumps.size(), 0), out(f.dumps.size(), 0);
    bool written = false;
    for (std::size_t s : settle.writes) {
        const bool moved = m_plan.steps[s].expected->kind == LogEntry::Kind::moved;
        written = written || moved;
        for (const PlannedMember& m : m_plan.steps[s].members)
            if (!m.lent && m.source.archive == f.file.location()) {
                ++taken[m.source.position];
                out[m.source.position] += moved ? 1 : 0;
            }
    }
    bool allGone = true;
    for (std::size_t k = 0; k < f.dumps.size(); ++k) allGone = allGone && taken[k] > 0 && taken[k] == out[k];
    if (written && !keptWhole && (zip || allGone)) {
        settle.expected = LogEntry{allGone ? LogEntry::Kind::removed : LogEntry::Kind::rewritten, f.file.location().shown(), {}, {}};
        if (allGone) m_future.remove(f.file.location());
    }
    add(std::move(settle));
    return true;
}

Plan Planner::make() {
    const bool renames = renamesFiles(m_rules.request->verb);
    if (renames) planSpreadGames();
    for (std::uint32_t i = 0; i < m_audit.files.size(); ++i) {
        const AuditedFile& file = m_audit.files[i];
        if (file.file.link) {
            // Moved, a relative link would dangle and leave the file it names behind: it is read
            // as that file, but neither it nor that file moves.
            if (std::any_of(file.dumps.begin(), file.dumps.end(), [&](std::uint32_t d) { return m_audit.dumps[d].rom.has_value(); })) {
                Step& step = add(stepOf(Step::Action::refuse, file.file.location()));
                step.reason = "a symbolic link; the file it names stays where it is";
                step.expected = LogEntry{LogEntry::Kind::unsafe, file.file.location().shown(), {}, step.reason};
            }
            continue;
        }
        if (m_rewritten[i] || (renames && planArchive(i))) continue;
        if (!file.game || m_consumed[i]) continue;
        const DatGame& game = m_dat.games()[*file.game];
        if (!m_selection.isChosen(*file.game)) continue;
        const DatRom& rom = m_dat.roms()[*m_audit.dumps[file.dumps.front()].rom];
        Destination to = m_rules.naming->of(file, game, rom);
        if (!to.refused.empty()) {
            refuse(file.file.location(), to.refused);
            continue;
        }
        if (placeOf(to) == file.file.location()) {
            add(stepOf(Step::Action::keep, file.file.location(), placeOf(to))).expected =
                LogEntry{LogEntry::Kind::unchanged, placeOf(to).shown(), placeOf(to).shown(), {}};
            continue;
        }
        planMove(file.file.location(), placeOf(to), std::move(to.note), false);
    }
    if (renames) settleLooseSources();
    std::vector<Step> retries = std::move(m_retries);
    for (Step& step : retries) planMove(step.from, step.to, std::move(step.nameNote), true);
    return std::move(m_plan);
}

}  // namespace

Plan makePlan(const Dat& dat, const Audit& audit, const Selection& selection, const Collection& collection, const PlanRules& rules) {
    return Planner(dat, audit, selection, collection, rules).make();
}

}  // namespace sw::audit
