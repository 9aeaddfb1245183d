// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShelfLogic.h"

#include "dat/ToolDats.h"

namespace sw {

namespace fs = std::filesystem;

namespace {

// Turns the computed shelf table into lines of display text for a window. refresh gathers the
// sources, computes the table and rebuilds the rows, the totals and the watched paths from it.
// rowDblClick answers from those stored rows, so it finds nothing before the first refresh.
std::string toolText(const ShelfRow& row) {
    if (row.toolpath.empty()) return "not located";
    if (row.toolMissing) return "missing: " + row.toolpath.string();
    return "located";
}

}  // namespace

ShelfLogic::ShelfLogic(const curator& state, Desktop& desktop) : m_state(state), m_desktop(desktop) {}

void ShelfLogic::refresh() {
    ShelfSources sources;
    sources.base = m_state.progdir;
    sources.home = m_desktop.homeDirectory();
    sources.isReadOnlyMedium = [this](const fs::path& dir) { return m_desktop.isReadOnlyMedium(dir); };
    sources.datsOf = [this](const SystemRecord& record) { return dat::shelfDat(record, datenvironment); };
    const ShelfTable table = computeShelf(m_state.systems, sources);

    rows.clear();
    for (const ShelfRow& row : table.rows) {
        ShelfLine line;
        line.position = row.position;
        line.system = row.displayname;
        line.tool = toolText(row);
        line.romdir = row.romdir.string();
        line.cells = shelfCells(row);
        // Rows in another state keep an empty value, so no bar is drawn for them.
        if (row.state == ShelfRow::State::run) line.permille = shelfPermille(row.had(), row.known);
        line.broken = row.state == ShelfRow::State::broken;
        rows.push_back(std::move(line));
    }
    totals = ShelfLine{};
    totals.system = "All systems";
    totals.cells = shelfTotalCells(table);
    totals.permille = shelfPermille(table.had, table.known);
    watched = shelfWatchPaths(table);
    // Raised last, when the rows, totals and watched paths already belong together.
    ++revision;
}

std::optional<int> ShelfLogic::rowDblClick(int row) const {
    // The sign is tested before the cast, since a negative row would wrap to a huge index. With
    // three rows, 0 to 2 are accepted.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return std::nullopt;
    return rows[static_cast<std::size_t>(row)].position;
}

}  // namespace sw
