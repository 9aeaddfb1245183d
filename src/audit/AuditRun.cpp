#include "AuditRun.h"

#include "Messages.h"
#include "apply/Executor.h"
#include "apply/MoveJournal.h"
#include "digest/HashCache.h"
#include "plan/Matcher.h"
#include "plan/Planner.h"
#include "plan/SafeName.h"
#include "report/FixDat.h"
#include "report/ReportWriter.h"
#include "scan/CollectionScan.h"
#include "scan/ScanProgress.h"

#include "core/AtomicFile.h"
#include "core/Categories.h"
#include "core/DatSystemNames.h"
#include "core/TextUtil.h"
#include "dat/Dat.h"

#include <map>
#include <optional>

#include <unistd.h>

namespace sw::audit {

using namespace sw::dat;

namespace fs = std::filesystem;

namespace {

class Run {
public:
    Run(const AuditOptions& options, const AuditSystem& system, const RunContext& context)
        : m_options(options), m_system(system), m_context(context), m_names(system.shortname()) {}

    int run();

private:
    void fail(const std::string& message) { said(m_context.err, m_system.exe()) << message << "\n"; }
    bool prepareCategories();
    std::vector<std::string> skipNames(const fs::path& datFile) const;
    bool eligible(const DatGame& game) const;
    Plan plan() const;
    std::vector<LogEntry> apply(const Plan& plan);
    void showPlan(const Plan& plan) const;
    /** Appends a step that changed the collection to the Log the moment it is made. */
    void journal(const LogEntry& entry);
    void note(const std::string& text);
    bool writeReports(const fs::path& outdir, const std::vector<LogEntry>& log, bool& logWritten);
    void noteDatSystem(const fs::path& datFile);

    const AuditOptions& m_options;
    const AuditSystem& m_system;
    const RunContext& m_context;
    ReportNames m_names;
    bool m_moving = false;
    /** A step failed and was left as it was, with or without a Log entry of its own. */
    bool m_stepFailed = false;
    /** Where each move is recorded as it is made, while files move. */
    MoveJournal* m_journal = nullptr;
    std::optional<Dat> m_dat;
    std::optional<CategoryTable> m_categoryTable;
    std::optional<CategoryMatcher> m_categories;
    Audit m_audit;
    /** Remarks for standard error, the Log and the Scan report. */
    std::vector<std::string> m_notes;
};

void Run::noteDatSystem(const fs::path& datFile) {
    const auto other = systemOfDatName(m_dat->name());
    if (!other || equalsIgnoreCase(*other, m_system.shortname())) return;
    const auto system = systemOfShortname(*other);
    m_notes.push_back(reportLine(datFile.filename().string()) + " is a DAT of " + std::string(system->row->displayname) +
                      " (\"" + reportLine(m_dat->name()) + "\"), not of " + std::string(m_system.row->displayname) +
                      "; it is used as it is");
}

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
    m_categoryTable = std::move(*table);
    m_categories.emplace(*m_categoryTable);
    return true;
}

std::vector<std::string> Run::skipNames(const fs::path& datFile) const {
    std::vector<std::string> names{m_names.have, m_names.miss, m_names.log, m_names.scan, m_names.dupes,
                                   m_names.groupinfo, "Davi_ZIP.txt", std::string(kCategoryFileName)};
    std::error_code ec;
    if (fs::equivalent(datFile.parent_path(), m_context.workdir, ec)) names.push_back(datFile.filename().string());
    if (fs::equivalent(m_context.tool.startedDir, m_context.workdir, ec)) names.push_back(m_context.tool.programName);
    return names;
}

bool Run::eligible(const DatGame& game) const {
    const bool hack = isHackName(game.name);
    if (handlesHacks(m_options.request.verb)) return hack;
    // Where the system has no separate verb for hacked dumps, they are renamed with the rest.
    return !hack || !separatesHacks(m_system);
}

void Run::journal(const LogEntry& entry) {
    if (m_journal && !m_journal->append(moveLine(entry, m_options.request.reverse))) {
        std::string line = moveLine(entry, false);
        line.resize(line.size() - kLineEnd.size());
        said(m_context.err, m_system.exe()) << m_journal->error() << "; " << (entry.kind == LogEntry::Kind::moved ? "moved " : "done: ")
                                            << line << "\n";
    }
}

void Run::note(const std::string& text) {
    said(m_context.err, m_system.exe()) << text << "\n";
    m_notes.push_back(text);
}

Plan Run::plan() const {
    const Naming naming(m_options.request, handlesHacks(m_options.request.verb) ? m_names.checked : m_names.renamed,
                        m_categories ? &*m_categories : nullptr);
    PlanRules rules;
    rules.request = &m_options.request;
    rules.naming = &naming;
    rules.eligible = [this](const DatGame& game) { return eligible(game); };
    rules.torrentzip = m_options.torrentzip;
    return makePlan(*m_dat, m_audit, m_context.workdir, rules);
}

std::vector<LogEntry> Run::apply(const Plan& plan) {
    ExecutionHooks hooks;
    hooks.changed = [this](const LogEntry& entry) { journal(entry); };
    hooks.note = [this](const std::string& text) { note(text); };
    hooks.stepFailed = [this] { m_stepFailed = true; };
    // The reports name a moved file where it now is.
    std::map<fs::path, AuditedFile*> byPath;
    for (AuditedFile& file : m_audit.files) byPath.emplace(file.file.rel, &file);
    hooks.moved = [&byPath](const fs::path& from, const fs::path& to) {
        if (const auto it = byPath.find(from); it != byPath.end()) it->second->file.rel = to;
    };
    hooks.nameNote = [this](const std::string& text) { said(m_context.err, m_system.exe()) << "note: " << text << "\n"; };
    return executePlan(plan, m_context.workdir, hooks);
}

void Run::showPlan(const Plan& plan) const {
    // The notes and remarks as the run would tell them, then the Log's lines for the steps.
    for (const Step& step : plan.steps) {
        for (const std::string& text : step.notes) said(m_context.err, m_system.exe()) << text << "\n";
        if (step.action == Step::Action::move && !step.nameNote.empty())
            said(m_context.err, m_system.exe()) << "note: " << step.nameNote << "\n";
    }
    for (const std::string& line : logLines(plan.expectedLog(), ChangeLog::changedOnly, m_options.request.reverse))
        m_context.out << line << "\n";
}

bool Run::writeReports(const fs::path& outdir, const std::vector<LogEntry>& log, bool& logWritten) {
    std::vector<std::pair<std::string, std::string>> reports;
    reports.emplace_back(m_names.have, haveText(*m_dat, m_audit, m_system.listname));
    reports.emplace_back(m_names.miss, missText(*m_dat, m_audit, m_system.listname));
    const bool stayed = std::any_of(log.begin(), log.end(), stayedInPlace) || m_stepFailed;
    if (m_moving && (m_options.request.changes != ChangeLog::none || stayed))
        reports.emplace_back(m_names.log,
                             logText(log, m_options.request.changes, m_options.request.reverse) + notesText(m_notes));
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

int Run::run() {
    fs::path datFile = m_options.dat;
    if (datFile.empty()) {
        auto found = findDat(m_system.shortname(), datDirectories(m_context.tool, m_context.env));
        if (!found) {
            fail(found.error().message);
            return 1;
        }
        datFile = *found;
    }
    auto dat = Dat::load(datFile);
    if (!dat) {
        fail(dat.error().message + "\nNo report was written.");
        return 1;
    }
    m_dat = std::move(*dat);
    noteDatSystem(datFile);

    m_moving = movesFiles(m_options.request.verb);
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
    rules.recursive = m_options.request.recursive;
    rules.ownFolders = {m_names.renamed, m_names.checked};
    rules.skipNames = skipNames(datFile);
    const CollectionListing listing = listCollection(m_context.workdir, rules);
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
    if (progress.enabled()) report = [&](std::size_t files, std::uint64_t bytes) { progress.update(files, bytes); };
    std::optional<HashCache> cache;
    if (!m_context.cacheFile.empty()) {
        cache.emplace(m_context.cacheFile, m_context.err, m_context.cacheRecentWindow);
        cache->load(m_context.workdir);
        matching.cache = &*cache;
    }
    matching.rebuildsArchives = m_moving && renamesFiles(m_options.request.verb);
    m_audit = matchCollection(*m_dat, m_context.workdir, listing.files, matching, report);
    progress.finish();
    if (cache) cache->flush(true);
    for (const AuditedFile& file : m_audit.files)
        if (!file.problem.empty()) said(m_context.err, m_system.exe()) << file.problem << "\n";
    m_notes.insert(m_notes.end(), m_audit.notes.begin(), m_audit.notes.end());
    for (const std::string& note : m_notes) said(m_context.err, m_system.exe()) << note << "\n";

    const Plan planned = m_moving ? plan() : Plan{};
    if (m_options.dryRun) {
        showPlan(planned);
        const std::vector<LogEntry> expected = planned.expectedLog();
        const auto moved = std::count_if(expected.begin(), expected.end(), [](const LogEntry& e) { return e.kind == LogEntry::Kind::moved; });
        m_context.out << "dry run: " << moved << " files would move; nothing was changed\n";
        return 0;
    }
    std::optional<MoveJournal> journal;
    if (m_moving) {
        journal.emplace(outdir / m_names.log);
        m_journal = &*journal;
    }
    const std::vector<LogEntry> log = m_moving ? apply(planned) : std::vector<LogEntry>{};
    m_journal = nullptr;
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
    if (!m_options.fixdat.empty()) {
        const fs::path fixdat = m_context.workdir / m_options.fixdat;
        const std::string name = m_dat->name().empty() ? std::string(m_system.listname) : m_dat->name();
        if (const Status written = writeFileAtomic(fixdat, fixdatText(*m_dat, m_audit.have, name)); !written) {
            fail(written.error().message);
            return moved == 0 ? 1 : kMovedButReportsFailed;
        }
    }
    said(m_context.out, m_system.exe()) << m_audit.haveCount() << " of " << m_dat->games().size() << " known games found, "
                  << m_dat->games().size() - m_audit.haveCount() << " missing";
    if (m_moving) {
        m_context.out << "; " << moved << " files renamed or moved";
        if (stayed > 0) m_context.out << ", " << stayed << " left in place (see " << m_names.log << ")";
    }
    m_context.out << "; reports in " << outdir.string() << "\n";
    if (m_stepFailed) {
        fail("some steps failed and were left as they were; nothing was lost; see " + (outdir / m_names.log).string());
        return kSomeStepsFailed;
    }
    return 0;
}

}  // namespace

bool isWritableFolder(const fs::path& dir) { return ::access(dir.c_str(), W_OK) == 0; }

int runAudit(const AuditOptions& options, const AuditSystem& system, const RunContext& context) {
    return Run(options, system, context).run();
}

}  // namespace sw::audit
