// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shelf.h"

#include "Catalogue.h"
#include "LineReader.h"
#include "MissList.h"
#include "TextUtil.h"
#include "ToolRequest.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string_view>

#include <sys/stat.h>

namespace sw {

namespace fs = std::filesystem;

namespace {

// Builds a table with one row per catalogue system, showing its tool, its DATs and the result of
// its last run, and then turns rows into display text. computeShelf gathers everything from disk
// and from the callbacks in ShelfSources; the text functions after it work only on the finished
// rows. A row's state steers both halves: a failed check leaves it broken with a problem text, and
// only a row that reaches the run state has its counts shown and added to the totals.
bool isSet(std::string_view value) { return !value.empty() && !equalsIgnoreCase(value, kUnset); }

/** The Miss list in `dir` whatever the case of its name; an error when the folder cannot be read. */
Result<std::optional<fs::path>> findReport(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    const fs::path exact = dir / name;
    // The exact name wins and saves reading the whole folder. The link itself is examined, so a
    // dangling link is found here and reported later by readReport.
    if (fs::exists(fs::symlink_status(exact, ec))) return std::optional<fs::path>(exact);
    // An absent name can also set the error code; that case goes on to the search that ignores
    // case.
    if (ec && ec != std::errc::no_such_file_or_directory)
        return Error{"cannot read the folder " + dir.string() + ": " + ec.message()};
    std::optional<fs::path> found;
    fs::directory_iterator it(dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // A folder may hold several spellings of the name. Taking the smallest in byte order makes
        // the choice independent of the order in which the folder lists them.
        if (equalsIgnoreCase(entry, name) && (!found || entry < found->filename().string())) found = it->path();
    }
    // An error part way through discards a match already found, since a better one might not have
    // been seen.
    if (ec) return Error{"cannot read the folder " + dir.string() + ": " + ec.message()};
    return found;
}

/** The non-empty lines of a file; nothing when it cannot be opened or is no regular file (a FIFO would block). */
std::optional<std::int64_t> countLines(const fs::path& file) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(openRegularFile(file), &std::fclose);
    if (!in) return std::nullopt;
    std::int64_t count = 0;
    // Tells whether the current line has any character yet. CR and LF each end a line, and the
    // empty line between the two of a CR LF isn't counted: "a\r\n\r\nb" gives 2. The flag lives
    // outside the chunk loop, so a line split across two chunks counts once.
    bool content = false;
    char chunk[1 << 14];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;)
        for (const char c : std::string_view(chunk, got)) {
            if (c == '\n' || c == '\r') {
                if (content) ++count;
                content = false;
            } else {
                content = true;
            }
        }
    // Adds a last line that has no line ending.
    return count + (content ? 1 : 0);
}

// Expects `missfile` to be set and the state to be broken already. Each early return only adds the
// problem text; the state turns to run once all checks have passed, so counts are never taken from
// a doubtful list.
void readReport(ShelfRow& row) {
    const std::string name = row.missfile.filename().string();
    struct stat st {};
    if (::stat(row.missfile.c_str(), &st) != 0) {
        row.problem = "cannot read " + row.missfile.string() + ": " + std::generic_category().message(errno);
        return;
    }
    // Never opened unless regular: a FIFO in its place would block the shelf.
    if (!S_ISREG(st.st_mode)) {
        row.problem = name + " is not a regular file";
        return;
    }
    auto header = readMissHeader(row.missfile);
    if (!header) {
        row.problem = header.error().message;
        return;
    }
    if (!ismisslist(*header)) {
        row.problem = name + " is not a Miss list";
        return;
    }
    const auto missing = missingCount(*header);
    const auto known = knownCount(*header);
    if (!missing || !known) {
        row.problem = name + " holds no usable count in its first line";
        return;
    }
    if (*missing > *known) {
        row.problem = name + " says more are missing than known";
        return;
    }
    row.state = ShelfRow::State::run;
    row.missing = *missing;
    row.known = *known;
    // The time of the last run is the modification time of the Miss list, cut to the resolution of
    // the system clock.
    row.lastrun = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

void fillReports(ShelfRow& row, const SystemRecord& record, const ShelfSources& sources) {
    const std::string romdir = record.romdirText();
    if (!isSet(romdir)) return;
    // A relative folder is taken from `base`; an absolute one replaces it, as the path operator
    // does. Normalising is purely textual and doesn't touch the disk.
    row.romdir = (sources.base / fs::path(romdir)).lexically_normal();
    // Set before the checks so that every return below with a problem leaves the row broken; only
    // a missing report or a good one changes it.
    row.state = ShelfRow::State::broken;
    std::error_code ec;
    const fs::file_status status = fs::status(row.romdir, ec);
    // Tested before the error code, because a missing folder may set that too and deserves its own
    // message.
    if (status.type() == fs::file_type::not_found) {
        row.problem = "ROM folder not found";
        return;
    }
    if (ec) {
        row.problem = "cannot read the ROM folder: " + ec.message();
        return;
    }
    if (!fs::is_directory(status)) {
        row.problem = "the ROM folder is not a folder";
        return;
    }
    // Reports can't be written beside ROMs on a read-only medium, so they are looked for in
    // `home`. Without the callback the ROM folder is used.
    row.reportdir = sources.isReadOnlyMedium && sources.isReadOnlyMedium(row.romdir) ? sources.home : row.romdir;
    // This list is optional: if it can't be found or its folder can't be searched, the count stays
    // unset and the row is not marked broken for it.
    if (auto better = findReport(row.reportdir, row.shortname + "Better.txt"); better && *better)
        row.better = countLines(**better);
    auto report = findReport(row.reportdir, ReportNames(row.shortname).miss);
    if (!report) {
        row.problem = report.error().message;
        return;
    }
    if (!*report) {
        row.state = ShelfRow::State::neverRun;
        return;
    }
    row.missfile = **report;
    readReport(row);
}

}  // namespace

ShelfTable computeShelf(const SystemRecords& systems, const ShelfSources& sources) {
    ShelfTable table;
    for (int position = 0; position < kSystemCount; ++position) {
        const CatalogueRow& entry = catalogue()[static_cast<std::size_t>(position)];
        // Rows follow the catalogue's order, while the records are stored in their own;
        // entry.record links the two, so `position` must not be used as an index into `systems`.
        const SystemRecord& record = systems[static_cast<std::size_t>(entry.record)];
        ShelfRow row;
        row.position = position;
        row.record = entry.record;
        row.displayname = entry.displayname;
        row.shortname = record.shortnameText();
        if (const std::string tool = record.toolpathText(); isSet(tool)) {
            row.toolpath = tool;
            std::error_code ec;
            row.toolMissing = !fs::exists(row.toolpath, ec);
            // A configured tool starts out as having no DAT, which also stands when no datsOf
            // callback is given.
            row.dat.kind = ShelfDat::Kind::none;
            if (sources.datsOf) row.dat = sources.datsOf(record);
        }
        fillReports(row, record, sources);
        if (row.state == ShelfRow::State::run) {
            table.had += row.had();
            table.known += row.known;
            ++table.runCount;
        }
        // The row is moved away here, so the totals have to be added before.
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::string shelfDatText(const ShelfDat& dat) {
    switch (dat.kind) {
        case ShelfDat::Kind::noTool: return "";
        case ShelfDat::Kind::none: return "no DAT";
        case ShelfDat::Kind::foreign: return "DAT unknown";
        case ShelfDat::Kind::found: break;
    }
    std::string text;
    for (const ShelfDatFile& file : dat.files) {
        // A file's problem takes the place of its name and version. Two files may read "Name
        // (1.2); cannot be read".
        if (!text.empty()) text += "; ";
        if (!file.problem.empty()) {
            text += file.problem;
            continue;
        }
        text += file.name.empty() ? file.path.filename().string() : file.name;
        if (!file.version.empty()) text += " (" + file.version + ")";
    }
    return text;
}

std::optional<int> shelfPermille(std::int64_t had, std::int64_t known) {
    if (known <= 0) return std::nullopt;
    // The division rounds down, so 1999 of 2000 gives 999 and shows as 99.9 %; 1000 is reached
    // only when nothing is missing. Clamping keeps the result between 0 and 1000.
    return static_cast<int>(std::clamp<std::int64_t>(had, 0, known) * 1000 / known);
}

std::string shelfPercentText(std::int64_t had, std::int64_t known) {
    const auto permille = shelfPermille(had, known);
    if (!permille) return "";
    // Whole and tenth are split with integers: 666 becomes "66.6 %".
    return std::to_string(*permille / 10) + "." + std::to_string(*permille % 10) + " %";
}

std::string shelfStateText(const ShelfRow& row) {
    switch (row.state) {
        case ShelfRow::State::noFolder: return "no ROM folder";
        case ShelfRow::State::neverRun: return "never run";
        case ShelfRow::State::broken: return row.problem;
        case ShelfRow::State::run: break;
    }
    return "";
}

std::string isoTime(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&t, &local);
    char buffer[40];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string text(buffer, n);
    // %z gives +hhmm; the extended form the date and time are written in wants +hh:mm.
    if (text.size() >= 5) text.insert(text.size() - 2, ":");
    return text;
}

ShelfCells shelfCells(const ShelfRow& row) {
    ShelfCells cells;
    cells.shortname = row.shortname;
    cells.dat = shelfDatText(row.dat);
    cells.state = shelfStateText(row);
    if (row.better) cells.better = std::to_string(*row.better);
    // The state text and the Better count are filled in before this, as they can exist without a
    // usable run; the count cells stay empty instead of showing zeros.
    if (row.state != ShelfRow::State::run) return cells;
    cells.had = std::to_string(row.had());
    cells.known = std::to_string(row.known);
    cells.percent = shelfPercentText(row.had(), row.known);
    if (row.lastrun) cells.lastrun = isoTime(*row.lastrun);
    return cells;
}

ShelfCells shelfTotalCells(const ShelfTable& table) {
    ShelfCells cells;
    cells.shortname = "total";
    cells.had = std::to_string(table.had);
    cells.known = std::to_string(table.known);
    // Computed from the summed counts, so large systems weigh more than they would in an average
    // of the rows' percentages.
    cells.percent = shelfPercentText(table.had, table.known);
    cells.state = std::to_string(table.runCount) + " of " + std::to_string(table.rows.size()) + " systems run";
    return cells;
}

std::vector<fs::path> shelfWatchPaths(const ShelfTable& table) {
    std::vector<fs::path> paths;
    auto add = [&](const fs::path& p) {
        // Several rows can share a folder, such as `home`, so each path is added once. Empty paths
        // come from rows whose checks ended before the field was set.
        if (!p.empty() && std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
    };
    for (const ShelfRow& row : table.rows) {
        add(row.reportdir);
        add(row.missfile);
    }
    return paths;
}

}  // namespace sw
