// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShelfLogic.h"

#include "core/FileNames.h"

#include "dat/ToolDats.h"

namespace sw {

namespace fs = std::filesystem;

namespace {

// An empty path is tested first, so "missing" is said only of a tool that has a path to name.
std::string toolText(const ShelfRow& row) {
    if (row.toolpath.empty()) return "not located";
    if (row.toolMissing) return "missing: " + row.toolpath.string();
    return "located";
}

// Only 1 takes the singular: 1 gives "1 minute ago", 5 with "hour" gives "5 hours ago".
std::string count(long long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
}

}  // namespace

ShelfTimeText shelfTimeText(std::chrono::system_clock::time_point now, std::chrono::system_clock::time_point time,
                            const LocalTimeFormat& format) {
    using namespace std::chrono;
    // The casts drop the remainder: an age of 90 seconds reads "1 minute ago" and 23 h 59 min
    // reads "23 hours ago". At exactly 24 hours the full time takes over.
    ShelfTimeText text;
    text.tooltip = format(time);
    const auto age = now - time;
    if (age < seconds(0) || age >= hours(24))
        text.text = text.tooltip;
    else if (age < minutes(1))
        text.text = "just now";
    else if (age < hours(1))
        text.text = count(duration_cast<minutes>(age).count(), "minute");
    else
        text.text = count(duration_cast<hours>(age).count(), "hour");
    return text;
}

// Both are kept as references and have to outlive this object.
ShelfLogic::ShelfLogic(const curator& state, Desktop& desktop) : m_state(state), m_desktop(desktop) {}

// Computes the whole table first, then rebuilds the lines, totals and watched paths from it.
void ShelfLogic::refresh() {
    ShelfSources sources;
    sources.base = m_state.progdir;
    sources.home = m_desktop.homeDirectory();
    sources.isReadOnlyMedium = [this](const fs::path& dir) { return m_desktop.isReadOnlyMedium(dir); };
    sources.datsOf = [this](const SystemRecord& record) { return dat::shelfDat(record, datenvironment); };
    const ShelfTable table = computeShelf(m_state.systems, sources);
    // Read once, so every row's relative time counts from the same moment.
    const auto now = clock();

    rows.clear();
    for (const ShelfRow& row : table.rows) {
        ShelfLine line;
        line.position = row.position;
        line.system = row.displayname;
        line.tool = toolText(row);
        line.romdir = row.romdir.string();
        line.romdirShown = homeShortened(row.romdir, sources.home);
        line.cells = shelfCells(row);
        // Without a run the permille stays empty and no bar is drawn.
        if (row.state == ShelfRow::State::run) line.permille = shelfPermille(row.had(), row.known);
        line.broken = row.state == ShelfRow::State::broken;
        line.tone = line.broken ? ShelfLine::Tone::error
                    : row.state == ShelfRow::State::run ? ShelfLine::Tone::normal
                                                          : ShelfLine::Tone::notRun;
        line.completeTip = line.cells.state;
        if (row.state == ShelfRow::State::run && row.lastrun) {
            line.lastrun = shelfTimeText(now, *row.lastrun, formatTime);
            line.lastrunSeconds = std::chrono::duration_cast<std::chrono::seconds>(row.lastrun->time_since_epoch()).count();
        }
        rows.push_back(std::move(line));
    }
    // Starting from a fresh line drops the previous totals and keeps position at -1.
    totals = ShelfLine{};
    totals.system = "All systems";
    totals.cells = shelfTotalCells(table);
    totals.permille = shelfPermille(table.had, table.known);
    // The totals have no run time, so this cell carries their state text.
    totals.lastrun.text = totals.cells.state;
    watched = shelfWatchPaths(table);
    // Raised last, when everything it announces is in place.
    ++revision;
}

std::optional<int> ShelfLogic::rowDblClick(int row) const {
    // With three rows, 0 to 2 are accepted; -1 and 3 give nothing. The sign is tested before the
    // cast, which would turn a negative row into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return std::nullopt;
    return rows[static_cast<std::size_t>(row)].position;
}

}  // namespace sw
