// SPDX-License-Identifier: GPL-3.0-or-later
#include "Adder.h"

#include "select/Selector.h"

#include <algorithm>
#include <set>

namespace sw::audit {

using namespace sw::dat;
namespace fs = std::filesystem;

namespace {

// Plans how games found among the downloads enter the collection, as steps with their expected
// outcomes. make() goes through the DAT twice: first for games the downloads hold completely
// (bring), then for those that downloads and collection complete together (complete). Both passes
// share the set of titles already dealt with, so a title is handled once, and both append to m_out
// and claim destinations in m_added, so the order of the steps decides which one gets a contested
// place. make() moves the result out, so an object serves for one call.
class Adder {
public:
    Adder(const Dat& dat, const Audit& incoming, const Audit& collection, const Collection& disk, const AddRules& rules)
        : m_dat(dat), m_in(incoming), m_have(collection), m_disk(disk), m_rules(rules) {}

    AddPlan make() {
        std::set<std::uint32_t> titles;
        for (std::uint32_t g = 0; g < m_dat.games().size(); ++g) {
            if (!m_in.complete[g]) continue;
            const std::uint32_t title = m_dat.titleOf(g);
            // One set of each game: the first complete one among the downloads.
            if (!titles.insert(title).second) continue;
            // The title is already claimed here, so when this version is had, a later complete
            // version of the same title is not brought either.
            if (m_have.have[g]) {
                ++m_out.alreadyHad;
                continue;
            }
            bring(g);
            // bring may add several steps or a refusal, and resize gives the new ones this game:
            // with 3 steps before and 2 added, entries 3 and 4 become g. Earlier entries keep
            // theirs.
            m_out.gameOfStep.resize(m_out.plan.steps.size(), g);
        }
        // Games the collection holds in part that the downloads complete.
        for (std::uint32_t g = 0; g < m_dat.games().size(); ++g) {
            const std::uint32_t title = m_dat.titleOf(g);
            // completes() walks the game's ROMs, so the cheaper tests come first. It also
            // guarantees that complete() gets a list of parts that is not empty.
            if (m_in.complete[g] || m_have.have[g] || titles.contains(title) || !completes(g)) continue;
            titles.insert(title);
            complete(g);
            m_out.gameOfStep.resize(m_out.plan.steps.size(), g);
        }
        return std::move(m_out);
    }

private:
    /** The expected outcome of a new file at `to`, which then counts as taken. */
    LogEntry outcome(std::string from, const Location& to) {
        LogEntry entry{LogEntry::Kind::moved, std::move(from), to.shown(), {}};
        // A link on the way takes precedence over a clash. Only an entry that stays `moved` claims
        // its place, so a second step to the same destination is expected to clash.
        if (const auto link = m_disk.linkOnTheWay(to)) {
            entry.kind = LogEntry::Kind::failed;
            entry.reason = *link;
        } else if (m_added.contains(to) || m_disk.taken(to)) {
            entry.kind = LogEntry::Kind::clash;
        } else {
            m_added.insert(to);
        }
        return entry;
    }

    void refuse(const Location& from, std::string reason) {
        Step step = stepOf(Step::Action::refuse, from);
        // The reason is copied into the expected entry first, because the next line moves it away.
        step.expected = LogEntry{LogEntry::Kind::unsafe, from.shown(), {}, reason};
        step.reason = std::move(reason);
        m_out.plan.steps.push_back(std::move(step));
    }

    // Gives the member list of one archive, filled on the first request and reused after that. Its
    // entries follow the order of file.dumps, so callers can index it with a dump's position
    // there.
    std::vector<MemberSource>& membersOf(const Audit& audit, std::uint32_t file) {
        const AuditedFile& f = audit.files[file];
        const Location where = placeOf(audit, f);
        auto [it, added] = m_out.plan.archives.try_emplace(where);
        if (added)
            for (std::size_t k = 0; k < f.dumps.size(); ++k) {
                const Dump& dump = audit.dumps[f.dumps[k]];
                it->second.push_back(MemberSource{where, dump.member, k, dump.size, dump.crc});
            }
        return it->second;
    }

    /** Where a file of either audit lies: a download, named by its whole path, or a file of the collection. */
    Location placeOf(const Audit& audit, const AuditedFile& file) const {
        // The audits are told apart by address, so callers must pass m_in or m_have itself; a copy
        // of the downloads' audit would be taken for the collection.
        return &audit == &m_in ? incoming(file) : file.file.location();
    }

    /** A dump standing for each ROM of the game, from the downloads where they have one, else from the collection. */
    std::vector<std::pair<const Audit*, std::uint32_t>> partsOf(std::uint32_t game) const {
        // Entry i belongs to the game's i-th ROM, which complete() relies on. One ROM found in
        // neither audit makes the whole result empty, so a partial list is never returned.
        std::vector<std::pair<const Audit*, std::uint32_t>> parts;
        for (std::uint32_t r : m_dat.games()[game].roms) {
            if (m_in.romOwner[r]) parts.emplace_back(&m_in, *m_in.romOwner[r]);
            else if (m_have.romOwner[r]) parts.emplace_back(&m_have, *m_have.romOwner[r]);
            else return {};
        }
        return parts;
    }

    /** True when the downloads hold some ROMs of the game and the collection all the others. */
    bool completes(std::uint32_t game) const {
        const auto parts = partsOf(game);
        // At least one part has to come from the downloads; otherwise they would add nothing to
        // what the collection holds.
        return !parts.empty() && std::any_of(parts.begin(), parts.end(), [&](const auto& p) { return p.first == &m_in; });
    }

    /** A game the collection holds in part, written as a zip of its own from both; what the collection holds stays. */
    void complete(std::uint32_t game) {
        const DatGame& g = m_dat.games()[game];
        const Naming& naming = isHackName(g.name) ? *m_rules.checked : *m_rules.renamed;
        const auto parts = partsOf(game);
        // The file of the first part stands for the game: it is the step's `from` and the place a
        // refusal names.
        const auto& [firstAudit, firstDump] = parts.front();
        const Location first = placeOf(*firstAudit, firstAudit->files[firstAudit->dumps[firstDump].file]);
        const Destination target = naming.zipOf(g, m_dat.roms()[g.roms.front()]);
        if (!target.refused.empty()) return refuse(first, target.refused);
        Step write = stepOf(Step::Action::writeArchive, first, Location{m_rules.root, target.rel});
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto& [audit, dump] = parts[i];
            const auto name = naming.memberName(m_dat.roms()[g.roms[i]]);
            // The step is still local here, so one unusable ROM name refuses the whole game and no
            // half-filled archive step enters the plan.
            if (!name) return refuse(first, "a ROM name of " + g.name + " cannot be a member name");
            const Dump& d = audit->dumps[dump];
            const AuditedFile& file = audit->files[d.file];
            // Turns the audit-wide dump index into a position within its file: with file.dumps {7,
            // 8, 9}, dump 8 is at position 1.
            const auto position = static_cast<std::size_t>(std::find(file.dumps.begin(), file.dumps.end(), dump) - file.dumps.begin());
            // This form serves a file that is no archive, with no member name and position 0; for
            // an archive the next line replaces it with the entry from membersOf.
            MemberSource source{placeOf(*audit, file), {}, 0, d.size, d.crc};
            if (file.archive) source = membersOf(*audit, d.file)[position];
            write.members.push_back(PlannedMember{*name, std::move(source), true});
            // Several ROMs may come from one archive, which is listed as a source once, in order
            // of first use.
            if (std::find(write.sources.begin(), write.sources.end(), placeOf(*audit, file)) == write.sources.end())
                write.sources.push_back(placeOf(*audit, file));
        }
        std::string from;
        for (const Location& source : write.sources) from += (from.empty() ? "" : " + ") + source.shown();
        write.expected = outcome(from, write.to);
        m_out.plan.steps.push_back(std::move(write));
    }

    /** A downloaded file, named by its whole path. */
    static Location incoming(const AuditedFile& file) {
        Location where = file.file.location();
        where.shownWhole = true;
        return where;
    }

    // Needs a game complete in the downloads, since every ROM's owner is dereferenced without a
    // test. Loose files are planned one by one under their own names; a single archive among the
    // sources, or the zipAll rule, makes the whole game one zip.
    void bring(std::uint32_t game) {
        const DatGame& g = m_dat.games()[game];
        const Naming& naming = isHackName(g.name) ? *m_rules.checked : *m_rules.renamed;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;  // ROM, dump
        bool loose = true;
        for (std::uint32_t r : g.roms) {
            const std::uint32_t dump = *m_in.romOwner[r];
            parts.emplace_back(r, dump);
            loose = loose && !m_in.files[m_in.dumps[dump].file].archive;
        }
        // Each ROM gets its own step here, so a refused name costs that file alone and the loop
        // goes on with the others. In the zip branch below, a refusal ends the whole game.
        if (loose && !m_rules.zipAll) {
            for (const auto& [rom, dump] : parts) {
                const AuditedFile& file = m_in.files[m_in.dumps[dump].file];
                const Destination to = naming.of(file, g, m_dat.roms()[rom]);
                if (!to.refused.empty()) {
                    refuse(incoming(file), to.refused);
                    continue;
                }
                Step step = stepOf(Step::Action::bring, incoming(file), Location{m_rules.root, to.rel});
                step.nameNote = to.note;
                step.link = m_rules.link;
                step.expected = outcome(step.from.shown(), step.to);
                m_out.plan.steps.push_back(std::move(step));
            }
            return;
        }
        const AuditedFile& first = m_in.files[m_in.dumps[parts.front().second].file];
        const Destination target = naming.zipOf(g, m_dat.roms()[g.roms.front()]);
        if (!target.refused.empty()) return refuse(incoming(first), target.refused);
        Step write = stepOf(Step::Action::writeArchive, incoming(first), Location{m_rules.root, target.rel});
        for (const auto& [rom, dump] : parts) {
            const auto name = naming.memberName(m_dat.roms()[rom]);
            if (!name) return refuse(incoming(first), "a ROM name of " + g.name + " cannot be a member name");
            const Dump& d = m_in.dumps[dump];
            const AuditedFile& file = m_in.files[d.file];
            const auto& dumps = file.dumps;
            // membersOf lists members in the order of file.dumps, so the dump's position there
            // picks the matching member.
            const auto position = static_cast<std::size_t>(std::find(dumps.begin(), dumps.end(), dump) - dumps.begin());
            MemberSource source{incoming(file), {}, 0, d.size, d.crc};
            if (file.archive) source = membersOf(m_in, d.file)[position];
            // The downloads are only read: every member is a copy of its source.
            write.members.push_back(PlannedMember{*name, std::move(source), true});
            if (std::find(write.sources.begin(), write.sources.end(), incoming(file)) == write.sources.end())
                write.sources.push_back(incoming(file));
        }
        std::string from;
        // The shown source joins all the files the zip is made from, as "a + b", while step.from
        // names just the first.
        for (const Location& source : write.sources) from += (from.empty() ? "" : " + ") + source.shown();
        write.expected = outcome(from, write.to);
        m_out.plan.steps.push_back(std::move(write));
    }

    // The inputs are held by reference and must outlive the object; makeAddPlan meets this by
    // using a temporary within one call.
    const Dat& m_dat;
    const Audit& m_in;
    const Audit& m_have;
    const Collection& m_disk;
    const AddRules& m_rules;
    AddPlan m_out;
    // Destinations claimed by earlier steps of this plan, which the disk cannot show yet because
    // nothing has been carried out.
    std::set<Location> m_added;
};

}  // namespace

AddPlan makeAddPlan(const Dat& dat, const Audit& incoming, const Audit& collection, const Collection& disk, const AddRules& rules) {
    return Adder(dat, incoming, collection, disk, rules).make();
}

}  // namespace sw::audit
