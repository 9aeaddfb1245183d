// SPDX-License-Identifier: GPL-3.0-or-later
#include "SetCopier.h"

#include "archive/StreamedArchive.h"
#include "archive/ZipArchive.h"
#include "model/SafeName.h"

#include <algorithm>

namespace sw::audit {

using namespace sw::dat;
namespace fs = std::filesystem;

// Plans how the games of `listed.had` get into a device's folder, without writing anything itself.
// `make` runs `copyGame` per game, which finds the dumps owning its ROMs, settles on loose files
// or one zip, and passes each target name through `freeFor` before adding a step. `freeFor` sorts
// a name into free, right already, to be rewritten, or refused, and records it in the shared
// `m_out`. Names that earlier runs wrote and this one did not record become stale, so that
// comparison has to come after the last game.
std::string fatName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        // Cast first because a plain char may be signed: the UTF-8 bytes of an accented letter
        // would then be negative, fall below 0x20 and turn into "_".
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || std::string_view("<>:\"\\|?*").find(c) != std::string_view::npos) ? '_' : c;
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return out;
}

namespace {

class SetCopier {
public:
    // Only references are kept, so the arguments must outlive the object. One object makes one
    // plan, since `make` moves the result out of it.
    SetCopier(const Dat& dat, const Audit& audit, const Collection& disk, const SetRules& rules)
        : m_dat(dat), m_audit(audit), m_disk(disk), m_rules(rules) {}

    SetPlan make(const ListedGames& listed) {
        for (const std::uint32_t game : listed.had) copyGame(game);
        // `files` must be complete here. With `written` = {a.zip, b.zip} and a set that now holds
        // only b.zip, a.zip is stale.
        for (const std::string& old : m_rules.written)
            if (std::find(m_out.files.begin(), m_out.files.end(), old) == m_out.files.end()) m_out.stale.push_back(old);
        return std::move(m_out);
    }

private:
    fs::path mapped(const fs::path& rel) const {
        if (!m_rules.fatNames) return rel;
        fs::path out;
        // Mapped one path component at a time, so that the separators between folders survive:
        // "Set/Game: Two?.zip" becomes "Set/Game_ Two_.zip".
        for (const fs::path& part : rel) out /= fatName(part.string());
        return out;
    }

    /**
     * Whether the name is free to write: not there, or an earlier copy's file that is not right.
     * Adds a refusal for a file of the user's; false, with the file counted right, when it is.
     */
    bool freeFor(const Location& to, const Location& from, const std::vector<PlannedMember>& members) {
        // Entered up front because two of the three outcomes for a taken name keep it: a file that
        // is right and one to be rewritten both belong to the set. Only the refusal takes it out
        // again, so the user's file never enters the list that a later run treats as its own.
        m_out.files.push_back(to.rel.generic_string());
        if (!m_disk.taken(to)) return true;
        if (!m_rules.written.contains(to.rel.generic_string())) {
            m_out.files.pop_back();
            Step step = stepOf(Step::Action::refuse, from, to);
            step.reason = "the name is taken by a file of the folder's own";
            step.expected = LogEntry{LogEntry::Kind::clash, from.shown(), to.shown(), {}};
            m_out.plan.steps.push_back(std::move(step));
            return false;
        }
        if (isRight(to, from, members)) {
            ++m_out.right;
            return false;
        }
        // Returning true lets the caller add its normal step; the old file is listed in `rewrite`
        // because it has to be gone before that step runs.
        m_out.rewrite.push_back(to);
        return true;
    }

    bool isRight(const Location& to, const Location& from, const std::vector<PlannedMember>& members) const {
        if (members.empty()) return m_disk.compare(from, to).ok();
        const auto facts = m_disk.zipFacts(to);
        // Equal counts plus every planned member being found rule out extra members: a zip of
        // three where two are planned is not right. The order of members is not compared, and a
        // zip that gives no facts counts as not right.
        if (!facts || facts->members.size() != members.size() || !facts->torrentZipped) return false;
        for (const PlannedMember& m : members) {
            const bool found = std::any_of(facts->members.begin(), facts->members.end(), [&](const ZipMember& z) {
                return z.name == m.name && z.size == m.source.size && z.crc == m.source.crc;
            });
            if (!found) return false;
        }
        return true;
    }

    // Fills the plan's member list of an archive on first use and returns the same list
    // afterwards. Entry k stands for `f.dumps[k]`, which is why callers can index the result with
    // `position`.
    std::vector<MemberSource>& membersOf(std::uint32_t file) {
        const AuditedFile& f = m_audit.files[file];
        auto [it, added] = m_out.plan.archives.try_emplace(f.file.location());
        if (added)
            for (std::size_t k = 0; k < f.dumps.size(); ++k) {
                const Dump& dump = m_audit.dumps[f.dumps[k]];
                it->second.push_back(MemberSource{f.file.location(), dump.member, k, dump.size, dump.crc});
            }
        return it->second;
    }

    // Adds the steps for one game. A game with a ROM that has no owner adds nothing. A zip is one
    // step for the whole game, while loose files are decided one by one, so a refused file does
    // not hold back the others.
    void copyGame(std::uint32_t game) {
        const DatGame& g = m_dat.games()[game];
        std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;  // ROM, dump
        bool loose = true;
        std::set<std::uint32_t> files;
        for (const std::uint32_t r : g.roms) {
            if (!m_audit.romOwner[r]) return;
            const std::uint32_t dump = *m_audit.romOwner[r];
            parts.emplace_back(r, dump);
            files.insert(m_audit.dumps[dump].file);
            loose = loose && !m_audit.files[m_audit.dumps[dump].file].archive;
        }
        // Under `asHeld` a single dump inside an archive is enough to make the whole game a zip;
        // `loose` stays true only when all its dumps are loose files.
        const bool zipIt = m_rules.form == SetForm::zipped || (m_rules.form == SetForm::asHeld && !loose);
        if (!zipIt) {
            // Loose: a one-file game under the game's name, one of several files in a folder of its name.
            const bool folder = m_rules.form == SetForm::loose && parts.size() > 1;
            for (const auto& [rom, dump] : parts) {
                const Dump& d = m_audit.dumps[dump];
                const AuditedFile& file = m_audit.files[d.file];
                const Location to{m_rules.to, mapped(looseName(g, m_dat.roms()[rom], file, folder)), true};
                if (d.member.empty()) {
                    if (!freeFor(to, file.file.location(), {})) continue;
                    Step step = stepOf(Step::Action::bring, file.file.location(), to);
                    step.link = m_rules.link;
                    step.expected = LogEntry{LogEntry::Kind::moved, step.from.shown(), to.shown(), {}};
                    m_out.plan.steps.push_back(std::move(step));
                } else {
                    const MemberSource source = membersOf(d.file)[position(file, dump)];
                    if (!freeFor(to, file.file.location(), {}) ) continue;
                    if (!isZipName(file.file.rel)) {
                        // A member of a 7z or RAR archive comes out through a zip of it: refused for now.
                        Step step = stepOf(Step::Action::refuse, file.file.location(), to);
                        step.reason = "a member of a 7z or RAR archive is written out only into a zip";
                        step.expected = LogEntry{LogEntry::Kind::unsafe, file.file.location().shown(), {}, step.reason};
                        m_out.files.pop_back();
                        m_out.plan.steps.push_back(std::move(step));
                        continue;
                    }
                    Step step = stepOf(Step::Action::extract, file.file.location(), to);
                    step.members.push_back(PlannedMember{d.member, source, true});
                    step.expected = LogEntry{LogEntry::Kind::moved, file.file.location().shown() + "/" + d.member, to.shown(), {}};
                    m_out.plan.steps.push_back(std::move(step));
                }
            }
            return;
        }
        const Destination target = m_rules.naming->zipOf(g, m_dat.roms()[g.roms.front()]);
        if (!target.refused.empty()) return;
        const Location to{m_rules.to, mapped(target.rel), true};
        Step write = stepOf(Step::Action::writeArchive, m_audit.files[m_audit.dumps[parts.front().second].file].file.location(), to);
        for (const auto& [rom, dump] : parts) {
            const auto name = m_rules.naming->memberName(m_dat.roms()[rom]);
            if (!name) return;
            const Dump& d = m_audit.dumps[dump];
            const AuditedFile& file = m_audit.files[d.file];
            // The source of a loose file: no member name and index 0. For an archive it is
            // replaced by the entry of the plan's member list.
            MemberSource source{file.file.location(), {}, 0, d.size, d.crc};
            if (file.archive) source = membersOf(d.file)[position(file, dump)];
            write.members.push_back(PlannedMember{*name, std::move(source), true});
            // Each source file is listed once, however many of its members the zip takes, in the
            // order the ROMs first need them.
            if (std::find(write.sources.begin(), write.sources.end(), file.file.location()) == write.sources.end())
                write.sources.push_back(file.file.location());
        }
        // Asked only once the member list is complete, because `isRight` compares all of it with
        // the zip on disk. It also means a game given up above for want of a member name leaves no
        // entry in `files`.
        if (!freeFor(to, write.from, write.members)) return;
        std::string from;
        for (const Location& source : write.sources) from += (from.empty() ? "" : " + ") + source.shown();
        write.expected = LogEntry{LogEntry::Kind::moved, from, to.shown(), {}};
        m_out.plan.steps.push_back(std::move(write));
    }

    // The index of a dump within its file: 9 in {7, 9, 12} gives 1. The dump must belong to the
    // file, otherwise the result is one past the end and no valid index.
    static std::size_t position(const AuditedFile& file, std::uint32_t dump) {
        return static_cast<std::size_t>(std::find(file.dumps.begin(), file.dumps.end(), dump) - file.dumps.begin());
    }

    // Asks the naming about a copy of the file marked as not an archive, so that a dump held in an
    // archive is named as a loose file would be. When the naming refuses, the last component of
    // the ROM's name is used. With `folder`, only the file name is kept and put below the game's
    // name, or below "game" if that has no safe form.
    fs::path looseName(const DatGame& game, const DatRom& rom, const AuditedFile& file, bool folder) const {
        AuditedFile loose = file;
        loose.archive = false;
        const Destination d = m_rules.naming->of(loose, game, rom);
        const fs::path name = d.refused.empty() ? d.rel : fs::path(lastComponent(rom.name));
        return folder ? fs::path(safeFileName(game.name).value_or("game")) / name.filename() : name;
    }

    const Dat& m_dat;
    const Audit& m_audit;
    const Collection& m_disk;
    const SetRules& m_rules;
    SetPlan m_out;
};

}  // namespace

SetPlan makeSetPlan(const Dat& dat, const Audit& audit, const ListedGames& listed, const Collection& disk, const SetRules& rules) {
    return SetCopier(dat, audit, disk, rules).make(listed);
}

}  // namespace sw::audit
