// SPDX-License-Identifier: GPL-3.0-or-later
#include "Executor.h"

#include "apply/WorkerPool.h"
#include "archive/StreamedArchive.h"
#include "archive/TorrentZip.h"
#include "archive/ZipArchive.h"
#include "archive/ZipWriter.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

class Executor {
public:
    Executor(const Plan& plan, Collection& collection, const ExecutionHooks& hooks)
        : m_plan(plan), m_collection(collection), m_hooks(hooks), m_outcomes(plan.steps.size()) {}

    std::vector<LogEntry> run();

private:
    std::optional<LogEntry> carryOut(const Step& step);
    /** The refusal of a step whose paths lead through a folder that is a symbolic link; nothing when none does. */
    std::optional<LogEntry> throughLink(const Step& step) const;
    static bool changes(Step::Action action) {
        return action == Step::Action::move || action == Step::Action::writeArchive || action == Step::Action::rewriteArchive ||
               action == Step::Action::settleOriginal || action == Step::Action::copy || action == Step::Action::extract ||
               action == Step::Action::bring;
    }
    LogEntry move(const Step& step);
    /**
     * A move to another file system: a record of it beside the target, the copy (synced),
     * read back and compared, then the source removed and the record with it.
     */
    LogEntry moveAcross(const Step& step, LogEntry entry);
    /**
     * A new archive decided (its members read and checked) and its writing started on a worker
     * thread, ahead of its turn or at it. Nothing is in the collection under its name until its
     * turn, when it is moved there without replacing anything.
     */
    struct Prepared {
        /** The Log's name for where it comes from ("a.zip", or "a.zip + b.nes"). */
        std::string source;
        /** Decided without writing anything: a failure, or nothing to tell (the archive's change was told already). */
        std::optional<std::optional<LogEntry>> decided;
        /** Notes for the step, told at its turn. */
        std::vector<std::string> notes;
        std::uint64_t bytes = 0;
        /** The new archive under its temporary name, written and checked. */
        std::future<Result<fs::path>> temp;
    };
    Prepared prepare(const Step& step);
    /**
     * Starts writing the archives of the next steps while this thread goes on, up to two per
     * worker, in the plan's order, and only as long as no step before them (not yet carried
     * out) touches a path they read or write.
     */
    void prepareAhead(std::size_t current);
    /** Waits for the archives started and not placed (a stopped run), and removes them. */
    void discardPrepared();
    std::optional<LogEntry> writeArchive(const Step& step);
    std::optional<LogEntry> rewriteArchive(const Step& step);
    std::optional<LogEntry> settle(const Step& step);
    /** True when the write step `s` was carried out and its file is in place. */
    bool writeDone(std::size_t s) const;
    /** The members of the settle step's archive that every write taking them has carried out; `written`: how many writes were. */
    std::vector<bool> goneMembers(const Step& step, std::size_t& written) const;
    /** What the journal keeps of an original whose settle waits: nothing when nothing of it went. */
    std::optional<WaitingOriginal> waitingOf(const Step& step) const;
    /** Tells the journal of the original of settle step `k` when more of it went than it was told. */
    void tellWaiting(std::size_t k);
    /**
     * Tells the journal of the originals some of whose writes were done since it was last told
     * (at the end of a batch, when they are durable, and at a stop): a run after a kill or a stop
     * then takes out of a zip what went, even when the rest of it had still to go.
     */
    void tellPartlyWritten();
    LogEntry copy(const Step& step);
    /** A file from outside brought in: copied, or linked as `link` asks; logged as any file that came in. */
    LogEntry bring(const Step& step);
    /** A zip's member written out as a loose file; made durable with the batch, before the zip gives it up. */
    LogEntry extract(const Step& step);
    /** The members of an archive the plan takes from, read now and checked against what the audit found; null when they differ. */
    const std::vector<ZipWriterMember>* sources(const Location& archive, bool& first);
    /** The members to write, each from its archive (read and checked) or loose file; an error names what changed. */
    Result<std::vector<ZipWriterMember>> membersOf(const Step& step);
    /** Members that stay in an archive under a name the zip writer refuses get a name it takes; gives the notes that say so. */
    static std::vector<std::string> mapRefusedNames(const std::string& archive, std::vector<ZipWriterMember>& members);
    void note(const std::string& text) { m_told[m_current].push_back({false, text}); }
    void nameNote(const std::string& text) { m_told[m_current].push_back({true, text}); }
    /** Passes on what the steps done so far told, in the plan's order, up to the first step not done. */
    void release();
    /**
     * Makes the archives written since the last sync durable, then settles the originals waiting
     * for that (`settleWaiting`) up to a stop, or leaves them all to the next run.
     */
    void syncBatch(bool settleWaiting);
    /** The step `i` carried out: its outcome kept and told, and counted done. */
    void finish(std::size_t i, std::optional<LogEntry> outcome);
    /** The step `i` left to the next run: neither told nor counted. */
    void leave(std::size_t i);
    bool stopping() const { return m_hooks.stop && m_hooks.stop(); }
    void failed() {
        if (m_hooks.stepFailed) m_hooks.stepFailed();
    }

    const Plan& m_plan;
    Collection& m_collection;
    const ExecutionHooks& m_hooks;
    std::vector<std::optional<LogEntry>> m_outcomes;
    std::map<Location, std::optional<std::vector<ZipWriterMember>>> m_sources;
    // New archives are made durable in batches, by one sync of the file system each, and an
    // original is settled (removed or rewritten) only after the batch holding its new archives.
    std::size_t m_current = 0;
    /** Steps carried out, or left (a stopped run): what they told may be passed on. */
    std::vector<bool> m_done;
    /** The steps carried out (not those left to the next run). */
    std::vector<bool> m_finished;
    /** Steps carried out. */
    std::size_t m_stepsDone = 0;
    /** Set by a step the stop met under way, which undid what it began. */
    bool m_abandoned = false;
    std::size_t m_released = 0;
    /** What each step told (a remark on a name: true), passed on in the plan's order. */
    std::vector<std::vector<std::pair<bool, std::string>>> m_told;
    std::vector<std::size_t> m_waiting;  // settle steps, in order, waiting for the batch's sync
    /** The originals of the settle steps waiting. */
    std::set<Location> m_waitingFrom;
    /**
     * For each write step, the settle steps whose last write it is, and all those it writes for;
     * the settle steps a done write has written for since the journal was told of them; and how
     * many parts of each original the journal was told.
     */
    std::map<std::size_t, std::vector<std::size_t>> m_settlesAfter;
    std::map<std::size_t, std::vector<std::size_t>> m_settlesOf;
    std::set<std::size_t> m_partlyWritten;
    std::map<std::size_t, std::size_t> m_toldParts;
    std::size_t m_unsyncedArchives = 0;
    /** Files brought in since the last sync, which it makes durable with the archives. */
    bool m_unsyncedBring = false;
    /** The folders that new archives went into since the last sync, by root: one sync each. */
    std::set<fs::path> m_unsyncedRoots;
    std::uint64_t m_unsyncedBytes = 0;
    std::optional<std::string> m_syncError;
    /** The zips read that have a prefix or a comment of their own: never rewritten nor removed. */
    std::set<Location> m_keptWhole;
    /** Archives being written ahead, by their step's index. */
    std::map<std::size_t, Prepared> m_prepared;
    /** The threads that write archives ahead, started with the first archive to write. */
    std::optional<WorkerPool> m_pool;
    const std::size_t m_workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    /** Folders whose leftover temporaries are swept already: each is read once, not once per archive. */
    std::set<Location> m_swept;
    // Looking ahead again is worth it once a write was carried out (a worker may be free) or
    // the steps looked at last time are all behind: so a plan of many moves is not scanned
    // again at every step.
    bool m_lookAgain = true;
    std::size_t m_lookAt = 0;
};

// How far ahead of the step under way archives are started: enough to keep the workers busy
// past the moves and notes between them, with one more queued for each; beyond the first, only
// while the archives under way are small, so that big games do not fill the disk with temporaries.
constexpr std::size_t kLookahead = 256;
constexpr std::uint64_t kAheadBytes = std::uint64_t{256} << 20;

// A batch ends at this many archives or bytes written: what a kill leaves to the next run (a
// new archive beside its original) stays bounded, and a sync covers many archives.
constexpr std::size_t kBatchArchives = 1000;
constexpr std::uint64_t kBatchBytes = std::uint64_t{1} << 30;

const std::vector<ZipWriterMember>* Executor::sources(const Location& archive, bool& first) {
    auto [it, added] = m_sources.try_emplace(archive);
    first = added;
    if (!added) return it->second ? &*it->second : nullptr;
    const fs::path path = archive.path();
    // Where each member's bytes come from, in the archive's order: as the audit found them, or not at all.
    const std::vector<MemberSource>& expected = m_plan.archives.at(archive);
    std::vector<ZipWriterMember> read;
    if (isZipName(archive.rel)) {
        const auto zip = m_collection.zipFacts(archive);
        if (!zip) return nullptr;
        if (zip->keptWhole) m_keptWhole.insert(archive);
        for (const ZipMember& m : zip->members) read.push_back(ZipWriterMember{m.name, m.size, m.crc, path, m.index});
        bool aligned = read.size() == expected.size();
        for (std::size_t k = 0; aligned && k < read.size(); ++k) aligned = read[k].name == expected[k].member;
        if (!aligned) return nullptr;
    } else {
        // A 7z or RAR archive is not read now: the writer streams what it takes and checks each
        // member's name, size and CRC32 on the way.
        for (const MemberSource& m : expected)
            read.push_back(ZipWriterMember{m.member, m.size, m.crc, {}, m.position, {}, {}, path, m.member});
    }
    for (std::size_t k = 0; k < read.size(); ++k) {
        read[k].size = expected[k].size;
        read[k].crc = expected[k].crc;
    }
    it->second = std::move(read);
    return &*it->second;
}

Result<std::vector<ZipWriterMember>> Executor::membersOf(const Step& step) {
    std::vector<ZipWriterMember> members;
    for (const PlannedMember& m : step.members) {
        ZipWriterMember member;
        if (m_plan.archives.contains(m.source.archive)) {
            bool first = false;
            const auto* from = sources(m.source.archive, first);
            if (!from) return Error{m.source.archive.shown() + " changed while the tool was reading it"};
            member = (*from)[m.source.position];
        } else {
            // A loose file: checked against what the audit found as the zip is read back.
            member = ZipWriterMember{{}, m.source.size, m.source.crc, {}, 0, {}, m.source.archive.path()};
        }
        member.name = m.name;
        members.push_back(std::move(member));
    }
    return members;
}

LogEntry Executor::copy(const Step& step) {
    if (!step.nameNote.empty() && m_hooks.nameNote) m_hooks.nameNote(step.nameNote);
    LogEntry entry{LogEntry::Kind::copied, step.from.shown(), step.to.shown(), {}};
    const MoveResult result = m_collection.copy(step.from, step.to, Durability::now);
    if (result.outcome == MoveOutcome::clash) entry.kind = LogEntry::Kind::clash;
    if (result.outcome == MoveOutcome::failed || result.outcome == MoveOutcome::otherFileSystem) {
        entry.kind = LogEntry::Kind::failed;
        entry.reason = result.reason;
    }
    return entry;
}

LogEntry Executor::bring(const Step& step) {
    if (!step.nameNote.empty() && m_hooks.nameNote) m_hooks.nameNote(step.nameNote);
    LogEntry entry{LogEntry::Kind::moved, step.from.shown(), step.to.shown(), {}};
    const auto cannot = [](const MoveResult& r) { return r.outcome == MoveOutcome::otherFileSystem || r.outcome == MoveOutcome::unsupported; };
    MoveResult result{MoveOutcome::unsupported, {}};
    if (step.link) result = m_collection.hardLink(step.from, step.to);
    if (step.link && cannot(result)) result = m_collection.clone(step.from, step.to);
    // Its source stays where it is: the copy is made durable with the batch, by one sync.
    if (cannot(result)) result = m_collection.copy(step.from, step.to, Durability::batched);
    if (result.outcome == MoveOutcome::moved) {
        // Made durable with the batch's archives, or by the sync at the end: its source stays, so
        // it does not count toward the batch's size.
        m_unsyncedRoots.insert(step.to.root);
        m_unsyncedBring = true;
    }
    if (result.outcome == MoveOutcome::clash) entry.kind = LogEntry::Kind::clash;
    if (result.outcome != MoveOutcome::moved && result.outcome != MoveOutcome::clash) {
        entry.kind = LogEntry::Kind::failed;
        entry.reason = result.reason;
    }
    return entry;
}

LogEntry Executor::extract(const Step& step) {
    const PlannedMember& planned = step.members.front();
    LogEntry entry{LogEntry::Kind::moved, step.from.shown() + "/" + planned.source.member, step.to.shown(), {}};
    bool first = false;
    const auto* from = sources(step.from, first);
    if (!from) {
        entry.kind = LogEntry::Kind::failed;
        entry.reason = "the archive changed while the tool was reading it";
        return entry;
    }
    const ZipWriterMember& member = (*from)[planned.source.position];
    MoveResult result = m_collection.extract(step.from, member.sourceIndex, member.size, member.crc, step.to);
    // Written out already by a run stopped before it rewrote the zip: the zip goes on without it.
    if (result.outcome == MoveOutcome::clash && m_collection.holdsMember(step.to, step.from, member.sourceIndex, member.size, member.crc))
        return entry;
    if (result.outcome == MoveOutcome::clash) entry.kind = LogEntry::Kind::clash;
    if (result.outcome == MoveOutcome::failed || result.outcome == MoveOutcome::otherFileSystem) {
        entry.kind = LogEntry::Kind::failed;
        entry.reason = result.reason;
    }
    if (result.outcome == MoveOutcome::moved) {
        ++m_unsyncedArchives;
        m_unsyncedBytes += member.size;
        m_unsyncedRoots.insert(step.to.root);
    }
    return entry;
}

std::vector<std::string> Executor::mapRefusedNames(const std::string& archive, std::vector<ZipWriterMember>& members) {
    std::vector<std::string> notes;
    std::set<std::string> taken;
    for (const ZipWriterMember& m : members) taken.insert(m.name);
    for (ZipWriterMember& m : members) {
        const auto refused = refusedMemberName(m.name);
        if (!refused) continue;
        std::string name = mappedMemberName(m.name);
        while (taken.contains(name)) name.insert(0, "_");
        taken.insert(name);
        notes.push_back(archive + ": a member is renamed " + name + " (" + *refused + ")");
        m.name = std::move(name);
    }
    return notes;
}

LogEntry Executor::move(const Step& step) {
    if (!step.nameNote.empty()) nameNote(step.nameNote);
    LogEntry entry{LogEntry::Kind::moved, step.from.shown(), step.to.shown(), {}};
    if (!m_collection.sameFileSystem(step.from, step.to)) return moveAcross(step, std::move(entry));
    const MoveResult result = m_collection.move(step.from, step.to);
    // A folder on the way may be another file system's mount point: the rename tells.
    if (result.outcome == MoveOutcome::otherFileSystem) return moveAcross(step, std::move(entry));
    if (result.outcome == MoveOutcome::moved && m_hooks.moved) m_hooks.moved(step.from, step.to);
    if (result.outcome == MoveOutcome::clash) entry.kind = LogEntry::Kind::clash;
    if (result.outcome == MoveOutcome::failed) {
        entry.kind = LogEntry::Kind::failed;
        entry.reason = result.reason;
    }
    return entry;
}

LogEntry Executor::moveAcross(const Step& step, LogEntry entry) {
    const auto fail = [&](std::string reason) {
        entry.kind = LogEntry::Kind::failed;
        entry.reason = std::move(reason);
        return entry;
    };
    if (m_collection.taken(step.to)) {
        entry.kind = LogEntry::Kind::clash;
        return entry;
    }
    const Result<Location> record = m_collection.recordMove(step.from, step.to);
    if (!record) return fail(record.error().message);
    const MoveResult copied = m_collection.copy(step.from, step.to, Durability::now);
    if (copied.outcome != MoveOutcome::moved) {
        (void)m_collection.remove(*record);
        if (copied.outcome == MoveOutcome::clash) entry.kind = LogEntry::Kind::clash;
        else return fail(copied.reason);
        return entry;
    }
    Status checked = m_collection.syncFile(step.to);
    if (checked) checked = m_collection.compare(step.from, step.to);
    if (!checked) {
        // The copy is not known good: it goes, and the source stays as it was.
        (void)m_collection.remove(step.to);
        (void)m_collection.remove(*record);
        return fail(checked.error().message);
    }
    if (const Status removed = m_collection.remove(step.from); !removed) {
        // Both stay, with the same bytes; the record lets the next run finish the move.
        return fail("copied to " + step.to.shown() + ", but the original cannot be removed: " + removed.error().message);
    }
    (void)m_collection.remove(*record);
    if (m_hooks.moved) m_hooks.moved(step.from, step.to);
    return entry;
}

Executor::Prepared Executor::prepare(const Step& step) {
    Prepared p;
    p.source = step.from.shown();
    if (step.sources.empty()) {
        bool first = false;
        if (!sources(step.from, first)) {
            // Told once for the archive; nothing is taken out of it.
            if (!first) p.decided.emplace();
            else p.decided = LogEntry{LogEntry::Kind::failed, p.source, {}, "the archive changed while the tool was reading it"};
            return p;
        }
    } else {
        // A game put together from several files: "a.zip + b.nes -> its zip".
        p.source.clear();
        for (const Location& from : step.sources) p.source += (p.source.empty() ? "" : " + ") + from.shown();
    }
    auto members = membersOf(step);
    if (!members) {
        p.decided = LogEntry{LogEntry::Kind::failed, p.source, step.to.shown(), members.error().message};
        return p;
    }
    p.notes = mapRefusedNames(step.to.shown(), *members);
    for (const ZipWriterMember& m : *members) p.bytes += m.size;
    const Location target = step.to;
    if (const Location folder = target.at(target.rel.parent_path()); m_swept.insert(folder).second) m_collection.sweepTemporaries(folder);
    if (!m_pool) m_pool.emplace(m_workers);
    p.temp = m_pool->submit([this, target, members = std::move(*members)]() mutable {
        return m_collection.prepareArchive(target, std::move(members));
    });
    return p;
}

void Executor::prepareAhead(std::size_t current) {
    std::size_t started = 0;
    std::uint64_t bytes = 0;
    for (const auto& [index, p] : m_prepared)
        if (p.temp.valid()) {
            ++started;
            bytes += p.bytes;
        }
    // The paths the steps between here and a candidate change, pointing into the plan.
    struct Hash {
        std::size_t operator()(const Location* l) const {
            return std::hash<std::string_view>()(l->rel.native()) ^ std::hash<std::string_view>()(l->root.native());
        }
    };
    struct Same {
        bool operator()(const Location* a, const Location* b) const { return *a == *b; }
    };
    std::unordered_set<const Location*, Hash, Same> touched;
    const auto touches = [&](const Location& path) { return !path.empty() && touched.contains(&path); };
    const std::size_t end = std::min(m_plan.steps.size(), current + kLookahead);
    m_lookAgain = false;
    m_lookAt = end;
    for (std::size_t j = current; j < end && started < 2 * m_workers; ++j) {
        const Step& step = m_plan.steps[j];
        if (step.action == Step::Action::writeArchive && !m_prepared.contains(j)) {
            bool free = !touches(step.from) && !touches(step.to);
            for (const Location& from : step.sources) free = free && !touches(from);
            std::uint64_t size = 0;
            for (const PlannedMember& m : step.members) {
                free = free && !touches(m.source.archive);
                size += m.source.size;
            }
            // In the plan's order or not at all: a later write must not read an archive first.
            if (!free || (started > 0 && bytes + size > kAheadBytes)) return;
            // One through a linked folder is refused at its turn, and nothing of it is written before.
            if (throughLink(step)) return;
            const std::size_t saved = m_current;
            m_current = j;
            Prepared p = prepare(step);
            m_current = saved;
            if (p.temp.valid()) {
                ++started;
                bytes += p.bytes;
            }
            m_prepared.emplace(j, std::move(p));
        }
        // What the step changes: a later archive reading or writing it waits for its turn.
        switch (step.action) {
            case Step::Action::move:
                touched.insert(&step.from);
                touched.insert(&step.to);
                break;
            case Step::Action::writeArchive:
            case Step::Action::copy:
            case Step::Action::extract:
            case Step::Action::bring:
                touched.insert(&step.to);
                break;
            case Step::Action::rewriteArchive:
            case Step::Action::settleOriginal:
                touched.insert(&step.from);
                break;
            case Step::Action::keep:
            case Step::Action::refuse:
            case Step::Action::remark:
                break;
        }
    }
}

void Executor::discardPrepared() {
    for (auto& [index, p] : m_prepared) {
        if (!p.temp.valid()) continue;
        const Result<fs::path> temp = p.temp.get();
        if (temp) m_collection.discardArchive(*temp);
    }
    m_prepared.clear();
}

std::optional<LogEntry> Executor::writeArchive(const Step& step) {
    const auto found = m_prepared.find(m_current);
    Prepared p = found != m_prepared.end() ? std::move(found->second) : prepare(step);
    if (found != m_prepared.end()) m_prepared.erase(found);
    for (const std::string& text : p.notes) note(text);
    if (p.decided) return *p.decided;
    LogEntry entry{LogEntry::Kind::moved, p.source, step.to.shown(), {}};
    const Result<fs::path> temp = p.temp.get();
    if (m_collection.taken(step.to)) {
        // Taken since the archive was started, or before: it stays as it is.
        if (temp) m_collection.discardArchive(*temp);
        entry.kind = LogEntry::Kind::clash;
        return entry;
    }
    const auto made = temp ? m_collection.placeArchive(*temp, step.to) : Result<RebuildOutcome>(temp.error());
    if (!made) {
        entry.kind = LogEntry::Kind::failed;
        entry.reason = made.error().message;
    } else if (*made == RebuildOutcome::clash) {
        entry.kind = LogEntry::Kind::clash;
    } else {
        ++m_unsyncedArchives;
        m_unsyncedBytes += p.bytes;
        m_unsyncedRoots.insert(step.to.root);
    }
    return entry;
}

std::optional<LogEntry> Executor::rewriteArchive(const Step& step) {
    bool first = false;
    const auto* from = sources(step.from, first);
    const std::string source = step.from.shown();
    // A game's zip completed with parts from other files: "its zip + the others -> its zip".
    std::string shown = source;
    if (!step.sources.empty()) shown.clear();
    for (const Location& f : step.sources) shown += (shown.empty() ? "" : " + ") + f.shown();
    if (!from) return LogEntry{LogEntry::Kind::failed, shown, {}, "the archive changed while the tool was reading it"};
    if (m_keptWhole.contains(step.from)) {
        note(source + ": stays as it is: it has a self-extractor's prefix or a comment of its own, which a rewrite would lose");
        return std::nullopt;
    }
    auto members = membersOf(step);
    if (!members) return LogEntry{LogEntry::Kind::failed, shown, {}, members.error().message};
    for (const std::string& text : mapRefusedNames(source, *members)) note(text);
    const Status rewritten = m_collection.rewriteArchive(step.from, std::move(*members));
    if (!rewritten) return LogEntry{LogEntry::Kind::failed, shown, source, rewritten.error().message};
    return LogEntry{LogEntry::Kind::moved, shown, source, {}};
}

bool Executor::writeDone(std::size_t s) const { return m_outcomes[s] && m_outcomes[s]->kind == LogEntry::Kind::moved; }

std::vector<bool> Executor::goneMembers(const Step& step, std::size_t& written) const {
    const std::vector<MemberSource>& members = m_plan.archives.at(step.from);
    // A member is out of the archive when every write that takes it (not only its bytes) is done.
    std::vector<int> taken(members.size(), 0), out(members.size(), 0);
    written = 0;
    for (std::size_t s : step.writes) {
        written += writeDone(s) ? 1 : 0;
        for (const PlannedMember& m : m_plan.steps[s].members)
            if (!m.lent && m.source.archive == step.from) {
                ++taken[m.source.position];
                out[m.source.position] += writeDone(s) ? 1 : 0;
            }
    }
    std::vector<bool> gone(members.size(), false);
    for (std::size_t k = 0; k < members.size(); ++k) gone[k] = taken[k] > 0 && taken[k] == out[k];
    return gone;
}

std::optional<WaitingOriginal> Executor::waitingOf(const Step& step) const {
    WaitingOriginal w;
    w.original = step.from;
    if (!m_plan.archives.contains(step.from)) {
        // A loose file: all of it went into its game's zip.
        if (step.writes.empty() || !std::all_of(step.writes.begin(), step.writes.end(), [&](std::size_t s) { return writeDone(s); }))
            return std::nullopt;
        for (const PlannedMember& m : m_plan.steps[step.writes.front()].members)
            if (m.source.archive == step.from) w.parts.push_back({{}, m.source.size, m.source.crc, m_plan.steps[step.writes.front()].to});
        w.whole = !w.parts.empty();
        if (w.parts.size() != 1) return std::nullopt;
        return w;
    }
    std::size_t written = 0;
    const std::vector<bool> gone = goneMembers(step, written);
    const std::vector<MemberSource>& members = m_plan.archives.at(step.from);
    // Each member gone, with one of the places it is in now.
    std::vector<std::optional<Location>> at(members.size());
    for (std::size_t s : step.writes)
        if (writeDone(s))
            for (const PlannedMember& m : m_plan.steps[s].members)
                if (!m.lent && m.source.archive == step.from && gone[m.source.position] && !at[m.source.position])
                    at[m.source.position] = m_plan.steps[s].to;
    w.whole = true;
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (!at[k]) {
            w.whole = false;
            continue;
        }
        w.parts.push_back({members[k].member, members[k].size, members[k].crc, *at[k]});
    }
    if (w.parts.empty()) return std::nullopt;
    return w;
}

void Executor::tellWaiting(std::size_t k) {
    if (!m_hooks.waiting || m_finished[k]) return;
    m_partlyWritten.erase(k);
    if (auto waiting = waitingOf(m_plan.steps[k])) {
        // A later record of an original takes the place of the one before.
        std::size_t& told = m_toldParts[k];
        if (waiting->parts.size() <= told) return;
        told = waiting->parts.size();
        m_hooks.waiting(*waiting);
    }
}

void Executor::tellPartlyWritten() {
    const std::set<std::size_t> partly = std::move(m_partlyWritten);
    m_partlyWritten.clear();
    for (const std::size_t k : partly) tellWaiting(k);
}

std::optional<LogEntry> Executor::settle(const Step& step) {
    const std::string from = step.from.shown();
    const auto done = [&](std::size_t s) { return writeDone(s); };
    if (m_syncError) {
        // What replaces it may not be on the disk: the original stays as it is.
        note(from + ": stays whole (" + *m_syncError + ")");
        failed();
        return std::nullopt;
    }
    if (!m_plan.archives.contains(step.from)) {
        // A loose file that went into its game's zip: removed once that zip is in place, checked.
        if (step.writes.empty() || !std::all_of(step.writes.begin(), step.writes.end(), done)) return std::nullopt;
        if (const Status removed = m_collection.remove(step.from); !removed) {
            note(from + ": written into its game's zip, but it cannot be removed: " + removed.error().message);
            return std::nullopt;
        }
        return LogEntry{LogEntry::Kind::removed, from, {}, {}};
    }
    const std::vector<MemberSource>& members = m_plan.archives.at(step.from);
    std::size_t written = 0;
    const std::vector<bool> gone = goneMembers(step, written);
    if (written == 0) return std::nullopt;
    if (!isZipName(step.from.rel)) {
        // A 7z or RAR archive is never rewritten: removed when all of it is written out, else kept whole.
        std::string kept;
        for (std::size_t k = 0; k < members.size(); ++k)
            if (!gone[k]) kept += (kept.empty() ? "" : ", ") + members[k].member;
        if (!kept.empty()) {
            note(from + ": stays as it is; its games were written out as zip archives, and it still holds " + kept);
            return std::nullopt;
        }
        if (const Status removed = m_collection.remove(step.from); !removed) {
            note(from + ": everything in it was written out, but it cannot be removed: " + removed.error().message);
            return std::nullopt;
        }
        return LogEntry{LogEntry::Kind::removed, from, {}, {}};
    }
    bool first = false;
    const auto* sourced = sources(step.from, first);
    if (!sourced) return std::nullopt;
    if (m_keptWhole.contains(step.from)) {
        note(from + ": stays whole, as it has a self-extractor's prefix or a comment of its own; it still holds the games written out");
        return std::nullopt;
    }
    std::vector<ZipWriterMember> kept;
    for (std::size_t k = 0; k < members.size(); ++k)
        if (!gone[k]) kept.push_back((*sourced)[k]);
    for (const std::string& text : mapRefusedNames(from, kept)) note(text);
    if (kept.empty()) {
        if (const Status removed = m_collection.remove(step.from); !removed) {
            note(from + ": everything in it was written out, but it cannot be removed: " + removed.error().message);
            failed();
            return std::nullopt;
        }
        return LogEntry{LogEntry::Kind::removed, from, {}, {}};
    }
    const Status rewritten = m_collection.rewriteArchive(step.from, kept);
    if (!rewritten && stopping()) {
        // Its new form was not put in place: the original stays whole, for the next run to settle.
        m_abandoned = true;
        return std::nullopt;
    }
    if (!rewritten) {
        note(from + ": stays whole (" + rewritten.error().message + ")");
        failed();
        return std::nullopt;
    }
    std::string names;
    for (const ZipWriterMember& m : kept) names += (names.empty() ? "" : ", ") + m.name;
    if (!step.keepsRest) note(from + ": keeps " + std::to_string(kept.size()) + " file(s) that are no whole game of the DAT: " + names);
    return LogEntry{LogEntry::Kind::rewritten, from, {}, {}};
}

std::optional<LogEntry> Executor::throughLink(const Step& step) const {
    // Every path a step reads from or writes to, the temporary files beside them included.
    for (const Location* path : {&step.from, &step.to}) {
        if (path->empty()) continue;
        if (const auto link = m_collection.linkOnTheWay(*path))
            return LogEntry{LogEntry::Kind::failed, step.from.shown(),
                            step.action == Step::Action::settleOriginal ? std::string() : step.to.shown(), *link};
    }
    return std::nullopt;
}

std::optional<LogEntry> Executor::carryOut(const Step& step) {
    for (const std::string& text : step.notes) note(text);
    if (changes(step.action))
        if (auto refused = throughLink(step)) return refused;
    switch (step.action) {
        case Step::Action::keep:
        case Step::Action::refuse:
            return step.expected;
        case Step::Action::remark:
            return std::nullopt;
        case Step::Action::move:
            return move(step);
        case Step::Action::writeArchive:
            return writeArchive(step);
        case Step::Action::rewriteArchive:
            return rewriteArchive(step);
        case Step::Action::settleOriginal:
            return settle(step);
        case Step::Action::copy:
            return copy(step);
        case Step::Action::extract:
            return extract(step);
        case Step::Action::bring:
            return bring(step);
    }
    return std::nullopt;
}

void Executor::release() {
    for (; m_released < m_done.size() && m_done[m_released]; ++m_released) {
        for (const auto& [isNameNote, text] : m_told[m_released]) {
            const auto& hook = isNameNote ? m_hooks.nameNote : m_hooks.note;
            if (hook) hook(text);
        }
        m_told[m_released].clear();
    }
}

void Executor::syncBatch(bool settleWaiting) {
    if (m_unsyncedArchives > 0 || m_unsyncedBring) {
        m_unsyncedBring = false;
        for (const fs::path& root : m_unsyncedRoots)
            if (const Status synced = m_collection.sync(Location{root, {}}); !synced && !m_syncError) m_syncError = synced.error().message;
        m_unsyncedRoots.clear();
        m_unsyncedArchives = 0;
        m_unsyncedBytes = 0;
    }
    // What the batch wrote is durable now: the journal learns what went of the originals it wrote for.
    tellPartlyWritten();
    for (const std::size_t i : m_waiting) {
        // A stop leaves the settles not yet begun to the next run: what replaces them is durable now.
        if (settleWaiting && stopping()) settleWaiting = false;
        if (settleWaiting) {
            m_current = i;
            std::optional<LogEntry> outcome = settle(m_plan.steps[i]);
            if (!std::exchange(m_abandoned, false)) {
                finish(i, std::move(outcome));
                continue;
            }
            settleWaiting = false;
        }
        leave(i);
    }
    m_waiting.clear();
    m_waitingFrom.clear();
    release();
}

void Executor::finish(std::size_t i, std::optional<LogEntry> outcome) {
    m_outcomes[i] = std::move(outcome);
    if (m_outcomes[i] && changesCollection(*m_outcomes[i]) && m_hooks.changed) m_hooks.changed(*m_outcomes[i]);
    m_done[i] = true;
    m_finished[i] = true;
    ++m_stepsDone;
    if (m_hooks.done) m_hooks.done(i, m_outcomes[i]);
    if (m_hooks.progress) m_hooks.progress(m_stepsDone, m_plan.steps.size());
}

void Executor::leave(std::size_t i) {
    // Nothing of it is told: it was not carried out. Passed over only so that what the steps
    // before it told is passed on.
    m_told[i].clear();
    m_done[i] = true;
}

std::vector<LogEntry> Executor::run() {
    const std::size_t n = m_plan.steps.size();
    m_done.assign(n, false);
    m_finished.assign(n, false);
    m_told.assign(n, {});
    if (m_hooks.waiting)
        for (std::size_t k = 0; k < n; ++k)
            if (const Step& step = m_plan.steps[k]; step.action == Step::Action::settleOriginal && !step.writes.empty()) {
                const std::size_t last = *std::max_element(step.writes.begin(), step.writes.end());
                if (last < k) m_settlesAfter[last].push_back(k);
                for (const std::size_t s : step.writes)
                    if (s < k) m_settlesOf[s].push_back(k);
            }
    if (m_hooks.progress) m_hooks.progress(0, n);
    for (std::size_t i = 0; i < n; ++i) {
        // Asked between steps, and by the writing of an archive as it goes: a step a stop
        // meets under way is undone (its temporaries removed, its sources kept) and not told.
        if (stopping()) break;
        const Step& step = m_plan.steps[i];
        if (m_lookAgain || i >= m_lookAt) prepareAhead(i);
        m_current = i;
        // A name that an original waiting for the batch's sync gives up: the batch ends first,
        // so the step finds it free, as the plan (and the dry run) has it.
        if (step.action != Step::Action::settleOriginal && !step.to.empty() && m_waitingFrom.contains(step.to)) {
            syncBatch(true);
            if (stopping()) break;
        }
        if (step.action == Step::Action::settleOriginal && (m_unsyncedArchives > 0 || m_unsyncedBring || !m_waiting.empty())) {
            // Its notes come first, as when it is carried out at once. Counted once it is settled.
            for (const std::string& text : step.notes) note(text);
            m_waiting.push_back(i);
            m_waitingFrom.insert(step.from);
            tellWaiting(i);
        } else {
            std::optional<LogEntry> outcome = carryOut(step);
            // A step that failed because the stop came while it was under way changed nothing: left to the next run.
            if (std::exchange(m_abandoned, false) || (outcome && outcome->kind == LogEntry::Kind::failed && stopping())) {
                leave(i);
                break;
            }
            if (step.action == Step::Action::writeArchive) m_lookAgain = true;
            finish(i, std::move(outcome));
            // The original whose last write this was waits from now on: the journal is told at
            // once, not when its settle step is reached, so that a kill between the two leaves
            // no original it does not name.
            if (const auto settles = m_settlesAfter.find(i); settles != m_settlesAfter.end())
                for (const std::size_t k : settles->second) tellWaiting(k);
            if (const auto settles = m_settlesOf.find(i); settles != m_settlesOf.end() && writeDone(i))
                for (const std::size_t k : settles->second) m_partlyWritten.insert(k);
        }
        if (m_unsyncedArchives >= kBatchArchives || m_unsyncedBytes >= kBatchBytes) syncBatch(true);
        release();
    }
    discardPrepared();
    if (stopping()) tellPartlyWritten();
    syncBatch(!stopping());
    std::vector<LogEntry> log;
    for (const auto& outcome : m_outcomes)
        if (outcome) log.push_back(*outcome);
    return log;
}

}  // namespace

std::vector<LogEntry> executePlan(const Plan& plan, Collection& collection, const ExecutionHooks& hooks) {
    return Executor(plan, collection, hooks).run();
}

}  // namespace sw::audit
