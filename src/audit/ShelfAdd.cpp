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
#include <map>
#include <optional>

namespace sw::audit {

using namespace sw::dat;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnknownList = "ShelfUnknown.txt";

/** True when one of the two folders lies inside the other, or they are one. */
bool nested(const fs::path& a, const fs::path& b) {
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
    std::optional<Dat> dat;
    /** What its DAT makes of the downloads, and of its ROM folder. */
    Audit incoming, collection;
    AddPlan plan;
    std::vector<LogEntry> log;
    std::vector<std::string> notes;
    bool stepFailed = false;
    /** Steps carried out, of how many: fewer when the run was stopped. */
    std::size_t stepsDone = 0, stepsTotal = 0;
};

/** How a system's games fared: every step of a game moved, or some step did not. */
struct Counts {
    std::size_t added = 0, had = 0, refused = 0;
};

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
    void apply(Receiver& receiver);
    Counts counts(const Receiver& receiver, const std::vector<LogEntry>& outcomes) const;
    std::vector<fs::path> unknownFiles() const;
    void writeUnknown(const std::vector<fs::path>& unknown);
    void summary(const std::vector<Counts>& all, std::size_t unknown) const;

    const AuditOptions& m_options;
    const AddContext& m_context;
    std::vector<fs::path> m_folders;
    std::vector<Receiver> m_receivers;
    std::vector<CollectionFile> m_files;
    DiskCollection m_disk;
};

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

std::optional<std::string> Add::whySkipped(const SystemRecord& record, Receiver& receiver) const {
    const std::string toolpath = record.toolpathText();
    std::error_code ec;
    const fs::path tool = fs::canonical(toolpath, ec);
    if (ec) return "its tool " + toolpath + " is not there any more";
    if (tool != m_context.self) return "its tool " + toolpath + " is not this audit tool";
    const std::string romdir = record.romdirText();
    if (romdir.empty() || equalsIgnoreCase(romdir, kUnset)) return std::string("no ROM folder is set");
    receiver.romdir = fs::weakly_canonical(romdir, ec);
    if (ec || !fs::is_directory(receiver.romdir, ec)) return "its ROM folder " + romdir + " is missing";
    if ((m_context.readOnly && m_context.readOnly(receiver.romdir)) || (m_context.writable && !m_context.writable(receiver.romdir)))
        return "its ROM folder " + romdir + " is read-only";
    for (const fs::path& folder : m_folders)
        if (nested(receiver.romdir, folder)) return "its ROM folder " + romdir + " and " + folder.string() + " lie one inside the other";
    receiver.datFiles = toolDats(toolpath, record.shortnameText(), m_context.env);
    if (receiver.datFiles.empty()) return "its tool finds no DAT of " + record.shortnameText();
    std::vector<DatText> texts;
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
    if (image && image->state == SettingsImage::State::missing) image = Error{settings.string() + ": no such file"};
    if (image && image->state == SettingsImage::State::foreign) image = Error{settings.string() + ": not a settings file of version V1.4"};
    if (!image) {
        say(m_context.err) << image.error().message << "; nothing was changed\n";
        return false;
    }
    for (const SystemRecord& record : image->systems) {
        const std::string toolpath = record.toolpathText();
        if (toolpath.empty() || equalsIgnoreCase(toolpath, kUnset)) continue;
        const auto system = systemOfShortname(record.shortnameText());
        if (!system) continue;
        Receiver receiver{*system, ReportNames(system->shortname()), {}, {}, {}, {}, {}, {}, {}, {}, false, 0, 0};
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

MatchOptions Add::matchingFor(const Receiver& receiver) const {
    MatchOptions matching;
    matching.headers = headersOf(receiver.system);
    matching.n64ByteOrder = hasByteOrders(receiver.system);
    matching.ownFolders = {receiver.names.renamed, receiver.names.checked};
    matching.stop = m_context.stop;
    return matching;
}

void Add::auditCollection(Receiver& receiver) const {
    ScanRules rules;
    // A game counts as had wherever the ROM folder holds it.
    rules.recursive = true;
    rules.ownFolders = {receiver.names.renamed, receiver.names.checked};
    rules.skipNames = {receiver.names.have, receiver.names.miss, receiver.names.log, receiver.names.scan,
                       receiver.names.dupes, receiver.names.groupinfo, std::string(kCategoryFileName)};
    const CollectionListing listing = listCollection(receiver.romdir, rules);
    MatchOptions matching = matchingFor(receiver);
    std::optional<HashCache> cache;
    if (!m_context.cacheFile.empty()) {
        cache.emplace(m_context.cacheFile, m_context.err, m_context.cacheRecentWindow);
        cache->load(receiver.romdir);
        matching.cache = &*cache;
    }
    receiver.collection = matchCollection(*receiver.dat, listing.files, matching);
    if (cache) cache->flush(true);
}

Counts Add::counts(const Receiver& receiver, const std::vector<LogEntry>& outcomes) const {
    Counts c;
    c.had = receiver.plan.alreadyHad;
    for (const LogEntry& e : outcomes) {
        if (e.kind == LogEntry::Kind::moved) ++c.added;
        else if (stayedInPlace(e)) ++c.refused;
    }
    return c;
}

void Add::apply(Receiver& receiver) {
    std::optional<MoveJournal> journal;
    if (!receiver.plan.plan.steps.empty()) journal.emplace(receiver.romdir / receiver.names.log);
    ExecutionHooks hooks;
    hooks.changed = [&](const LogEntry& entry) {
        if (journal && !journal->append(moveLine(entry, false))) say(m_context.err) << journal->error() << "\n";
    };
    hooks.note = [&](const std::string& text) {
        say(m_context.err) << receiver.system.shortname() << ": " << text << "\n";
        receiver.notes.push_back(text);
    };
    hooks.nameNote = [&](const std::string& text) { say(m_context.err) << "note: " << text << "\n"; };
    hooks.stepFailed = [&] { receiver.stepFailed = true; };
    hooks.stop = [this] { return stopRequested(); };
    hooks.progress = [&](std::size_t done, std::size_t total) {
        receiver.stepsDone = done;
        receiver.stepsTotal = total;
        tell(ToolPhase::applying, done, total);
    };
    receiver.log = executePlan(receiver.plan.plan, m_disk, hooks);
    for (const LogEntry& e : receiver.log) receiver.stepFailed = receiver.stepFailed || e.kind == LogEntry::Kind::failed;

    // The lists as a "list" run in the ROM folder writes them now.
    auditCollection(receiver);
    const std::vector<std::pair<std::string, std::string>> reports{
        {receiver.names.have, haveText(*receiver.dat, receiver.collection, receiver.system.listname)},
        {receiver.names.miss, missText(*receiver.dat, receiver.collection, receiver.system.listname)},
        {receiver.names.log, logText(receiver.log, ChangeLog::changedOnly, false) + notesText(receiver.notes)}};
    for (const auto& [name, text] : reports)
        if (const Status written = writeFileAtomic(receiver.romdir / name, text); !written) {
            say(m_context.err) << written.error().message << "\n";
            receiver.stepFailed = true;
        }
}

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

void Add::writeUnknown(const std::vector<fs::path>& unknown) {
    std::string text;
    for (const fs::path& file : unknown) text += reportLine(file.string()) + std::string(kLineEnd);
    fs::path dir = m_folders.front();
    if ((m_context.readOnly && m_context.readOnly(dir)) || (m_context.writable && !m_context.writable(dir))) dir = m_options.shelf;
    if (const Status written = writeFileAtomic(dir / kUnknownList, text); !written) say(m_context.err) << written.error().message << "\n";
}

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

int Add::run() {
    if (!findFolders() || !findReceivers()) return 1;

    // The downloads: every file below each folder, links to files read as the files they name.
    ScanRules incoming;
    incoming.recursive = true;
    incoming.incoming = true;
    incoming.skipNames = {std::string(kUnknownList)};
    for (const fs::path& folder : m_folders) {
        CollectionListing listing = listCollection(folder, incoming);
        for (const std::string& problem : listing.problems) say(m_context.err) << problem << "\n";
        for (CollectionFile& file : listing.files) m_files.push_back(std::move(file));
    }
    // The downloads are read once, whatever the number of systems: each file's digest serves every DAT.
    const std::uint64_t total = m_files.size();
    tell(ToolPhase::reading, 0, total);
    std::vector<MatchTarget> targets;
    for (const Receiver& receiver : m_receivers) targets.push_back(MatchTarget{&*receiver.dat, matchingFor(receiver)});
    std::vector<Audit> audits =
        matchCollections(targets, m_files, [&](std::size_t files, std::uint64_t) { tell(ToolPhase::reading, files, total); });
    for (std::size_t i = 0; i < m_receivers.size() && !stopRequested(); ++i) {
        Receiver& receiver = m_receivers[i];
        receiver.incoming = std::move(audits[i]);
        auditCollection(receiver);
        for (const std::string& note : receiver.incoming.notes) say(m_context.err) << receiver.system.shortname() << ": " << note << "\n";
    }
    if (stopRequested()) {
        say(m_context.err) << "stopped on request before anything was changed; no report was written\n";
        return kStoppedOnRequest;
    }

    tell(ToolPhase::planning, 0, 1);
    ToolRequest rename;
    rename.verb = ToolVerb::rename;
    for (Receiver& receiver : m_receivers) {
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
            all.push_back(counts(receiver, expected));
            if (expected.empty()) continue;
            m_context.out << "[" << receiver.system.shortname() << "]\n";
            for (const std::string& line : logLines(expected, ChangeLog::changedOnly, false)) m_context.out << line << "\n";
        }
        summary(all, unknown.size());
        m_context.out << "dry run: nothing was changed\n";
        return 0;
    }
    bool failed = false, stopped = false;
    for (Receiver& receiver : m_receivers) {
        if (stopRequested()) {
            stopped = true;
            all.push_back(Counts{0, receiver.plan.alreadyHad, 0});
            continue;
        }
        if (!receiver.plan.plan.steps.empty()) apply(receiver);
        all.push_back(counts(receiver, receiver.log));
        failed = failed || receiver.stepFailed;
        stopped = stopped || receiver.stepsDone < receiver.stepsTotal;
    }
    writeUnknown(unknown);
    summary(all, unknown.size());
    if (failed) say(m_context.err) << "some steps failed and were left as they were; nothing was lost; see each system's Log\n";
    if (stopped) return kStoppedOnRequest;
    return failed ? kSomeStepsFailed : 0;
}

}  // namespace

int runAdd(const AuditOptions& options, const AddContext& context) { return Add(options, context).run(); }

}  // namespace sw::audit
