// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportWriter.h"

#include "model/SafeName.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace sw::audit {

using namespace sw::dat;

namespace {

// Turns the results of an audit or a run into the plain text of the reports: have and miss lists,
// better versions, the log, the scan, duplicates and groups. Each function builds one string and
// returns it, without touching a file or changing its input. Lines that belong to a text go
// through appendLine, which gives them the common line end, while logLines returns bare lines for
// its caller to end. Reports whose first line holds totals either count beforehand or collect the
// body first and put the totals in front.
void appendLine(std::string& text, std::string_view line) {
    text += line;
    text += kLineEnd;
}

std::string gameName(const Dat& dat, std::uint32_t game) { return reportLine(dat.games()[game].name); }

// Shared by the have and miss lists of a whole audit: `had` picks the side, so each title lands in
// exactly one of them. Other entries of a title's name are skipped, which keeps a name from being
// listed twice.
std::string gameList(const Dat& dat, const Audit& audit, bool had, std::string header) {
    std::string text;
    appendLine(text, header);
    appendLine(text, "");
    for (std::uint32_t g = 0; g < dat.games().size(); ++g)
        if (dat.isTitle(g) && audit.have[g] == had) appendLine(text, gameName(dat, g));
    return text;
}

// Zero-padded to eight digits, so the column after the CRC starts at the same place in each scan
// line.
std::string crcText(std::uint32_t crc) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", crc);
    return buffer;
}

}  // namespace

// A dump in "set/a.zip" with member "b.bin" gives "set/a.zip/b.bin"; a loose file has an empty
// member and gets no extra slash. generic_string keeps the separators as "/" on Windows too.
std::string dumpPath(const Audit& audit, const Dump& dump) {
    std::string path = reportLine(audit.files[dump.file].file.rel.generic_string());
    if (!dump.member.empty()) path += "/" + reportLine(dump.member);
    return path;
}

std::string haveText(const Dat& dat, const Audit& audit, std::string_view listname) {
    return gameList(dat, audit, true,
                    " You have " + std::to_string(audit.haveCount()) + " of " + std::to_string(dat.titleCount()) +
                        " known " + std::string(listname));
}

namespace {

// Prints the games just as given, without filtering or sorting: the selection and its order were
// settled when the ListedGames was made.
std::string listOf(const Dat& dat, const std::vector<std::uint32_t>& games, const std::string& header) {
    std::string text;
    appendLine(text, header);
    appendLine(text, "");
    for (const std::uint32_t g : games) appendLine(text, gameName(dat, g));
    return text;
}

}  // namespace

std::string haveText(const Dat& dat, const ListedGames& listed, std::string_view listname) {
    return listOf(dat, listed.had,
                  reportLine(" You have " + std::to_string(listed.had.size()) + " of " + std::to_string(listed.known) + " known " +
                             std::string(listname) + listed.choice));
}

std::string missText(const Dat& dat, const ListedGames& listed, std::string_view listname) {
    return listOf(dat, listed.missing,
                  reportLine(" You are missing " + std::to_string(listed.missing.size()) + " of " + std::to_string(listed.known) +
                             " known " + std::string(listname) + listed.choice));
}

std::string betterText(const Dat& dat, const ListedGames& listed) {
    std::string text;
    // No count line comes first, so an empty `better` yields an empty text.
    for (const auto& [owned, preferred] : listed.better) appendLine(text, gameName(dat, owned) + " -> " + gameName(dat, preferred));
    return text;
}

std::string missText(const Dat& dat, const Audit& audit, std::string_view listname) {
    // Both numbers count titles and are unsigned: 100 known and 60 had give 40, but a have count
    // above the title count would wrap to a huge number.
    const std::size_t missing = dat.titleCount() - audit.haveCount();
    return gameList(dat, audit, false,
                    " You are missing " + std::to_string(missing) + " of " + std::to_string(dat.titleCount()) +
                        " known " + std::string(listname));
}

namespace {

// Forms the line without its end, so that moveLine and logLines share one wording. The remark
// belongs to the target and moves with it: a copy reads "a -> b (copy)", or reversed "b (copy) <-
// a".
std::string plainMoveLine(const LogEntry& entry, bool reverse) {
    std::string to = entry.to;
    if (entry.kind == LogEntry::Kind::removed) to = "(removed)";
    if (entry.kind == LogEntry::Kind::rewritten) to = entry.from + " (rewritten)";
    if (entry.kind == LogEntry::Kind::copied) to += " (copy)";
    return reportLine(reverse ? to + " <- " + entry.from : entry.from + " -> " + to);
}

}  // namespace

std::string moveLine(const LogEntry& entry, bool reverse) {
    std::string line;
    appendLine(line, plainMoveLine(entry, reverse));
    return line;
}

std::vector<std::string> logLines(const std::vector<LogEntry>& entries, ChangeLog changes, bool reverse) {
    // These point into `entries`, so sorting moves no entry and the caller's vector stays as it
    // was.
    std::vector<const LogEntry*> handled, stayed;
    for (const LogEntry& e : entries) {
        // Tested before `changes`, so entries left in place are listed even when the handled ones
        // are limited or dropped.
        if (stayedInPlace(e)) stayed.push_back(&e);
        else if (changes == ChangeLog::all || (changes == ChangeLog::changedOnly && changesCollection(e)))
            handled.push_back(&e);
    }
    // Sorts by the stored `to`, not by the printed text, so a removed entry is placed by that
    // field and not by "(removed)". Entries with equal targets keep their order of handling.
    if (reverse)
        std::stable_sort(handled.begin(), handled.end(), [](const LogEntry* a, const LogEntry* b) { return a->to < b->to; });
    std::vector<std::string> lines;
    for (const LogEntry* e : handled) lines.push_back(plainMoveLine(*e, reverse));
    for (const LogEntry* e : stayed) {
        switch (e->kind) {
            case LogEntry::Kind::clash:
                lines.push_back(reportLine("Name taken, not moved: " + e->from + " -> " + e->to));
                break;
            case LogEntry::Kind::failed:
                lines.push_back(reportLine("Not moved (" + e->reason + "): " + e->from + " -> " + e->to));
                break;
            // Other kinds that stayed are shown by their old name and reason alone, without a
            // target.
            default:
                lines.push_back(reportLine("Not moved (" + e->reason + "): " + e->from));
                break;
        }
    }
    return lines;
}

std::string logText(const std::vector<LogEntry>& entries, ChangeLog changes, bool reverse) {
    // Both totals cover all entries, whatever `changes` hides below, so the first line may name
    // more files than are listed. Copies, removals and rewrites are not in the moved count.
    const auto moved = std::count_if(entries.begin(), entries.end(), [](const LogEntry& e) { return e.kind == LogEntry::Kind::moved; });
    const auto stayed = std::count_if(entries.begin(), entries.end(), stayedInPlace);
    std::string text;
    appendLine(text, " " + std::to_string(moved) + " files renamed or moved, " + std::to_string(stayed) +
                         " left where they are");
    appendLine(text, "");
    for (const std::string& line : logLines(entries, changes, reverse)) appendLine(text, line);
    return text;
}

std::string scanText(const Dat& dat, const Audit& audit, bool unknownOnly, bool deep) {
    // Built before the first line, since the totals are known only after the loop.
    std::string body;
    std::size_t known = 0, unknown = 0, unreadable = 0;
    for (const AuditedFile& file : audit.files) {
        // A file with a problem gives one line, shown even with `unknownOnly`, and its dumps are
        // neither listed nor counted.
        if (!file.problem.empty()) {
            ++unreadable;
            appendLine(body, reportLine("cannot read: " + file.problem));
            continue;
        }
        for (std::uint32_t d : file.dumps) {
            const Dump& dump = audit.dumps[d];
            const bool isKnown = dump.rom.has_value();
            // Counted before the filter below, so the totals stay the same with and without
            // `unknownOnly`.
            isKnown ? ++known : ++unknown;
            if (unknownOnly && isKnown) continue;
            std::string line = crcText(dump.crc) + " " + std::to_string(dump.size) + " " + dumpPath(audit, dump) + " = ";
            line += isKnown ? gameName(dat, dat.roms()[*dump.rom].game) : "unknown";
            if (!dump.form.empty()) line += " (" + dump.form + ")";
            if (dump.duplicate) line += " (duplicate)";
            if (deep && dump.sha1) line += " sha1 " + sha1Hex(*dump.sha1);
            if (deep && !dump.note.empty()) line += " (" + dump.note + ")";
            appendLine(body, reportLine(line));
        }
    }
    std::string text;
    appendLine(text, " Scanned " + std::to_string(audit.files.size()) + " files: " + std::to_string(known) + " known dumps, " +
                         std::to_string(unknown) + " unknown, " + std::to_string(unreadable) + " unreadable files");
    appendLine(text, "");
    return text + body;
}

std::string notesText(const std::vector<std::string>& notes) {
    // Returns before the empty line is added, so a run without notes adds nothing to the text it
    // follows.
    if (notes.empty()) return {};
    std::string text;
    appendLine(text, "");
    for (const std::string& note : notes) appendLine(text, reportLine("Note: " + note));
    return text;
}

std::string dupesText(const Dat& dat, const Audit& audit) {
    // Keyed by ROM index, so the ROMs come out in the DAT's order and several copies of one ROM
    // share a block.
    std::map<std::uint32_t, std::vector<const Dump*>> byRom;
    std::size_t count = 0;
    for (const Dump& dump : audit.dumps)
        if (dump.duplicate) {
            // A dump marked as duplicate must have its `rom` set, as it is read here without a
            // check.
            byRom[*dump.rom].push_back(&dump);
            ++count;
        }
    if (count == 0) return {};
    std::string text;
    appendLine(text, " " + std::to_string(count) + " duplicate dumps of " + std::to_string(byRom.size()) + " known ROMs");
    appendLine(text, "");
    for (const auto& [rom, copies] : byRom) {
        appendLine(text, gameName(dat, dat.roms()[rom].game));
        // The owner is the dump that counts as the ROM's kept one. Without an owner, the kept
        // files are those of each complete entry of the same name; there every ROM must have an
        // owner, since it is read unchecked.
        if (const auto& owner = audit.romOwner[rom]) {
            appendLine(text, "    kept: " + dumpPath(audit, audit.dumps[*owner]));
        } else {
            // A second complete set of a game's name: the set kept is another entry of that name.
            for (std::uint32_t g : dat.alternatives(dat.titleOf(dat.roms()[rom].game)))
                if (audit.complete[g])
                    for (std::uint32_t r : dat.games()[g].roms) appendLine(text, "    kept: " + dumpPath(audit, audit.dumps[*audit.romOwner[r]]));
        }
        for (const Dump* dump : copies) appendLine(text, "    copy: " + dumpPath(audit, *dump));
    }
    return text;
}

std::string groupinfoText(const Dat& dat, const Audit& audit) {
    const std::vector<DatGroup>& groups = dat.groups();
    if (groups.empty()) return {};
    std::string body;
    std::size_t incomplete = 0;
    for (const auto& [parent, members] : groups) {
        const auto had = static_cast<std::size_t>(std::count_if(members.begin(), members.end(), [&](std::uint32_t g) { return audit.have[g]; }));
        // Complete groups are left out and not counted. A group of three with one had prints "you
        // have 1 of 3" and then the two missing names.
        if (had == members.size()) continue;
        ++incomplete;
        appendLine(body, reportLine(parent) + ": you have " + std::to_string(had) + " of " + std::to_string(members.size()));
        for (std::uint32_t g : members)
            if (!audit.have[g]) appendLine(body, "    " + gameName(dat, g));
    }
    std::string text;
    appendLine(text, " " + std::to_string(incomplete) + " of " + std::to_string(groups.size()) + " groups have missing games");
    appendLine(text, "");
    return text + body;
}

}  // namespace sw::audit
