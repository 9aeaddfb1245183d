// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditRun.h"

#include "Messages.h"
#include "PatchRun.h"
#include "apply/Executor.h"
#include "apply/InterruptedMoves.h"
#include "apply/MoveJournal.h"
#include "collection/DiskCollection.h"
#include "digest/HashCache.h"
#include "match/Matcher.h"
#include "model/SafeName.h"
#include "plan/Cleaner.h"
#include "plan/Planner.h"
#include "plan/SetCopier.h"
#include "report/CsvReport.h"
#include "report/FixDat.h"
#include "report/ReportWriter.h"
#include "scan/CollectionScan.h"
#include "scan/ScanProgress.h"
#include "select/Selector.h"

#include "core/AtomicFile.h"
#include "core/Categories.h"
#include "core/DatSystemNames.h"
#include "core/TextUtil.h"
#include "dat/Dat.h"
#include "dat/DatFiles.h"
#include "dat/DatHeader.h"
#include "dat/DatImport.h"

#include <fstream>
#include <map>
#include <set>
#include <optional>

#include <unistd.h>

namespace sw::audit {

using namespace sw::dat;

namespace fs = std::filesystem;

namespace {

bool endsWithIgnoreCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && equalsIgnoreCase(text.substr(text.size() - tail.size()), tail);
}

class Run {
public:
    Run(const AuditOptions& options, const AuditSystem& system, const RunContext& context)
        : m_options(options), m_system(system), m_context(context), m_names(system.shortname()),
          m_disk(options.request.deep ? CopiedData::checked : CopiedData::trusted) {}

    int run();

private:
    void fail(const std::string& message) { said(m_context.err, m_system.exe()) << message << "\n"; }
    bool prepareCategories();
    bool loadDat();
    bool fixdatAllowed(std::string_view consequence);
    std::vector<std::string> skipNames() const;
    /** The list of groups had whose preferred version is not owned (one game, one ROM). */
    std::string betterName() const { return std::string(m_system.shortname()) + "Better.txt"; }
    /** For clean: the folder the files no DAT knows go to, whole; a failure (exit 2) when it lies inside the ROM folder. */
    bool prepareCleanTarget();
    /** For clean: the tool's own files, which stay where they are. */
    bool ownFile(const CollectionFile& file) const { return isOwnFile(file, m_system.shortname()); }
    Plan plan();
    /** copy-set: the list of what it wrote into the device's folder, kept there. */
    fs::path setList() const { return m_setDir / ".shelfwarden-set"; }
    std::set<std::string> readSetList() const;
    bool writeSetList(const std::vector<std::string>& files);
    /** copy-set, once the plan is done: the files of the set no longer chosen go, with folders they leave empty. */
    std::size_t removeStale();
    std::vector<LogEntry> apply(const Plan& plan);
    void showPlan(const Plan& plan) const;
    /** Appends a step that changed the collection to the Log the moment it is made. */
    void journal(const LogEntry& entry);
    void note(const std::string& text);
    bool writeReports(const fs::path& outdir, const std::vector<LogEntry>& log, bool& logWritten);
    /** --report-csv: the file, whole. */
    fs::path csvFile() const { return m_context.workdir / m_options.reportCsv; }
    /** Writes the CSV report, each dump named where the steps carried out (`m_stepDone`) leave it. */
    bool writeCsv(const Plan& plan);
    /** Tells when the one DAT read is another system's (m_datSystem). */
    void noteDatSystem();
    bool stopRequested() const { return m_context.stop && m_context.stop->load(); }
    void tell(ToolPhase phase, std::uint64_t filesDone, std::uint64_t filesTotal, std::uint64_t bytesDone,
              std::uint64_t bytesTotal) const {
        if (m_context.progressChannel) m_context.progressChannel->report(phase, filesDone, filesTotal, bytesDone, bytesTotal);
    }

    const AuditOptions& m_options;
    const AuditSystem& m_system;
    const RunContext& m_context;
    ReportNames m_names;
    bool m_moving = false;
    /** A step failed and was left as it was, with or without a Log entry of its own. */
    bool m_stepFailed = false;
    /** Where each move is recorded as it is made, while files move. */
    MoveJournal* m_journal = nullptr;
    /** The folders the run reads and changes. */
    DiskCollection m_disk;
    /** Moves a killed run left unfinished, finished before this run read the collection. */
    std::vector<LogEntry> m_finished;
    std::optional<Dat> m_dat;
    /** The DAT files read, one catalogue. */
    std::vector<fs::path> m_datFiles;
    /** The system of the DAT read when it was one text: the one its header names (systemOfDat). */
    std::optional<std::string_view> m_datSystem;
    std::optional<CategoryTable> m_categoryTable;
    std::optional<CategoryMatcher> m_categories;
    Audit m_audit;
    /** The games the lists name when they count groups or are filtered. */
    std::optional<ListedGames> m_listed;
    /** copy-set: the device's folder, and what is to be written there. */
    fs::path m_setDir;
    std::optional<SetPlan> m_set;
    /** clean: where the files no DAT knows go. */
    fs::path m_cleanTo;
    /** Remarks for standard error, the Log and the Scan report. */
    std::vector<std::string> m_notes;
    /** Each dump's place before the plan was carried out, and which steps changed the collection. */
    std::vector<DumpPlace> m_places;
    std::vector<bool> m_stepDone;
    /** Steps of the plan carried out, of how many; less when the run was stopped. */
    std::size_t m_stepsDone = 0, m_stepsTotal = 0;
};

void Run::noteDatSystem() {
    if (m_datFiles.size() != 1 || !m_datSystem) return;
    const fs::path& datFile = m_datFiles.front();
    const auto& other = m_datSystem;
    if (!other || equalsIgnoreCase(*other, m_system.shortname())) return;
    const auto system = systemOfShortname(*other);
    m_notes.push_back(reportLine(datFile.filename().string()) + " is a DAT of " + std::string(system->row->displayname) +
                      " (\"" + reportLine(m_dat->name()) + "\"), not of " + std::string(m_system.row->displayname) +
                      "; it is used as it is");
}

// Runs before the collection is listed, so a missing or unreadable category file ends the run with
// every dump still in place.
bool Run::prepareCategories() {
    const auto file = findCategoryFile(m_context.tool, m_context.workdir, m_context.env);
    if (!file) {
        std::string where = m_context.workdir.string();
        if (const auto data = programDataDirectory(m_context.env); !data.empty()) where += ", " + data.string();
        fail("dirs: no Daviinfo.cfg in " + where + " or beside the tool; nothing was changed");
        return false;
    }
    auto table = readcategories(*file, sectionname(m_system.shortname()), m_system.exe());
    if (!table) {
        fail(file->string() + ": " + table.error().message + "; nothing was changed");
        return false;
    }
    // The table goes into the member first and the matcher is built from the member, not from the
    // local result that ends with this function.
    m_categoryTable = std::move(*table);
    m_categories.emplace(*m_categoryTable);
    return true;
}

std::vector<std::string> Run::skipNames() const {
    std::vector<std::string> names{m_names.have,      m_names.miss,   m_names.log,
                                   m_names.scan,      m_names.dupes,  m_names.groupinfo,
                                   betterName(),      "Davi_ZIP.txt", std::string(kCategoryFileName)};
    std::error_code ec;
    for (const fs::path& datFile : m_datFiles)
        if (fs::equivalent(fs::absolute(datFile, ec).parent_path(), m_context.workdir, ec)) names.push_back(datFile.filename().string());
    // The fixdat is the tool's own output, never a dump.
    if (!m_options.fixdat.empty()) {
        const fs::path fixdat = m_context.workdir / m_options.fixdat;
        if (fs::equivalent(fixdat.parent_path(), m_context.workdir, ec)) names.push_back(fixdat.filename().string());
    }
    if (fs::equivalent(m_context.tool.startedDir, m_context.workdir, ec)) names.push_back(m_context.tool.programName);
    return names;
}

// If the journal cannot take the line, the step goes to standard error, so that a change already
// made still leaves a trace.
void Run::journal(const LogEntry& entry) {
    if (m_journal && !m_journal->append(moveLine(entry, m_options.request.reverse))) {
        std::string line = moveLine(entry, false);
        // moveLine() ends with the Log's line end, which is cut here because the message adds its
        // own newline.
        line.resize(line.size() - kLineEnd.size());
        said(m_context.err, m_system.exe()) << m_journal->error() << "; " << (entry.kind == LogEntry::Kind::moved ? "moved " : "done: ")
                                            << line << "\n";
    }
}

// Prints at once and keeps the text for the reports, so it has to be called before writeReports()
// builds them. Remarks put straight into m_notes earlier are printed together in run() after
// matching.
void Run::note(const std::string& text) {
    said(m_context.err, m_system.exe()) << text << "\n";
    m_notes.push_back(text);
}

bool Run::prepareCleanTarget() {
    fs::path to = m_options.cleanTo.is_absolute() ? m_options.cleanTo : m_context.workdir / m_options.cleanTo;
    to = to.lexically_normal();
    if (!to.has_filename()) to = to.parent_path();
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(to, ec), home = fs::weakly_canonical(m_context.workdir, ec);
    const fs::path inside = real.lexically_relative(home);
    if (!inside.empty() && *inside.begin() != "..") {
        fail(to.string() + " lies inside " + m_context.workdir.string() +
             ": clean moves files out of the ROM folder, into a folder of its own; nothing was changed");
        return false;
    }
    m_cleanTo = std::move(to);
    return true;
}

}  // namespace

bool isOwnFile(const CollectionFile& file, std::string_view system) {
    const std::string name = file.rel.filename().string();
    const std::string first = file.rel.begin()->string();
    const std::string shortname(system);
    if (!file.rel.has_parent_path()) {
        // The reports and CSV reports of this tool ("NESHave.txt", "NESMiss.csv").
        const bool report = name.size() > shortname.size() && equalsIgnoreCase(name.substr(0, shortname.size()), shortname) &&
                            (endsWithIgnoreCase(name, ".txt") || endsWithIgnoreCase(name, ".csv"));
        if (report) return true;
    } else if (equalsIgnoreCase(first, shortname + "Patched")) {
        return true;
    }
    // DATs and fixdats, wherever they lie: their header reads as a DAT's.
    if (endsWithIgnoreCase(name, ".dat") || endsWithIgnoreCase(name, ".xml")) return readDatHeaderFile(file.path()).ok();
    return false;
}

namespace {

std::set<std::string> Run::readSetList() const {
    std::set<std::string> files;
    std::error_code ec;
    if (!fs::is_regular_file(setList(), ec) || fs::file_size(setList(), ec) > (std::uintmax_t{64} << 20)) return files;
    std::ifstream in(setList(), std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) files.insert(line);
    return files;
}

bool Run::writeSetList(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) text += file + "\n";
    if (const Status written = writeFileAtomic(setList(), text); !written) {
        fail(written.error().message);
        return false;
    }
    return true;
}

std::size_t Run::removeStale() {
    std::size_t removed = 0;
    for (const std::string& rel : m_set->stale) {
        const fs::path file = m_setDir / rel;
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(file, ec))) continue;
        if (!fs::remove(file, ec) || ec) {
            note(file.string() + ": no longer in the set, but it cannot be removed: " + ec.message());
            continue;
        }
        ++removed;
        for (fs::path folder = file.parent_path(); folder != m_setDir && folder.string().size() > m_setDir.string().size();
             folder = folder.parent_path())
            if (!fs::is_empty(folder, ec) || !fs::remove(folder, ec)) break;
    }
    return removed;
}

Plan Run::plan() {
    if (m_options.copySet) {
        m_listed = listGames(*m_dat, m_audit, m_options.lists);
        ToolRequest request = m_options.request;
        request.verb = ToolVerb::rename;
        const Naming naming(request, {}, nullptr);
        SetRules rules;
        rules.to = m_setDir;
        rules.naming = &naming;
        rules.form = m_options.zipAll ? SetForm::zipped : m_options.unzipAll ? SetForm::loose : SetForm::asHeld;
        rules.link = m_options.linkIn;
        rules.fatNames = takesWindowsNamesOnly(m_setDir);
        rules.written = readSetList();
        m_set = makeSetPlan(*m_dat, m_audit, *m_listed, m_disk, rules);
        return m_set->plan;
    }
    if (m_options.clean) {
        CleanRules rules;
        rules.to = m_cleanTo;
        rules.ownFile = [this](const CollectionFile& file) { return ownFile(file); };
        return makeCleanPlan(m_audit, m_disk, rules);
    }
    const fs::path folder = handlesHacks(m_options.request.verb) ? m_names.checked : m_names.renamed;
    const Naming naming(m_options.request, folder, m_categories ? &*m_categories : nullptr, windowsNamesOnly(m_context.workdir / folder));
    SelectRules choosing;
    choosing.hacksOnly = handlesHacks(m_options.request.verb);
    choosing.hacksApart = separatesHacks(m_system);
    const Selection selection = selectGames(*m_dat, m_audit, choosing);
    PlanRules rules;
    rules.request = &m_options.request;
    rules.naming = &naming;
    rules.root = m_context.workdir;
    rules.torrentzip = m_options.torrentzip;
    return makePlan(*m_dat, m_audit, selection, m_disk, rules);
}

std::vector<LogEntry> Run::apply(const Plan& plan) {
    ExecutionHooks hooks;
    hooks.changed = [this](const LogEntry& entry) { journal(entry); };
    hooks.note = [this](const std::string& text) { note(text); };
    hooks.stepFailed = [this] { m_stepFailed = true; };
    // The reports name a moved file where it now is.
    std::map<Location, AuditedFile*> byPath;
    for (AuditedFile& file : m_audit.files) byPath.emplace(file.file.location(), &file);
    hooks.moved = [&byPath](const Location& from, const Location& to) {
        if (const auto it = byPath.find(from); it != byPath.end()) {
            it->second->file.root = to.root;
            it->second->file.rel = to.rel;
        }
    };
    // A name that differs from the DAT's (mapped for the file system, a hidden name made visible) is told in the Log too.
    hooks.nameNote = [this](const std::string& text) {
        said(m_context.err, m_system.exe()) << "note: " << text << "\n";
        m_notes.push_back(text);
    };
    hooks.stop = [this] { return stopRequested(); };
    m_stepDone.assign(plan.steps.size(), false);
    hooks.done = [this](std::size_t step, const std::optional<LogEntry>& entry) {
        if (step < m_stepDone.size()) m_stepDone[step] = entry && changesCollection(*entry);
    };
    hooks.progress = [this](std::size_t done, std::size_t total) {
        m_stepsDone = done;
        m_stepsTotal = total;
        tell(ToolPhase::applying, done, total, 0, 0);
    };
    return executePlan(plan, m_disk, hooks);
}

// Remarks go to standard error and the planned lines to standard output, so the list can be
// redirected by itself.
void Run::showPlan(const Plan& plan) const {
    // The notes and remarks as the run would tell them, then the Log's lines for the steps.
    for (const Step& step : plan.steps) {
        for (const std::string& text : step.notes) said(m_context.err, m_system.exe()) << text << "\n";
        if ((step.action == Step::Action::move || step.action == Step::Action::copy) && !step.nameNote.empty())
            said(m_context.err, m_system.exe()) << "note: " << step.nameNote << "\n";
    }
    // Uses changedOnly whatever the request says, so the preview does not depend on the "changes"
    // option.
    for (const std::string& line : logLines(plan.expectedLog(), ChangeLog::changedOnly, m_options.request.reverse))
        m_context.out << line << "\n";
}

bool Run::writeReports(const fs::path& outdir, const std::vector<LogEntry>& log, bool& logWritten) {
    std::vector<std::pair<std::string, std::string>> reports;
    if (m_options.lists.active()) {
        // Counted by groups or filtered: the first lines end with the choice, which readers of the lists pass over.
        m_listed = listGames(*m_dat, m_audit, m_options.lists);
        reports.emplace_back(m_names.have, haveText(*m_dat, *m_listed, m_system.listname));
        reports.emplace_back(m_names.miss, missText(*m_dat, *m_listed, m_system.listname));
        if (m_options.lists.oneGame) reports.emplace_back(betterName(), betterText(*m_dat, *m_listed));
    } else {
        reports.emplace_back(m_names.have, haveText(*m_dat, m_audit, m_system.listname));
        reports.emplace_back(m_names.miss, missText(*m_dat, m_audit, m_system.listname));
    }
    const bool stayed = std::any_of(log.begin(), log.end(), stayedInPlace) || m_stepFailed;
    // A stopped run always leaves its Log: it is the only account of what was done.
    if (m_moving && (m_options.request.changes != ChangeLog::none || m_options.clean || m_options.copySet || stayed ||
                     m_stepsDone < m_stepsTotal))
        reports.emplace_back(m_names.log,
                             logText(log, m_options.clean || m_options.copySet ? ChangeLog::changedOnly : m_options.request.changes,
                                     m_options.request.reverse) +
                                 notesText(m_notes));
    if (scansFiles(m_options.request.verb))
        reports.emplace_back(m_names.scan, scanText(*m_dat, m_audit, m_options.request.verb == ToolVerb::scannew,
                                                    m_options.request.deep) +
                                               notesText(m_notes));
    if (std::string dupes = dupesText(*m_dat, m_audit); !dupes.empty()) reports.emplace_back(m_names.dupes, std::move(dupes));
    if (std::string groups = groupinfoText(*m_dat, m_audit); !groups.empty())
        reports.emplace_back(m_names.groupinfo, std::move(groups));
    bool ok = true;
    for (const auto& [name, text] : reports) {
        const Status written = writeFileAtomic(outdir / name, text);
        if (!written) {
            fail(written.error().message);
            ok = false;
        } else if (name == m_names.log) {
            logWritten = true;
        }
    }
    return ok;
}

bool Run::writeCsv(const Plan& plan) {
    std::vector<DumpPlace> places = m_places.empty() ? dumpPlaces(m_audit) : m_places;
    // A set is copied out of the collection: its steps leave every dump where it was.
    if (!m_options.copySet) placeAfterPlan(places, plan, m_stepDone);
    std::optional<ListedGames> listed;
    if (m_options.lists.oneGame) listed = m_listed ? *m_listed : listGames(*m_dat, m_audit, m_options.lists);
    const CsvSystem system{std::string(m_system.shortname()), &*m_dat, &m_audit, std::move(places), listed ? &*listed : nullptr};
    Status written = csvReportAllowed(csvFile());
    if (written) written = writeFileAtomic(csvFile(), csvReportText({system}));
    if (!written) fail(written.error().message);
    return written.ok();
}

bool Run::loadDat() {
    std::vector<DatText> texts;
    if (!m_options.dat.empty()) {
        m_datFiles = {m_options.dat};
        auto read = readDatTexts(m_options.dat);
        if (!read) {
            fail(read.error().message + "\nNo report was written.");
            return false;
        }
        texts = std::move(*read);
        if (texts.size() > 1) {
            // A pack of several systems' DATs: those of this system, read as one.
            std::vector<DatText> ours;
            std::string names;
            for (DatText& text : texts) {
                const std::string name = readDatHeader(text.text).value_or(DatHeader{}).name;
                names += "\n  " + text.name + (name.empty() ? "" : " (\"" + name + "\")");
                const auto system = systemOfDat(text.text);
                if (system && equalsIgnoreCase(*system, m_system.shortname())) ours.push_back(std::move(text));
            }
            if (ours.empty()) {
                fail(m_options.dat.string() + " holds " + std::to_string(texts.size()) + " DATs, none of " +
                     std::string(m_system.row->displayname) + ":" + names + "\nNo report was written.");
                return false;
            }
            texts = std::move(ours);
        }
    } else {
        auto found = findDats(m_system.shortname(), datDirectories(m_context.tool, m_context.env), importDirectory(m_context.env));
        if (!found) {
            fail(found.error().message);
            return false;
        }
        m_datFiles = *found;
        for (const fs::path& file : m_datFiles) {
            auto read = readDatTexts(file);
            if (!read) {
                fail(read.error().message + "\nNo report was written.");
                return false;
            }
            for (DatText& text : *read) texts.push_back(std::move(text));
        }
    }
    if (texts.size() == 1) m_datSystem = systemOfDat(texts.front().text);
    auto dat = Dat::parseAll(std::move(texts));
    if (!dat) {
        fail(dat.error().message + "\nNo report was written.");
        return false;
    }
    m_dat = std::move(*dat);
    noteDatSystem();
    return true;
}

// Returns true when nothing exists at the path or when the file there is recognised as the tool's
// own. The consequence ends the message, because run() calls this both before anything has changed
// and after files may have moved.
bool Run::fixdatAllowed(std::string_view consequence) {
    // A fixdat replaces only a fixdat this tool wrote: never a DAT, a ROM or anything else.
    const fs::path fixdat = m_context.workdir / m_options.fixdat;
    std::error_code ec;
    // Looks at a symbolic link itself, not at its target. A link therefore counts as existing even
    // when it points nowhere, and since it is not a regular file its target is not read.
    const fs::file_status status = fs::symlink_status(fixdat, ec);
    if (!fs::exists(status)) return true;
    std::string text;
    // Files of 64 MiB (67108864 bytes) or more are not read. If the size cannot be had,
    // file_size() gives the largest possible number, which fails this test as well.
    if (fs::is_regular_file(status) && fs::file_size(fixdat, ec) < (std::uintmax_t{64} << 20)) {
        if (auto read = readDatTexts(fixdat); read && read->size() == 1 && read->front().shownAs == fixdat)
            text = std::move(read->front().text);
    }
    if (isOwnFixdat(text)) return true;
    fail(fixdat.string() + " exists and is not a fixdat this tool wrote; it was left as it is (name a new file for --fixdat). " +
         std::string(consequence));
    return false;
}

int Run::run() {
    if (!loadDat()) return 1;
    if (!m_options.fixdat.empty() && !fixdatAllowed("Nothing was changed and no report was written.")) return 1;
    if (!m_options.reportCsv.empty())
        if (const Status allowed = csvReportAllowed(csvFile()); !allowed) {
            fail(allowed.error().message + "; nothing was changed and no report was written");
            return 1;
        }

    if (m_options.clean && !prepareCleanTarget()) return 2;
    if (m_options.copySet) {
        m_setDir = (m_options.setDir.is_absolute() ? m_options.setDir : m_context.workdir / m_options.setDir).lexically_normal();
        if (!m_setDir.has_filename()) m_setDir = m_setDir.parent_path();
        std::error_code ec;
        const fs::path inside = fs::weakly_canonical(m_setDir, ec).lexically_relative(fs::weakly_canonical(m_context.workdir, ec));
        if (!inside.empty() && *inside.begin() != "..") {
            fail(m_setDir.string() + " lies inside " + m_context.workdir.string() + ": a set goes into a folder of its own; nothing was changed");
            return 2;
        }
    }
    m_moving = movesFiles(m_options.request.verb) || m_options.clean || m_options.copySet;
    fs::path outdir = m_context.workdir;
    if (m_context.readOnly && m_context.readOnly(m_context.workdir)) {
        if (m_context.env.home.empty()) {
            fail(m_context.workdir.string() + " is read-only and HOME is not set: there is nowhere to write the reports");
            return 1;
        }
        outdir = m_context.env.home;
        if (m_moving) said(m_context.err, m_system.exe()) << m_context.workdir.string() << " is on a read-only medium: files are listed, not moved\n";
        m_moving = false;
    } else if (!m_options.dryRun && m_context.writable && !m_context.writable(m_context.workdir)) {
        fail("cannot write in " + m_context.workdir.string() + ": permission denied; nothing was changed and no report was written");
        return 1;
    }
    if (m_moving && m_options.request.dirs && !prepareCategories()) return 1;

    ScanRules rules;
    // A clean looks at the whole folder, as files anywhere in it may be unknown.
    rules.recursive = m_options.request.recursive || m_options.clean;
    rules.ownFolders = {m_names.renamed, m_names.checked};
    rules.skipNames = skipNames();
    rules.ownFile = isOwnOutputFile;
    CollectionListing listing = listCollection(m_context.workdir, rules);
    if (m_options.clean && m_moving && !m_options.dryRun) {
        // A clean's moves to another file system leave their records beside the targets, in its folder.
        std::error_code ec;
        if (fs::is_directory(m_cleanTo, ec)) {
            ScanRules everything;
            everything.recursive = true;
            const CollectionListing out = listCollection(m_cleanTo, everything);
            listing.unfinishedMoves.insert(listing.unfinishedMoves.end(), out.unfinishedMoves.begin(), out.unfinishedMoves.end());
        }
    }
    if (m_moving && !m_options.dryRun && !listing.unfinishedMoves.empty()) {
        // A killed run's moves to another file system are finished first, and the folder read again.
        FinishedMoves finished = finishInterruptedMoves(m_disk, listing.unfinishedMoves, m_context.workdir);
        for (std::string& text : finished.notes) m_notes.push_back(std::move(text));
        m_finished = std::move(finished.log);
        listing = listCollection(m_context.workdir, rules);
    }
    for (const std::string& problem : listing.problems) said(m_context.err, m_system.exe()) << problem << "\n";

    MatchOptions matching;
    matching.headers = headersOf(m_system);
    matching.n64ByteOrder = hasByteOrders(m_system);
    matching.deep = m_options.request.deep && scansFiles(m_options.request.verb);
    matching.separator = renamesFiles(m_options.request.verb) ? m_options.request.separator : std::string();
    matching.ownFolders = rules.ownFolders;
    std::uint64_t totalBytes = 0;
    for (const CollectionFile& file : listing.files) totalBytes += file.size;
    ScanProgress progress(listing.files.size(), totalBytes, m_context.progress);
    MatchProgress report;
    if (progress.enabled() || m_context.progressChannel)
        report = [&](std::size_t files, std::uint64_t bytes) {
            progress.update(files, bytes);
            tell(ToolPhase::reading, files, listing.files.size(), bytes, totalBytes);
        };
    tell(ToolPhase::reading, 0, listing.files.size(), 0, totalBytes);
    matching.stop = m_context.stop;
    std::optional<HashCache> cache;
    if (!m_context.cacheFile.empty()) {
        cache.emplace(m_context.cacheFile, m_context.err, m_context.cacheRecentWindow);
        cache->load(m_context.workdir);
        matching.cache = &*cache;
    }
    matching.rebuildsArchives = m_moving && renamesFiles(m_options.request.verb);
    m_audit = matchCollection(*m_dat, listing.files, matching, report);
    progress.finish();
    if (cache) cache->flush(true);
    for (const AuditedFile& file : m_audit.files)
        if (!file.problem.empty()) said(m_context.err, m_system.exe()) << file.problem << "\n";
    m_notes.insert(m_notes.end(), m_audit.notes.begin(), m_audit.notes.end());
    for (const std::string& note : m_notes) said(m_context.err, m_system.exe()) << note << "\n";
    // A half-read collection would give a false Miss list: the reports stay as they were.
    const auto stoppedBeforeChanges = [this] {
        fail("stopped on request before anything was changed; no report was written");
        return kStoppedOnRequest;
    };
    if (stopRequested()) return stoppedBeforeChanges();

    tell(ToolPhase::planning, 0, 1, 0, 0);
    const Plan planned = m_moving ? plan() : Plan{};
    tell(ToolPhase::planning, 1, 1, 0, 0);
    if (stopRequested()) return stoppedBeforeChanges();
    if (m_options.dryRun) {
        showPlan(planned);
        if (!m_options.reportCsv.empty()) {
            // The report of a dry run names each dump where the plan would put it.
            m_stepDone.clear();
            for (const Step& step : planned.steps) m_stepDone.push_back(step.expected && changesCollection(*step.expected));
            if (!writeCsv(planned)) return 1;
        }
        const std::vector<LogEntry> expected = planned.expectedLog();
        const auto moved = std::count_if(expected.begin(), expected.end(), [](const LogEntry& e) { return e.kind == LogEntry::Kind::moved; });
        m_context.out << "dry run: " << moved << " files would move; nothing was changed\n";
        return 0;
    }
    if (m_options.copySet) {
        // What is to be written is listed first, so a run cut short leaves no file of the set taken for the user's.
        std::error_code ec;
        fs::create_directories(m_setDir, ec);
        if (ec) {
            fail("cannot create " + m_setDir.string() + ": " + ec.message() + "; nothing was changed");
            return 1;
        }
        std::set<std::string> intent = readSetList();
        intent.insert(m_set->files.begin(), m_set->files.end());
        if (!writeSetList(std::vector<std::string>(intent.begin(), intent.end()))) return 1;
        // A file of an earlier copy that is not right any more goes before it is written again.
        for (const Location& old : m_set->rewrite)
            if (const Status removed = m_disk.remove(old); !removed) note(old.shown() + ": cannot be written again: " + removed.error().message);
    }
    std::optional<MoveJournal> journal;
    if (m_moving) {
        journal.emplace(outdir / m_names.log);
        m_journal = &*journal;
    }
    m_places = dumpPlaces(m_audit);
    std::vector<LogEntry> log = std::move(m_finished);
    for (const LogEntry& entry : log) Run::journal(entry);
    if (m_moving) {
        std::vector<LogEntry> applied = apply(planned);
        log.insert(log.end(), applied.begin(), applied.end());
    }
    m_journal = nullptr;
    const bool stopped = m_stepsDone < m_stepsTotal;
    if (stopped)
        note("stopped on request after " + std::to_string(m_stepsDone) + " of " + std::to_string(m_stepsTotal) +
             " steps; the others were not carried out, and the Log lists what was done");
    std::size_t moved = 0, stayed = 0;
    for (const LogEntry& e : log) {
        if (e.kind == LogEntry::Kind::moved) ++moved;
        else if (stayedInPlace(e)) ++stayed;
        if (e.kind == LogEntry::Kind::failed) m_stepFailed = true;
    }
    bool logWritten = false;
    if (!writeReports(outdir, log, logWritten)) {
        if (moved == 0) return 1;
        fail(std::to_string(moved) + " files were moved, but a report could not be written; the moves are in " +
             (journal && journal->error().empty() ? journal->path().string() : std::string("the lines above")));
        return kMovedButReportsFailed;
    }
    // The Log is written in full, or not at all for this run: the journal's lines are not needed.
    if (journal && !logWritten) journal->discard();
    if (!m_options.reportCsv.empty() && !writeCsv(planned)) return moved == 0 ? 1 : kMovedButReportsFailed;
    if (!m_options.fixdat.empty()) {
        const fs::path fixdat = m_context.workdir / m_options.fixdat;
        const std::string name = m_dat->name().empty() ? std::string(m_system.listname) : m_dat->name();
        // Checked again just before: the file may have appeared during the run.
        if (!fixdatAllowed("No fixdat was written.")) return moved == 0 ? 1 : kMovedButReportsFailed;
        if (const Status written = writeFileAtomic(fixdat, fixdatText(*m_dat, m_audit.have, name)); !written) {
            fail(written.error().message);
            return moved == 0 ? 1 : kMovedButReportsFailed;
        }
    }
    if (m_options.copySet) {
        const std::size_t removed = stopped ? 0 : removeStale();
        std::vector<std::string> present;
        std::error_code ec;
        for (const std::string& file : m_set->files)
            if (fs::exists(fs::symlink_status(m_setDir / file, ec))) present.push_back(file);
        // The files an earlier copy wrote stay listed until they are gone.
        for (const std::string& file : m_set->stale)
            if (fs::exists(fs::symlink_status(m_setDir / file, ec))) present.push_back(file);
        if (!stopped && !writeSetList(present)) return kMovedButReportsFailed;
        said(m_context.out, m_system.exe()) << (stopped ? "stopped on request: " : "") << moved << " files written to " << m_setDir.string()
                                            << ", " << m_set->right << " right already, " << removed << " removed; " << stayed
                                            << " refused (see " << m_names.log << ")\n";
        if (m_stepFailed)
            fail("some steps failed and were left as they were; nothing was lost; see " + (outdir / m_names.log).string());
        if (stopped) return kStoppedOnRequest;
        return m_stepFailed ? kSomeStepsFailed : 0;
    }
    if (m_options.clean) {
        const auto kept = std::count_if(planned.steps.begin(), planned.steps.end(), [](const Step& s) { return s.action == Step::Action::remark; });
        said(m_context.out, m_system.exe()) << (stopped ? "stopped on request: " : "") << moved << " files moved to " << m_cleanTo.string()
                                            << "; " << stayed + static_cast<std::size_t>(kept) << " left (see " << m_names.log << ")\n";
        if (m_stepFailed)
            fail("some steps failed and were left as they were; nothing was lost; see " + (outdir / m_names.log).string());
        if (stopped) return kStoppedOnRequest;
        return m_stepFailed ? kSomeStepsFailed : 0;
    }
    // Counted as the lists count: groups or the games the filters leave, when asked.
    const std::size_t had = m_listed ? m_listed->had.size() : m_audit.haveCount();
    const std::size_t known = m_listed ? m_listed->known : m_dat->titleCount();
    said(m_context.out, m_system.exe()) << (stopped ? "stopped on request: " : "") << had << " of " << known << " known games found, "
                                        << known - had << " missing";
    if (m_moving) {
        m_context.out << "; " << moved << " files renamed or moved";
        if (stayed > 0) m_context.out << ", " << stayed << " left in place (see " << m_names.log << ")";
    }
    m_context.out << "; reports in " << outdir.string() << "\n";
    if (m_stepFailed)
        fail("some steps failed and were left as they were; nothing was lost; see " + (outdir / m_names.log).string());
    if (stopped) return kStoppedOnRequest;
    return m_stepFailed ? kSomeStepsFailed : 0;
}

}  // namespace

// access() tests the real user's rights and fails for a missing folder or a read-only file system,
// so those count as not writable too.
bool isWritableFolder(const fs::path& dir) { return ::access(dir.c_str(), W_OK) == 0; }

int runAudit(const AuditOptions& options, const AuditSystem& system, const RunContext& context) {
    if (options.patch) return runPatch(options, system, context);
    return Run(options, system, context).run();
}

}  // namespace sw::audit
