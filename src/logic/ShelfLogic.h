// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Desktop.h"

#include "dat/DataFolders.h"

#include "core/Curator.h"
#include "core/Shelf.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sw {

/** One line of the shelf window. */
struct ShelfLine {
    /** The system's selector position; -1 for the totals. */
    int position = -1;
    std::string system;
    /** "located", "not located", or that the file is gone. */
    std::string tool;
    std::string romdir;
    ShelfCells cells;
    /** The completeness bar, in tenths of a percent; nothing where no bar is drawn. */
    std::optional<int> permille;
    /** The row shows a problem rather than a state. */
    bool broken = false;
};

/**
 * View > Shelf: every system's completeness in one table, beside the main window. It reads
 * the records in memory (what the main window shows), looks where the tool writes each report
 * and reads only first lines and file times. A double-click hands the main window a selector
 * position to choose, as the selector would.
 */
class ShelfLogic {
public:
    ShelfLogic(const curator& state, Desktop& desktop);

    /** Where DATs are looked for: the data directories of the environment. */
    dat::DataEnvironment datenvironment = dat::dataEnvironment();

    /** One line per system in selector order. */
    std::vector<ShelfLine> rows;
    ShelfLine totals;
    /** The folders and files whose change calls for a refresh. */
    std::vector<std::filesystem::path> watched;
    /** Moves on every refresh. */
    std::uint64_t revision = 0;

    /** Reads the shelf again. */
    void refresh();
    /** The selector position a double-click on line `row` chooses; nothing for the totals or no line. */
    std::optional<int> rowDblClick(int row) const;

private:
    const curator& m_state;
    Desktop& m_desktop;
};

}  // namespace sw
