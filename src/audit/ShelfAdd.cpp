// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShelfAdd.h"

#include "AuditSystem.h"
#include "Messages.h"
#include "StopRequest.h"
#include "apply/Executor.h"
#include "apply/MoveJournal.h"
#include "collection/DiskCollection.h"
#include "digest/HashCache.h"
#include "match/Matcher.h"
#include "model/SafeName.h"
#include "plan/Adder.h"
#include "report/CsvReport.h"
#include "report/ReportWriter.h"
#include "scan/CollectionScan.h"

#include "core/AtomicFile.h"
#include "core/Categories.h"
#include "core/Curator.h"
#include "core/SettingsFile.h"
#include "core/SystemRecord.h"
#include "core/TextUtil.h"
#include "dat/Dat.h"
#include "dat/DatFiles.h"
#include "dat/ToolDats.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <set>

namespace sw::audit {

using namespace sw::dat;
namespace fs = std::filesystem;

namespace {

// The downloads are listed with this name skipped, so the list an earlier run left in a download
// folder is not taken for a download itself.
constexpr std::string_view kUnknownList = "ShelfUnknown.txt";

/** True when one of the two folders lies inside the other, or they are one. */
bool nested(const fs::path& a, const fs::path& b) {
    // The comparison is of the paths' text alone, so both must already be resolved. "/roms/gb"
    // relative to "/roms" is "gb" and counts as inside, as does "." for equal paths; "/roms"
    // relative to "/roms/gb" is ".." and does not. Paths with no common root give an empty result,
    // which is not inside either.
    const auto inside = [](const fs::path& inner, const fs::path& outer) {
        const fs::path rel = inner.lexically_relative(outer);
        return !rel.empty() && *rel.begin() != "..";
    };
    return inside(a, b) || inside(b, a);
}

/** One system of the shelf that takes dumps, and what the add does for it. */
struct Receiver {
    AuditSystem system;
    ReportNames names;
    fs::path romdir;
    std::vector<fs::path> datFiles;
    // Set for each receiver that reaches m_receivers, since whySkipped gives no reason to skip
    // only after filling it. The other methods therefore dereference it without a test.
    std::optional<Dat> dat;
    /** What its DAT makes of the downloads, and of its ROM folder. */
    Audit incoming, collection;
    AddPlan plan;
    // What executePlan gave back, followed by a removal entry for each download that
    // settleDownloads took away.
    std::vector<LogEntry> log;
    std::vector<std::string> notes;
    // Also set when one of the reports cannot be written; run() turns it into the exit status.
    bool stepFailed = false;
    /** Steps carried out, of how many: fewer when the run was stopped. */
    std::size_t stepsDone = 0, stepsTotal = 0;
    /** Each step's Log entry, once carried out. */
    std::vector<std::optional<LogEntry>> outcomes;
    /** The Log, each change appended the moment it is made. */
    std::unique_ptr<MoveJournal> journal;
};

/** How a system's games fared: every step of a game moved, or some step did not. */
struct Counts {
    std::size_t added = 0, had = 0, refused = 0;
};

// Carries out one add: run() resolves the folders and the systems, reads the downloads once for
// all DATs, audits each ROM folder, plans, and then either prints the plan or carries it out and
// writes the reports. Data passes between the steps through the receivers, which gain their
// audits, plan and outcomes in that order, so the methods rely on being called in the order run()
// has. The members are appended to, so an object serves for one run.
class Add {
public:
    Add(const AuditOptions& options, const AddContext& context) : m_options(options), m_context(context) {}

    int run();

private:
    std::ostream& say(std::ostream& to) const { return said(to, m_context.program); }
    void tell(ToolPhase phase, std::uint64_t done, std::uint64_t total) const {
        if (m_context.progressChannel) m_context.progressChannel->report(phase, done, total, 0, 0);
    }
    bool stopRequested() const { return m_context.stop && m_context.stop->load(); }
    bool findFolders();
    bool findReceivers();
    std::optional<std::string> whySkipped(const SystemRecord& record, Receiver& receiver) const;
    MatchOptions matchingFor(const Receiver& receiver) const;
    void auditCollection(Receiver& receiver) const;
    void execute(Receiver& receiver);
    void journal(Receiver& receiver, const LogEntry& entry) const;
    void note(Receiver& receiver, const std::string& text) const;
    /** For each download, whether some step that read it was carried out. */
    std::vector<bool> broughtNow() const;
    /** Why a download must stay: a file no DAT knows in it, a game of it not in its collection, an unreadable file. */
    std::optional<std::string> whyStays(std::size_t file) const;
    /**
     * --move: removes each download whose every file is now in the collections (read back) and
     * from which something was brought in now, or by a move that was cut short (`earlier`).
     */
    void settleDownloads(const std::set<fs::path>& earlier);
    /** Counts the games brought in as had: the lists then read as a "list" run's would. */
    void countPlaced(Receiver& receiver) const;
    void report(Receiver& receiver);
    fs::path movingRecord() const { return m_options.shelf / ".shelfwarden-add-moving"; }
    Counts counts(const Receiver& receiver, const std::vector<LogEntry>& outcomes) const;
    std::vector<fs::path> unknownFiles() const;
    void writeUnknown(const std::vector<fs::path>& unknown);
    void summary(const std::vector<Counts>& all, std::size_t unknown) const;
    /** --report-csv: every system's rows, from its ROM folder as it is audited now. */
    bool writeCsv() const;
    /** The downloads an add --move cut short was moving. */
    std::set<fs::path> readMovingRecord() const;

    // Held by reference, as is the context, so both must outlive the object; runAdd uses it within
    // a single expression.
    const AuditOptions& m_options;
    const AddContext& m_context;
    std::vector<fs::path> m_folders;
    // Filled by findReceivers and not resized afterwards: the match targets and CSV rows point at
    // the DATs inside it, and the worker threads refer to its elements by index.
    std::vector<Receiver> m_receivers;
    // The downloads of all folders, one folder after another. An index here is also the index into
    // incoming.files of each receiver, so the order must not change once the matching has begun.
    std::vector<CollectionFile> m_files;
    DiskCollection m_disk;
    /** Messages and progress from the systems' plans carried out side by side. */
    mutable std::mutex m_output;
    // Sums over all systems. While the plans run, m_stepsDone is changed under m_output;
    // m_stepsTotal is fixed before the threads start.
    std::size_t m_stepsDone = 0, m_stepsTotal = 0;
};

// One bad folder ends the whole run, whereas an unfit system is merely skipped. The folders are
// kept in canonical form because nested() compares text: a link or a ".." left in one could hide
// that it lies inside a ROM folder.
bool Add::findFolders() {
    for (const fs::path& given : m_options.addFolders) {
        std::error_code ec;
        const fs::path folder = fs::weakly_canonical(fs::absolute(given, ec), ec);
        if (ec || !fs::is_directory(folder, ec)) {
            say(m_context.err) << given.string() << ": not a folder; nothing was changed\n";
            return false;
        }
        m_folders.push_back(folder);
    }
    return true;
}

// Gives the reason to skip the system, or nothing when it can receive. The ROM folder, DAT files
// and parsed DAT are filled in along the way, with the parsing last as it is the costly part;
// after a reason the receiver is half filled and the caller drops it.
std::optional<std::string> Add::whySkipped(const SystemRecord& record, Receiver& receiver) const {
    const std::string toolpath = record.toolpathText();
    std::error_code ec;
    // Resolving links lets a record that names a link to this program pass. The path in
    // m_context.self must be resolved as well for the comparison to hold.
    const fs::path tool = fs::canonical(toolpath, ec);
    if (ec) return "its tool " + toolpath + " is not there any more";
    if (tool != m_context.self) return "its tool " + toolpath + " is not this audit tool";
    const std::string romdir = record.romdirText();
    if (romdir.empty() || equalsIgnoreCase(romdir, kUnset)) return std::string("no ROM folder is set");
    receiver.romdir = fs::weakly_canonical(romdir, ec);
    if (ec || !fs::is_directory(receiver.romdir, ec)) return "its ROM folder " + romdir + " is missing";
    // Either check may be an empty function, which then counts as no objection.
    if ((m_context.readOnly && m_context.readOnly(receiver.romdir)) || (m_context.writable && !m_context.writable(receiver.romdir)))
        return "its ROM folder " + romdir + " is read-only";
    // An overlap would make files of the collection count as downloads, and --move could then
    // remove them.
    for (const fs::path& folder : m_folders)
        if (nested(receiver.romdir, folder)) return "its ROM folder " + romdir + " and " + folder.string() + " lie one inside the other";
    receiver.datFiles = toolDats(toolpath, record.shortnameText(), m_context.env);
    if (receiver.datFiles.empty()) return "its tool finds no DAT of " + record.shortnameText();
    std::vector<DatText> texts;
    // All DAT files of the system are parsed together into one Dat, so a single unreadable file or
    // a parse error skips the whole system rather than leaving some of its games unknown.
    for (const fs::path& file : receiver.datFiles) {
        auto read = readDatTexts(file);
        if (!read) return read.error().message;
        for (DatText& text : *read) texts.push_back(std::move(text));
    }
    auto dat = Dat::parseAll(std::move(texts));
    if (!dat) return dat.error().message;
    receiver.dat = std::move(*dat);
    return std::nullopt;
}

bool Add::findReceivers() {
    const fs::path settings = m_options.shelf / "settings.ini";
    const curator defaults;
    auto image = readsettings(settings, defaults.systems);
    // A missing or foreign settings file is turned into an error so that one branch below reports
    // each failure. The next test asks `image` again because this one may just have replaced its
    // value with an error.
    if (image && image->state == SettingsImage::State::missing) image = Error{settings.string() + ": no such file"};
    if (image && image->state == SettingsImage::State::foreign) image = Error{settings.string() + ": not a settings file of version V1.4"};
    if (!image) {
        say(m_context.err) << image.error().message << "; nothing was changed\n";
        return false;
    }
    for (const SystemRecord& record : image->systems) {
        const std::string toolpath = record.toolpathText();
        // A record without a located tool, or with a shortname that systemOfShortname does not
        // know, is passed over in silence; only a record that gets as far as whySkipped earns a
        // message.
        if (toolpath.empty() || equalsIgnoreCase(toolpath, kUnset)) continue;
        const auto system = systemOfShortname(record.shortnameText());
        if (!system) continue;
        // The values are given by position, so a field added to Receiver or moved within it must
        // be matched here.
        Receiver receiver{*system, ReportNames(system->shortname()), {}, {}, {}, {}, {}, {}, {}, {}, false, 0, 0, {}, {}};
        if (const auto why = whySkipped(record, receiver)) {
            say(m_context.err) << system->shortname() << ": skipped: " << *why << "\n";
            continue;
        }
        m_receivers.push_back(std::move(receiver));
    }
    if (m_receivers.empty()) {
        say(m_context.err) << "no system of " << settings.string()
                           << " can take dumps (a located shelfwarden-audit tool and a writable ROM folder); nothing was changed\n";
        return false;
    }
    return true;
}

// Used for the downloads and for the ROM folder alike, so that a dump is recognised by the same
// header and byte order settings on both sides; otherwise a game already had could look new.
MatchOptions Add::matchingFor(const Receiver& receiver) const {
    MatchOptions matching;
    matching.headers = headersOf(receiver.system);
    matching.n64ByteOrder = hasByteOrders(receiver.system);
    matching.ownFolders = {receiver.names.renamed, receiver.names.checked};
    matching.stop = m_context.stop;
    return matching;
}

// Reads the ROM folder and replaces receiver.collection outright, including anything countPlaced
// marked in it. It runs once before the planning, and again after the steps when a CSV report
// needs the new places.
void Add::auditCollection(Receiver& receiver) const {
    ScanRules rules;
    // A game counts as had wherever the ROM folder holds it.
    rules.recursive = true;
    rules.ownFolders = {receiver.names.renamed, receiver.names.checked};
    // The tool's own lists and the category file lie in the ROM folder too and are not dumps.
    rules.skipNames = {receiver.names.have, receiver.names.miss, receiver.names.log, receiver.names.scan,
                       receiver.names.dupes, receiver.names.groupinfo, std::string(kCategoryFileName)};
    rules.ownFile = isOwnOutputFile;
    const CollectionListing listing = listCollection(receiver.romdir, rules);
    MatchOptions matching = matchingFor(receiver);
    // Declared outside the block because `matching` holds a pointer to it that must last until
    // matchCollection returns.
    std::optional<HashCache> cache;
    if (!m_context.cacheFile.empty()) {
        cache.emplace(m_context.cacheFile, m_context.err, m_context.cacheRecentWindow);
        cache->load(receiver.romdir);
        matching.cache = &*cache;
    }
    receiver.collection = matchCollection(*receiver.dat, listing.files, matching);
    if (cache) cache->flush(true);
}

// Serves both the expected log of a dry run and the log of a real one. It counts log entries: with
// 3 moved entries, 1 that stayedInPlace accepts and a plan that found 5 already had, the result is
// 3 added, 5 had, 1 refused.
Counts Add::counts(const Receiver& receiver, const std::vector<LogEntry>& outcomes) const {
    Counts c;
    c.had = receiver.plan.alreadyHad;
    for (const LogEntry& e : outcomes) {
        if (e.kind == LogEntry::Kind::moved) ++c.added;
        else if (stayedInPlace(e)) ++c.refused;
    }
    return c;
}

// Runs on a worker thread and changes its own receiver; what the systems share, the messages and
// the step counts, goes through m_output. The hooks capture locals by reference and so are good
// only until executePlan returns.
void Add::execute(Receiver& receiver) {
    receiver.journal = std::make_unique<MoveJournal>(receiver.romdir / receiver.names.log);
    // Sized before the first step because the `done` hook stores by step index. A step that was
    // not reached keeps an empty entry, which countPlaced reads as not brought in. A receiver that
    // is not executed has no outcomes at all, hence the loops elsewhere run over outcomes and not
    // over steps.
    receiver.outcomes.assign(receiver.plan.plan.steps.size(), std::nullopt);
    ExecutionHooks hooks;
    hooks.changed = [&](const LogEntry& entry) { journal(receiver, entry); };
    hooks.note = [&](const std::string& text) { note(receiver, text); };
    hooks.nameNote = [&](const std::string& text) {
        const std::lock_guard lock(m_output);
        say(m_context.err) << "note: " << text << "\n";
    };
    hooks.stepFailed = [&] { receiver.stepFailed = true; };
    hooks.stop = [this] { return stopRequested(); };
    hooks.progress = [&](std::size_t done, std::size_t) {
        // The systems' steps as one count, as they go on side by side.
        const std::lock_guard lock(m_output);
        // `done` is this system's running count, so only the growth is added to the shared one: if
        // it had reported 3 and now reports 5, the sum grows by 2.
        m_stepsDone += done - receiver.stepsDone;
        receiver.stepsDone = done;
        tell(ToolPhase::applying, m_stepsDone, m_stepsTotal);
    };
    hooks.done = [&](std::size_t step, const std::optional<LogEntry>& entry) { receiver.outcomes[step] = entry; };
    receiver.log = executePlan(receiver.plan.plan, m_disk, hooks);
    for (const LogEntry& e : receiver.log) receiver.stepFailed = receiver.stepFailed || e.kind == LogEntry::Kind::failed;
}

// There is no journal for a system that had no steps, yet settleDownloads may still log a removal
// for it; that entry then reaches the Log through receiver.log alone. A failed append is told and
// the run goes on, as report() writes the Log anew from memory.
void Add::journal(Receiver& receiver, const LogEntry& entry) const {
    if (receiver.journal && !receiver.journal->append(moveLine(entry, false))) {
        const std::lock_guard lock(m_output);
        say(m_context.err) << receiver.journal->error() << "\n";
    }
}

// The text is shown at once and also kept, for report() to put after the entries of the Log.
void Add::note(Receiver& receiver, const std::string& text) const {
    const std::lock_guard lock(m_output);
    say(m_context.err) << receiver.system.shortname() << ": " << text << "\n";
    receiver.notes.push_back(text);
}

// A step may read several files, its `sources` besides `from`, and each one found among the
// downloads is marked. Locations that are not downloads are not in the index and are passed by.
std::vector<bool> Add::broughtNow() const {
    std::map<Location, std::size_t> index;
    for (std::size_t i = 0; i < m_files.size(); ++i) index.emplace(m_files[i].location(), i);
    std::vector<bool> brought(m_files.size(), false);
    for (const Receiver& receiver : m_receivers)
        for (std::size_t s = 0; s < receiver.outcomes.size(); ++s) {
            if (!receiver.outcomes[s] || receiver.outcomes[s]->kind != LogEntry::Kind::moved) continue;
            const Step& step = receiver.plan.plan.steps[s];
            std::vector<Location> read = step.sources;
            read.push_back(step.from);
            for (const Location& from : read)
                if (const auto it = index.find(from); it != index.end()) brought[it->second] = true;
        }
    return brought;
}

// Looks at the dumps of the file position by position, the k-th dump being the same piece for each
// system. Each piece must be known to some DAT, and every system that knows it must have the game.
// For a zip of three members where two are known and had and the third is known to none, the
// answer is that it also holds files no DAT knows.
std::optional<std::string> Add::whyStays(std::size_t file) const {
    std::size_t members = 0;
    for (const Receiver& r : m_receivers) members = std::max(members, r.incoming.files[file].dumps.size());
    for (const Receiver& r : m_receivers)
        if (!r.incoming.files[file].problem.empty()) return std::string("it cannot be read");
    for (std::size_t k = 0; k < members; ++k) {
        bool known = false;
        for (const Receiver& r : m_receivers) {
            const auto& dumps = r.incoming.files[file].dumps;
            if (k >= dumps.size()) continue;
            const Dump& dump = r.incoming.dumps[dumps[k]];
            if (dump.candidates.empty()) continue;
            known = true;
            // A dump that was not settled on one ROM is judged by its first candidate.
            const std::uint32_t rom = dump.rom ? *dump.rom : dump.candidates.front();
            const std::uint32_t game = r.dat->roms()[rom].game;
            // Reads the marks countPlaced has set; before that call, a game brought in by this run
            // would still look absent and its download would stay.
            if (!r.collection.have[game])
                return std::string(r.system.shortname()) + " has not got " + r.dat->games()[game].name + " yet";
        }
        if (!known) return std::string("it also holds files no DAT knows");
    }
    return std::nullopt;
}

// Updates the audit from the step outcomes without reading the ROM folder again. A game with three
// steps of which two moved and one failed or was not reached is both placed and missed, and is not
// counted.
void Add::countPlaced(Receiver& receiver) const {
    // A game is in once every step that brings it is done: its files were read back as they were written.
    std::vector<bool> placed(receiver.dat->games().size(), false), missed(receiver.dat->games().size(), false);
    for (std::size_t s = 0; s < receiver.outcomes.size(); ++s) {
        const std::uint32_t game = receiver.plan.gameOfStep[s];
        if (receiver.outcomes[s] && receiver.outcomes[s]->kind == LogEntry::Kind::moved) placed[game] = true;
        else missed[game] = true;
    }
    Audit& audit = receiver.collection;
    for (std::uint32_t g = 0; g < placed.size(); ++g) {
        if (!placed[g] || missed[g]) continue;
        // Alternatives share one title. Once one of them is in, all are marked as had, but
        // gamesHad grows by one; the test of the title keeps a second alternative from being
        // counted again.
        const std::uint32_t title = receiver.dat->titleOf(g);
        if (audit.have[title]) continue;
        for (std::uint32_t entry : receiver.dat->alternatives(title)) audit.have[entry] = true;
        audit.complete[g] = true;
        ++audit.gamesHad;
    }
}

// Removes originals under --move, and must run after countPlaced and once all steps are done. For
// each download the order is: whyStays agrees, loose copies compare equal, the ROM folders are
// synced, and only then is the original removed. A failure before the removal leaves the download
// in place with a note.
void Add::settleDownloads(const std::set<fs::path>& earlier) {
    const std::vector<bool> brought = broughtNow();
    bool synced = false;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        const CollectionFile& file = m_files[i];
        // A link is left alone, as the file it names may lie elsewhere. A file recorded by an
        // earlier move qualifies without a step in this run, since its game may already be in the
        // collection and so needs none.
        if (file.link || (!brought[i] && !earlier.contains(file.path()))) continue;
        Location source = file.location();
        source.shownWhole = true;
        // The systems it went to, whose Logs tell what became of it.
        std::vector<Receiver*> fed;
        for (Receiver& r : m_receivers) {
            const auto& dumps = r.incoming.files[i].dumps;
            if (std::any_of(dumps.begin(), dumps.end(), [&](std::uint32_t d) { return !r.incoming.dumps[d].candidates.empty(); }))
                fed.push_back(&r);
        }
        if (const auto why = whyStays(i)) {
            for (Receiver* r : fed) note(*r, source.shown() + ": stays where it is: " + *why);
            continue;
        }
        // A copy of a loose file is read back before its original goes.
        bool same = true;
        for (Receiver* r : fed)
            for (std::size_t s = 0; s < r->outcomes.size() && same; ++s) {
                const Step& step = r->plan.plan.steps[s];
                // Only a `bring` step that moved and took this very file is compared here; steps
                // with other actions, or from other files, are passed over.
                if (step.action != Step::Action::bring || step.from != source || !r->outcomes[s] ||
                    r->outcomes[s]->kind != LogEntry::Kind::moved)
                    continue;
                if (const Status checked = m_disk.compare(step.from, step.to); !checked) {
                    note(*r, source.shown() + ": stays where it is: " + checked.error().message);
                    same = false;
                }
            }
        if (!same) continue;
        // The copies must have reached the disk before the first original goes, or a power cut
        // could lose both. Once is enough, as no copying follows. If any ROM folder cannot be
        // synced the method returns, and at that point nothing has been removed yet.
        if (!synced) {
            for (Receiver& r : m_receivers)
                if (const Status done = m_disk.sync(Location{r.romdir, {}}); !done) {
                    note(r, "the downloads stay where they are: " + done.error().message);
                    return;
                }
            synced = true;
        }
        if (const Status removed = m_disk.remove(source); !removed) {
            for (Receiver* r : fed) note(*r, source.shown() + ": brought in, but it cannot be removed: " + removed.error().message);
            continue;
        }
        // Journalled at once and also added to the log in memory, because report() replaces the
        // Log with what that memory holds.
        const LogEntry entry{LogEntry::Kind::removed, source.shown(), {}, {}};
        for (Receiver* r : fed) {
            journal(*r, entry);
            r->log.push_back(entry);
        }
    }
}

// Writes the lists from the audit as countPlaced left it, so the games just brought in count as
// had. The Log written here takes the place of the lines the journal appended to the same path.
// Each file is tried even if one before it failed.
void Add::report(Receiver& receiver) {
    const std::vector<std::pair<std::string, std::string>> reports{
        {receiver.names.have, haveText(*receiver.dat, receiver.collection, receiver.system.listname)},
        {receiver.names.miss, missText(*receiver.dat, receiver.collection, receiver.system.listname)},
        {receiver.names.log, logText(receiver.log, ChangeLog::changedOnly, false) + notesText(receiver.notes)}};
    for (const auto& [name, text] : reports)
        if (const Status written = writeFileAtomic(receiver.romdir / name, text); !written) {
            say(m_context.err) << written.error().message << "\n";
            receiver.stepFailed = true;
        }
    receiver.journal.reset();
}

// A file is known as soon as one system can read it and finds a candidate for any of its dumps, so
// a zip with one known member out of three is not listed, although whyStays would keep it from
// being removed. A file that no system can read is listed.
std::vector<fs::path> Add::unknownFiles() const {
    std::vector<fs::path> unknown;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        const bool known = std::any_of(m_receivers.begin(), m_receivers.end(), [&](const Receiver& r) {
            const AuditedFile& file = r.incoming.files[i];
            return file.problem.empty() && std::any_of(file.dumps.begin(), file.dumps.end(), [&](std::uint32_t d) {
                       return !r.incoming.dumps[d].candidates.empty();
                   });
        });
        if (!known) unknown.push_back(m_files[i].path());
    }
    return unknown;
}

// Needs at least one folder. The list is written even when it is empty, so that an older one does
// not linger. A failure is told but does not alter the exit status.
void Add::writeUnknown(const std::vector<fs::path>& unknown) {
    std::string text;
    for (const fs::path& file : unknown) text += reportLine(file.string()) + std::string(kLineEnd);
    fs::path dir = m_folders.front();
    if ((m_context.readOnly && m_context.readOnly(dir)) || (m_context.writable && !m_context.writable(dir))) dir = m_options.shelf;
    if (const Status written = writeFileAtomic(dir / kUnknownList, text); !written) say(m_context.err) << written.error().message << "\n";
}

std::set<fs::path> Add::readMovingRecord() const {
    std::set<fs::path> paths;
    std::error_code ec;
    // No record, or one above 64 MiB, counts as nothing recorded. When the size cannot be read,
    // file_size gives the largest value and the same branch is taken.
    if (!fs::is_regular_file(movingRecord(), ec) || fs::file_size(movingRecord(), ec) > (std::uintmax_t{64} << 20)) return paths;
    std::ifstream in(movingRecord(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t start = 0; start < text.size();) {
        // Each path ends with a NUL, which a path cannot contain, whereas it may contain a line
        // break. A last piece without its NUL is taken as cut off and dropped: "/a\0/b\0/c" gives
        // "/a" and "/b".
        const std::size_t end = text.find('\0', start);
        if (end == std::string::npos) break;
        if (end > start) paths.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

// `all` must have one entry per receiver, in the same order. A system with nothing added or
// refused gets no line of its own, but its games already had are still part of the total.
void Add::summary(const std::vector<Counts>& all, std::size_t unknown) const {
    Counts total;
    for (std::size_t i = 0; i < m_receivers.size(); ++i) {
        const Counts& c = all[i];
        total.added += c.added;
        total.had += c.had;
        total.refused += c.refused;
        if (c.added + c.refused == 0) continue;
        m_context.out << m_receivers[i].system.shortname() << ": " << c.added << " added, " << c.had << " already had, " << c.refused
                      << " refused\n";
    }
    m_context.out << "Total: " << total.added << " added, " << total.had << " already had, " << total.refused << " refused; "
                  << unknown << " files no DAT knows (" << kUnknownList << ")\n";
}

bool Add::writeCsv() const {
    std::vector<CsvSystem> systems;
    for (const Receiver& receiver : m_receivers)
        systems.push_back(CsvSystem{std::string(receiver.system.shortname()), &*receiver.dat, &receiver.collection,
                                    dumpPlaces(receiver.collection), nullptr});
    const fs::path file = fs::absolute(m_options.reportCsv);
    // Asked again although run() asked at the start, since the file may have changed in the
    // meantime.
    Status written = csvReportAllowed(file);
    if (written) written = writeFileAtomic(file, csvReportText(systems));
    if (!written) say(m_context.err) << written.error().message << "\n";
    return written.ok();
}

int Add::run() {
    if (!findFolders() || !findReceivers()) return 1;
    // Checked before the long reading, so that a refused report path ends the run while nothing
    // has been changed.
    if (!m_options.reportCsv.empty())
        if (const Status allowed = csvReportAllowed(fs::absolute(m_options.reportCsv)); !allowed) {
            say(m_context.err) << allowed.error().message << "; nothing was changed\n";
            return 1;
        }

    // The downloads: every file below each folder, links to files read as the files they name.
    ScanRules incoming;
    incoming.recursive = true;
    incoming.incoming = true;
    incoming.skipNames = {std::string(kUnknownList)};
    incoming.ownFile = isOwnOutputFile;
    for (const fs::path& folder : m_folders) {
        CollectionListing listing = listCollection(folder, incoming);
        // A problem in the listing is told and the run continues with the files that were listed.
        for (const std::string& problem : listing.problems) say(m_context.err) << problem << "\n";
        for (CollectionFile& file : listing.files) m_files.push_back(std::move(file));
    }
    // The downloads are read once, whatever the number of systems: each file's digest serves every DAT.
    const std::uint64_t total = m_files.size();
    tell(ToolPhase::reading, 0, total);
    std::vector<MatchTarget> targets;
    // The targets follow the order of m_receivers, which is what lets audits[i] be handed to
    // receiver i below.
    for (const Receiver& receiver : m_receivers) targets.push_back(MatchTarget{&*receiver.dat, matchingFor(receiver)});
    std::vector<Audit> audits =
        matchCollections(targets, m_files, [&](std::size_t files, std::uint64_t) { tell(ToolPhase::reading, files, total); });
    for (std::size_t i = 0; i < m_receivers.size() && !stopRequested(); ++i) {
        Receiver& receiver = m_receivers[i];
        receiver.incoming = std::move(audits[i]);
        auditCollection(receiver);
        for (const std::string& note : receiver.incoming.notes) say(m_context.err) << receiver.system.shortname() << ": " << note << "\n";
    }
    // After a stop some receivers may have no audit of the downloads, and the steps below index
    // into it by file; leaving here keeps them from running on missing data.
    if (stopRequested()) {
        say(m_context.err) << "stopped on request before anything was changed; no report was written\n";
        return kStoppedOnRequest;
    }

    tell(ToolPhase::planning, 0, 1);
    ToolRequest rename;
    rename.verb = ToolVerb::rename;
    for (Receiver& receiver : m_receivers) {
        // The rules point at these two locals, so they serve just for the makeAddPlan call of this
        // pass.
        const Naming renamed(rename, receiver.names.renamed, nullptr), checked(rename, receiver.names.checked, nullptr);
        AddRules rules;
        rules.root = receiver.romdir;
        rules.renamed = &renamed;
        rules.checked = &checked;
        rules.zipAll = m_options.zipAll;
        rules.link = m_options.linkIn;
        receiver.plan = makeAddPlan(*receiver.dat, receiver.incoming, receiver.collection, m_disk, rules);
    }
    tell(ToolPhase::planning, 1, 1);
    const std::vector<fs::path> unknown = unknownFiles();
    std::vector<Counts> all;
    if (m_options.dryRun) {
        for (const Receiver& receiver : m_receivers) {
            const std::vector<LogEntry> expected = receiver.plan.plan.expectedLog();
            // Stored before the `continue`, so that a system with no steps still has its entry and
            // summary() stays in line with m_receivers.
            all.push_back(counts(receiver, expected));
            if (expected.empty()) continue;
            m_context.out << "[" << receiver.system.shortname() << "]\n";
            for (const std::string& line : logLines(expected, ChangeLog::changedOnly, false)) m_context.out << line << "\n";
        }
        summary(all, unknown.size());
        // The report of a dry run is of the ROM folders as they are.
        if (!m_options.reportCsv.empty() && !writeCsv()) return 1;
        m_context.out << "dry run: nothing was changed\n";
        return 0;
    }
    // A move is recorded before anything is copied, so that a run cut short is finished by the next.
    std::set<fs::path> earlier;
    if (m_options.moveIn) {
        earlier = readMovingRecord();
        // The new record keeps what the earlier one held, so a move cut short twice still
        // remembers the downloads of the first run.
        std::set<fs::path> moving = earlier;
        for (const Receiver& receiver : m_receivers)
            for (const Step& step : receiver.plan.plan.steps) {
                moving.insert(step.from.path());
                for (const Location& from : step.sources) moving.insert(from.path());
            }
        std::string text;
        for (const fs::path& path : moving) text += path.string() + '\0';
        if (const Status written = writeFileAtomic(movingRecord(), text); !written) {
            say(m_context.err) << written.error().message << "; nothing was changed\n";
            return 1;
        }
    }
    // The systems' ROM folders are apart: their plans are carried out side by side, a few at a time.
    bool failed = false, stopped = false;
    // All totals are set before a thread starts: the progress shows the full count from the
    // beginning, and a system that is not started at all still counts as unfinished below.
    for (Receiver& receiver : m_receivers) {
        receiver.stepsTotal = receiver.plan.plan.steps.size();
        m_stepsTotal += receiver.stepsTotal;
    }
    tell(ToolPhase::applying, 0, m_stepsTotal);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic counter hands each index to one thread, so no two threads work on the same
        // receiver.
        for (std::size_t i; (i = next++) < m_receivers.size();)
            if (!m_receivers[i].plan.plan.steps.empty() && !stopRequested()) execute(m_receivers[i]);
    };
    {
        std::vector<std::jthread> threads;
        // This thread works too: with 5 systems the limit is 3, so two threads are started besides
        // it; with a single system none is. The jthreads join at the end of the block, so what
        // follows reads the receivers without a lock.
        const std::size_t side = std::min<std::size_t>(m_receivers.size(), 3);
        for (std::size_t t = 1; t < side; ++t) threads.emplace_back(work);
        work();
    }
    // Judged by the steps left undone, not by the stop flag: a request that arrives after the last
    // step does not make this a stopped run.
    for (const Receiver& receiver : m_receivers) stopped = stopped || receiver.stepsDone < receiver.stepsTotal;
    // Has to come before settleDownloads, which asks whether the games are had, and before the
    // Have and Miss lists are written.
    for (Receiver& receiver : m_receivers) countPlaced(receiver);
    if (m_options.moveIn && !stopped) settleDownloads(earlier);
    for (Receiver& receiver : m_receivers) {
        // Follows settleDownloads because that may add entries to the log. A system without steps
        // gets its reports too if a removal was logged for it.
        all.push_back(counts(receiver, receiver.log));
        if (!receiver.plan.plan.steps.empty() || !receiver.log.empty()) report(receiver);
        failed = failed || receiver.stepFailed;
    }
    // A stopped run leaves the record in place for the next add --move to read.
    if (m_options.moveIn && !stopped) {
        std::error_code ec;
        fs::remove(movingRecord(), ec);
    }
    writeUnknown(unknown);
    summary(all, unknown.size());
    bool csvFailed = false;
    if (!m_options.reportCsv.empty()) {
        // What came in is read again where it now lies, for the report to say where each game is.
        for (Receiver& receiver : m_receivers)
            if (!receiver.plan.plan.steps.empty()) auditCollection(receiver);
        csvFailed = !writeCsv();
    }
    if (failed) say(m_context.err) << "some steps failed and were left as they were; nothing was lost; see each system's Log\n";
    // A stop outranks a failed CSV report, which in turn outranks failed steps; the messages above
    // have told of the others.
    if (stopped) return kStoppedOnRequest;
    if (csvFailed) return kMovedButReportsFailed;
    return failed ? kSomeStepsFailed : 0;
}

}  // namespace

int runAdd(const AuditOptions& options, const AddContext& context) { return Add(options, context).run(); }

}  // namespace sw::audit
