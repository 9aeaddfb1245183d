// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cleaner.h"

#include "archive/StreamedArchive.h"
#include "archive/ZipArchive.h"
#include "model/SafeName.h"

#include <algorithm>
#include <optional>
#include <set>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// Decides for each audited file whether it leaves the collection whole, gives up only its unknown
// members, or stays, and records that as steps without touching the disk. The loop in make() sorts
// files by how many of their dumps are known, and a dump is known as soon as it has one candidate
// ROM, so duplicates count too. Whole files go through move(), mixed archives through takeOut(),
// and both append to one shared plan. Their expected results come from outcome(), which remembers
// each target it grants, so the order of the files decides which of two equal targets wins.
bool known(const Dump& dump) { return !dump.candidates.empty(); }

/** A member's name made a path of loose files: each part mapped as a file name; nothing for "..". */
std::optional<fs::path> memberPath(const std::string& member) {
    auto parts = safeSubdirectory(member);
    // It is made for folders: a trailing "/" closes it.
    while (parts && !parts->empty() && parts->back() == '/') parts->pop_back();
    if (!parts || parts->empty()) return std::nullopt;
    return fs::path(*parts);
}

class Cleaner {
public:
    Cleaner(const Audit& audit, const Collection& collection, const CleanRules& rules)
        : m_audit(audit), m_collection(collection), m_rules(rules) {}

    Plan make() {
        for (std::uint32_t i = 0; i < m_audit.files.size(); ++i) {
            const AuditedFile& file = m_audit.files[i];
            // The rule is tested for being set first, because calling an empty std::function
            // throws.
            if (file.file.link || (m_rules.ownFile && m_rules.ownFile(file.file))) continue;
            const auto& dumps = file.dumps;
            const auto knownCount = std::count_if(dumps.begin(), dumps.end(), [&](std::uint32_t d) { return known(m_audit.dumps[d]); });
            // A file without dumps has a count of 0 and so moves whole, as does an unreadable one
            // whatever was found in it. An archive with 3 of 5 dumps known goes to takeOut(); with
            // 5 of 5 it gets no step.
            if (!file.problem.empty() || knownCount == 0) {
                move(file.file.location());
            } else if (file.archive && knownCount < static_cast<std::ptrdiff_t>(dumps.size())) {
                takeOut(i);
            }
        }
        return std::move(m_plan);
    }

private:
    Location outside(const fs::path& rel) const { return Location{m_rules.to, rel, true}; }

    /** The expected outcome of a new file at `to`, which then counts as taken. */
    LogEntry outcome(std::string from, const Location& to) {
        LogEntry entry{LogEntry::Kind::moved, std::move(from), to.shown(), {}};
        if (const auto link = m_collection.linkOnTheWay(to)) {
            entry.kind = LogEntry::Kind::failed;
            // The collection cannot know of files that are only planned, so m_added is asked too.
            // The loose file "a/b.bin" and the member "b.bin" of "a.zip" both aim at "a/b.bin"
            // below the target: the first gets it, the second is a clash.
            entry.reason = *link;
        } else if (m_added.contains(to) || m_collection.taken(to)) {
            entry.kind = LogEntry::Kind::clash;
        } else {
            m_added.insert(to);
        }
        return entry;
    }

    void move(const Location& from) {
        Step step = stepOf(Step::Action::move, from, outside(from.rel));
        step.expected = outcome(from.shown(), step.to);
        m_plan.steps.push_back(std::move(step));
    }

    void remark(const Location& file, std::string text) {
        Step step = stepOf(Step::Action::remark, file);
        step.notes.push_back(std::move(text));
        m_plan.steps.push_back(std::move(step));
    }

    void takeOut(std::uint32_t index) {
        const AuditedFile& file = m_audit.files[index];
        const Location zip = file.file.location();
        const std::size_t unknown =
            std::count_if(file.dumps.begin(), file.dumps.end(), [&](std::uint32_t d) { return !known(m_audit.dumps[d]); });
        const std::string holds = "; it still holds " + std::to_string(unknown) + " file(s) no DAT knows";
        if (!isZipName(zip.rel)) return remark(zip, zip.shown() + ": stays as it is: a 7z or RAR archive is never rewritten" + holds);
        const auto facts = m_collection.zipFacts(zip);
        if (facts && facts->keptWhole)
            return remark(zip, zip.shown() + ": stays as it is: it has a self-extractor's prefix or a comment of its own, which a rewrite would lose" + holds);
        // Known members are listed as well, so that an index into this list is also the index into
        // the file's dumps; members[k] below relies on that.
        std::vector<MemberSource>& members = m_plan.archives[zip];
        for (std::size_t k = 0; k < file.dumps.size(); ++k) {
            const Dump& dump = m_audit.dumps[file.dumps[k]];
            members.push_back(MemberSource{zip, dump.member, k, dump.size, dump.crc});
        }
        Step settle = stepOf(Step::Action::settleOriginal, zip);
        settle.keepsRest = true;
        // The zip's own name without ".zip" is the folder its members go to.
        const fs::path folder = zip.rel.parent_path() / zip.rel.stem();
        bool written = false;
        for (std::size_t k = 0; k < file.dumps.size(); ++k) {
            const Dump& dump = m_audit.dumps[file.dumps[k]];
            if (known(dump)) continue;
            const std::string shown = zip.shown() + "/" + dump.member;
            const auto rel = memberPath(dump.member);
            if (!rel) {
                Step refused = stepOf(Step::Action::refuse, zip);
                refused.reason = "the member name \"" + dump.member + "\" cannot be a path of files";
                refused.expected = LogEntry{LogEntry::Kind::unsafe, shown, {}, refused.reason};
                m_plan.steps.push_back(std::move(refused));
                // A refused member is not among the writes of the settling step, and the other
                // members are still handled.
                continue;
            }
            // The member "docs/read.txt" of "nes/pack.zip" goes to "nes/pack/docs/read.txt" below
            // the target folder.
            Step step = stepOf(Step::Action::extract, zip, outside(folder / *rel));
            step.members.push_back(PlannedMember{dump.member, members[k], false});
            // A member a stopped run wrote out already is out: the zip is rewritten without it.
            const bool out = facts && k < facts->members.size() && m_collection.taken(step.to) &&
                             m_collection.holdsMember(step.to, zip, facts->members[k].index, dump.size, dump.crc);
            // Passing a member that is already out to outcome() would make its own earlier copy
            // look like a clash.
            step.expected = out ? LogEntry{LogEntry::Kind::moved, shown, step.to.shown(), {}} : outcome(shown, step.to);
            written = written || step.expected->kind == LogEntry::Kind::moved;
            // The index is taken before the push, when the plan's size is still the position this
            // step will get.
            settle.writes.push_back(m_plan.steps.size());
            m_plan.steps.push_back(std::move(step));
        }
        // When every unknown member was refused, nothing leaves the zip and it needs no settling.
        // When the writes all clash or fail, the step is still added, but without an expected
        // rewrite.
        if (settle.writes.empty()) return;
        if (written) settle.expected = LogEntry{LogEntry::Kind::rewritten, zip.shown(), {}, {}};
        m_plan.steps.push_back(std::move(settle));
    }

    // These are references, so the audit, the collection and the rules must outlive the object.
    const Audit& m_audit;
    const Collection& m_collection;
    const CleanRules& m_rules;
    Plan m_plan;
    std::set<Location> m_added;
};

}  // namespace

Plan makeCleanPlan(const Audit& audit, const Collection& collection, const CleanRules& rules) {
    return Cleaner(audit, collection, rules).make();
}

}  // namespace sw::audit
