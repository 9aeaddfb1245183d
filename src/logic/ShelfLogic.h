// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Desktop.h"

#include "dat/DataFolders.h"

#include "core/Curator.h"
#include "core/Shelf.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw {

/** A time as the user reads it: the cell's text and the full local time for its tooltip. */
struct ShelfTimeText {
    std::string text;
    std::string tooltip;
};

/** Writes a time in the user's local time and locale; the window gives its own, the default is ISO 8601. */
using LocalTimeFormat = std::function<std::string(std::chrono::system_clock::time_point)>;

/**
 * The last run as the shelf shows it: within the 24 hours before `now` relative ("just now",
 * "1 minute ago", "5 hours ago"), else the local time `format` writes; the tooltip always the
 * full local time. A time after `now` (a clock set back) is written in full.
 */
ShelfTimeText shelfTimeText(std::chrono::system_clock::time_point now, std::chrono::system_clock::time_point time,
                            const LocalTimeFormat& format);

/** One line of the shelf window. */
struct ShelfLine {
    /** How a line reads: a run's, one without a run (in the palette's disabled text), or a problem (in the error colour). */
    enum class Tone { normal, notRun, error };
    /** The system's selector position; -1 for the totals. */
    int position = -1;
    std::string system;
    /** "located", "not located", or that the file is gone. */
    std::string tool;
    std::string romdir;
    /** The ROM folder as shown: one inside the home folder begins with "~/". */
    std::string romdirShown;
    ShelfCells cells;
    /** The completeness bar, in tenths of a percent; nothing where no bar is drawn. */
    std::optional<int> permille;
    /** The row shows a problem rather than a state. */
    bool broken = false;
    Tone tone = Tone::normal;
    /** The last run as shown, with the full time for the tooltip; empty without a run. */
    ShelfTimeText lastrun;
    /** The last run in seconds since 1970, for sorting; nothing without a run. */
    std::optional<std::int64_t> lastrunSeconds;
    /** The completeness cell's tooltip: the state in words, or the whole problem of a broken row. */
    std::string completeTip;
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

    /** The time the relative last-run texts count from. */
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
    /** How a full time is written; the window sets the user's locale. */
    LocalTimeFormat formatTime = [](std::chrono::system_clock::time_point t) { return isoTime(t); };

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
