#include "Planner.h"

#include "apply/FileMover.h"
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
    explicit Foresight(fs::path workdir) : m_workdir(std::move(workdir)) {}

    bool taken(const fs::path& rel) const {
        const std::string key = rel.generic_string();
        if (m_added.contains(key)) return true;
        if (m_gone.contains(key)) return false;
        std::error_code ec;
        return fs::exists(fs::symlink_status(m_workdir / rel, ec));
    }
    std::optional<std::string> linkOnTheWay(const fs::path& rel) const { return audit::linkOnTheWay(m_workdir, rel); }
    void add(const fs::path& rel) {
        m_gone.erase(rel.generic_string());
        m_added.insert(rel.generic_string());
    }
    void remove(const fs::path& rel) {
        m_added.erase(rel.generic_string());
        m_gone.insert(rel.generic_string());
    }

    /** The outcome of a move or a new archive at `to`. */
    LogEntry outcome(const fs::path& from, const fs::path& to) const {
        LogEntry entry{LogEntry::Kind::moved, from.generic_string(), to.generic_string(), {}};
        if (const auto link = linkOnTheWay(to)) {
            entry.kind = LogEntry::Kind::failed;
            entry.reason = *link;
        } else if (taken(to)) {
            entry.kind = LogEntry::Kind::clash;
        }
        return entry;
    }

private:
    fs::path m_workdir;
    std::set<std::string> m_added, m_gone;
};

Step stepOf(Step::Action action, fs::path from, fs::path to = {}) {
    Step step;
    step.action = action;
    step.from = std::move(from);
    step.to = std::move(to);
    return step;
}

class Planner {
public:
    Planner(const Dat& dat, const Audit& audit, const fs::path& workdir, const PlanRules& rules)
        : m_dat(dat), m_audit(audit), m_rules(rules), m_workdir(workdir), m_future(workdir) {}

    Plan make();

private:
    struct GameParts {
        std::uint32_t game;
        std::vector<std::uint32_t> dumps;
        Destination target;
    };
    Step& add(Step step) {
        m_plan.steps.push_back(std::move(step));
        return m_plan.steps.back();
    }
    void planMove(const AuditedFile& file, const fs::path& to, std::string nameNote, bool retried);
    bool planArchive(std::uint32_t file);
    std::vector<GameParts> completeGames(std::uint32_t file, std::vector<std::string>& notes, std::vector<Step>& refused) const;
    bool alreadyRight(std::uint32_t file, const std::vector<GameParts>& games) const;

    const Dat& m_dat;
    const Audit& m_audit;
    const PlanRules& m_rules;
    fs::path m_workdir;
    Foresight m_future;
    Plan m_plan;
    /** Moves whose name is taken now: tried again once everything else is done. */
    std::vector<Step> m_retries;
};

void Planner::planMove(const AuditedFile& file, const fs::path& to, std::string nameNote, bool retried) {
    Step step;
    step.action = Step::Action::move;
    step.from = file.file.rel;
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

std::vector<Planner::GameParts> Planner::completeGames(std::uint32_t file, std::vector<std::string>& notes,
                                                       std::vector<Step>& refused) const {
    const AuditedFile& f = m_audit.files[file];
    std::map<std::uint32_t, std::vector<std::uint32_t>> byGame;
    for (std::uint32_t d : f.dumps) {
        const Dump& dump = m_audit.dumps[d];
        if (dump.rom && !dump.duplicate) byGame[m_dat.roms()[*dump.rom].game].push_back(d);
    }
    const auto refuse = [&](std::string reason) {
        Step step;
        step.action = Step::Action::refuse;
        step.from = f.file.rel;
        step.reason = reason;
        step.expected = LogEntry{LogEntry::Kind::unsafe, f.file.rel.generic_string(), {}, std::move(reason)};
        refused.push_back(std::move(step));
    };
    std::vector<GameParts> games;
    for (const auto& [game, dumps] : byGame) {
        const DatGame& g = m_dat.games()[game];
        const bool whole = std::all_of(g.roms.begin(), g.roms.end(), [&](std::uint32_t r) {
            return m_audit.romOwner[r] && m_audit.dumps[*m_audit.romOwner[r]].file == file;
        });
        if (!whole) {
            notes.push_back(f.file.rel.generic_string() + ": " + g.name + " stays in it: some of its ROMs are in other files or missing");
            continue;
        }
        if (!m_rules.eligible(g)) continue;
        Destination target = m_rules.naming->zipOf(g, m_dat.roms()[g.roms.front()]);
        if (!target.refused.empty()) {
            refuse(target.refused);
            continue;
        }
        const bool named = std::all_of(dumps.begin(), dumps.end(), [&](std::uint32_t d) {
            return m_rules.naming->memberName(m_dat.roms()[*m_audit.dumps[d].rom]).has_value();
        });
        if (!named) {
            refuse("a ROM name of " + g.name + " cannot be a member name");
            continue;
        }
        games.push_back(GameParts{game, dumps, std::move(target)});
    }
    return games;
}

bool Planner::alreadyRight(std::uint32_t file, const std::vector<GameParts>& games) const {
    const AuditedFile& f = m_audit.files[file];
    if (games.size() != 1 || games.front().dumps.size() != f.dumps.size()) return false;
    return std::all_of(f.dumps.begin(), f.dumps.end(), [&](std::uint32_t d) {
        const Dump& dump = m_audit.dumps[d];
        return dump.member == m_rules.naming->memberName(m_dat.roms()[*dump.rom]);
    });
}

bool Planner::planArchive(std::uint32_t file) {
    const AuditedFile& f = m_audit.files[file];
    const bool zip = isZipName(f.file.rel);
    if (!f.problem.empty() || f.dumps.empty() || (!zip && !isOtherArchiveName(f.file.rel))) return false;
    std::vector<std::string> notes;
    std::vector<Step> refused;
    const std::vector<GameParts> games = completeGames(file, notes, refused);
    if (games.empty() && refused.empty() && !notes.empty()) {
        // Only part of a game, whose other ROMs are elsewhere or missing: moved whole it would
        // carry its misnamed members into the tool's folder, and a run that writes a whole game
        // out of an archive leaves such parts where they are. Either way they stay, so that a
        // second run over the result of the first changes nothing.
        add(stepOf(Step::Action::remark, f.file.rel)).notes = std::move(notes);
        return true;
    }
    const bool right = !games.empty() && alreadyRight(file, games);
    // What a rewrite would lose (a prefix, a comment of its own), and whether it is a TorrentZip
    // file: read from the zip's end only when it may be rewritten.
    bool keptWhole = false, torrentZipped = true;
    if (zip && !games.empty() && (!right || m_rules.torrentzip)) {
        if (auto opened = ZipArchive::open(m_workdir / f.file.rel)) {
            keptWhole = opened->keptWhole();
            torrentZipped = opened->torrentZipped();
        }
    }
    const bool retouch = right && zip && m_rules.torrentzip && !torrentZipped && !keptWhole;
    if (games.empty() || (right && !retouch)) {
        // A plain rename does it, or nothing can come out: the file is handled as any other.
        if (refused.empty()) return false;
        if (!notes.empty()) add(stepOf(Step::Action::remark, f.file.rel)).notes = std::move(notes);
        for (Step& step : refused) add(std::move(step));
        return true;
    }
    const std::size_t first = m_plan.steps.size();
    add(stepOf(Step::Action::remark, f.file.rel));
    for (Step& step : refused) add(std::move(step));

    std::vector<MemberSource>& members = m_plan.archives[f.file.rel];
    for (std::size_t k = 0; k < f.dumps.size(); ++k) {
        const Dump& dump = m_audit.dumps[f.dumps[k]];
        members.push_back(MemberSource{f.file.rel, dump.member, k, dump.size, dump.crc});
    }
    const auto position = [&](std::uint32_t d) {
        return static_cast<std::size_t>(std::find(f.dumps.begin(), f.dumps.end(), d) - f.dumps.begin());
    };
    Step settle;
    settle.action = Step::Action::settleOriginal;
    settle.from = f.file.rel;
    std::vector<bool> gone(f.dumps.size(), false);
    for (const GameParts& parts : games) {
        Step write;
        write.action = Step::Action::writeArchive;
        write.from = f.file.rel;
        write.to = parts.target.rel;
        for (std::uint32_t d : parts.dumps)
            write.members.push_back(PlannedMember{*m_rules.naming->memberName(m_dat.roms()[*m_audit.dumps[d].rom]), members[position(d)]});
        if (parts.target.rel == f.file.rel) {
            // The archive already has the game's name: it is rewritten in place when the game
            // is all it holds, else it stays, as its other files have nowhere to go.
            if (!zip || parts.dumps.size() != f.dumps.size()) {
                notes.push_back(f.file.rel.generic_string() + ": has its game's name but holds other files too; stays as it is");
                continue;
            }
            if (keptWhole) {
                notes.push_back(f.file.rel.generic_string() +
                                ": stays as it is: it has a self-extractor's prefix or a comment of its own, which a rewrite would lose");
                continue;
            }
            write.action = Step::Action::rewriteArchive;
            write.expected = LogEntry{LogEntry::Kind::moved, f.file.rel.generic_string(), f.file.rel.generic_string(), {}};
            add(std::move(write));
            m_plan.steps[first].notes = std::move(notes);
            return true;
        }
        write.expected = m_future.outcome(write.from, write.to);
        if (write.expected->kind == LogEntry::Kind::moved) {
            m_future.add(write.to);
            for (std::uint32_t d : parts.dumps) gone[position(d)] = true;
        }
        settle.writes.push_back(m_plan.steps.size());
        add(std::move(write));
    }
    m_plan.steps[first].notes = std::move(notes);
    // What the original comes to when every write goes as expected.
    const bool written = std::any_of(settle.writes.begin(), settle.writes.end(),
                                     [&](std::size_t s) { return m_plan.steps[s].expected->kind == LogEntry::Kind::moved; });
    if (zip && written && !keptWhole) {
        const bool allGone = std::all_of(gone.begin(), gone.end(), [](bool g) { return g; });
        settle.expected = LogEntry{allGone ? LogEntry::Kind::removed : LogEntry::Kind::rewritten, f.file.rel.generic_string(), {}, {}};
        if (allGone) m_future.remove(f.file.rel);
    }
    add(std::move(settle));
    return true;
}

Plan Planner::make() {
    const bool renames = renamesFiles(m_rules.request->verb);
    for (std::uint32_t i = 0; i < m_audit.files.size(); ++i) {
        const AuditedFile& file = m_audit.files[i];
        if (file.file.link) {
            // Moved, a relative link would dangle and leave the file it names behind: it is read
            // as that file, but neither it nor that file moves.
            if (std::any_of(file.dumps.begin(), file.dumps.end(), [&](std::uint32_t d) { return m_audit.dumps[d].rom.has_value(); })) {
                Step& step = add(stepOf(Step::Action::refuse, file.file.rel));
                step.reason = "a symbolic link; the file it names stays where it is";
                step.expected = LogEntry{LogEntry::Kind::unsafe, file.file.rel.generic_string(), {}, step.reason};
            }
            continue;
        }
        if (renames && planArchive(i)) continue;
        if (!file.game) continue;
        const DatGame& game = m_dat.games()[*file.game];
        if (!m_rules.eligible(game)) continue;
        const DatRom& rom = m_dat.roms()[*m_audit.dumps[file.dumps.front()].rom];
        Destination to = m_rules.naming->of(file, game, rom);
        if (!to.refused.empty()) {
            Step& step = add(stepOf(Step::Action::refuse, file.file.rel));
            step.reason = to.refused;
            step.expected = LogEntry{LogEntry::Kind::unsafe, file.file.rel.generic_string(), {}, to.refused};
            continue;
        }
        if (to.rel == file.file.rel) {
            add(stepOf(Step::Action::keep, file.file.rel, to.rel)).expected =
                LogEntry{LogEntry::Kind::unchanged, to.rel.generic_string(), to.rel.generic_string(), {}};
            continue;
        }
        planMove(file, to.rel, std::move(to.note), false);
    }
    std::vector<Step> retries = std::move(m_retries);
    for (Step& step : retries) {
        const fs::path to = step.to;
        AuditedFile file;
        file.file.rel = step.from;
        planMove(file, to, std::move(step.nameNote), true);
    }
    return std::move(m_plan);
}

}  // namespace

std::vector<LogEntry> Plan::expectedLog() const {
    std::vector<LogEntry> log;
    for (const Step& step : steps)
        if (step.expected) log.push_back(*step.expected);
    return log;
}

Plan makePlan(const Dat& dat, const Audit& audit, const fs::path& workdir, const PlanRules& rules) {
    return Planner(dat, audit, workdir, rules).make();
}

}  // namespace sw::audit
