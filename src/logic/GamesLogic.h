// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Desktop.h"

#include "core/Curator.h"
#include "core/Preferences.h"
#include "core/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** Where a game of the DATs stands in the collection, as the games window shows it. */
enum class GameStatus {
    had,
    /** Had, but its file (or archive, or folder) is not named after the game. */
    misnamed,
    incomplete,
    missing,
    /** A further file holding copies of a game's ROMs. */
    duplicate,
};

/** "had", "misnamed", "incomplete", "missing", "duplicate". */
std::string_view gameStatusText(GameStatus status);

/** One line of the games window. */
struct GameLine {
    std::string game;
    GameStatus status = GameStatus::missing;
    /** Below the ROM folder, as the report names it: "a.zip/member", several parts separated by "; ". */
    std::string path;
    /** Owned and needed, "2/3". */
    std::string roms;
    std::string missingRoms;
    std::string regions;
    std::string languages;
    /** With one game, one ROM: "yes" for the version the lists name, "no" for the others; empty without. */
    std::string chosen;
    /** The better version of the game to look for (from SHORTBetter.txt); empty when there is none. */
    std::string better;
};

/** The lines of one system: every game of its DATs with its duplicates, in the report's order. */
struct GamesTable {
    std::vector<GameLine> lines;
    /** Files and archive members no DAT knows: counted, not shown. */
    std::size_t unknown = 0;
};

/**
 * True when a had game's file is not under its DAT name: for each part of `path`, the archive
 * that holds it (or the loose file) must be named after the game, apart from its extension, or
 * lie in a folder named after it. The name may also be the one the game's name becomes as a
 * file name (a "/" made "_").
 */
bool isMisnamed(std::string_view game, std::string_view path);

/**
 * The games of `system` (every system when empty) from the audit tool's CSV report. A file
 * that cannot be read, is not such a report, or holds a row with the wrong number of fields or
 * an unknown status is an error naming the file and the line.
 */
Result<GamesTable> readGamesCsv(const std::filesystem::path& file, std::string_view system);

/** What a Have and a Miss list tell: one had line per name of the first, one missing per name of the second. */
Result<GamesTable> readGamesLists(const std::filesystem::path& have, const std::filesystem::path& miss);

/** Gives each owned game named in a SHORTBetter.txt ("owned -> better", one a line) its better version. */
Status addBetterVersions(GamesTable& table, const std::filesystem::path& betterFile);

/** The columns of the games window, in their order. */
enum class GameColumn { game, status, path, roms, missingRoms, regions, languages, chosen, better };
inline constexpr int kGameColumnCount = 9;
/** The columns' headings. */
std::string_view gameColumnTitle(GameColumn column);
/** The text of a line's cell. */
std::string_view gameCell(const GameLine& line, GameColumn column);

/** What the counts line says. */
struct GamesCounts {
    /** The games of the DATs (duplicate lines are not games). */
    std::size_t games = 0, had = 0, misnamed = 0, incomplete = 0, missing = 0, duplicates = 0, unknown = 0;
    /** The lines the filter lets through. */
    std::size_t shown = 0;
};

/** The folder the user's cache files go into: $XDG_CACHE_HOME/shelfwarden, else ~/.cache/shelfwarden; empty with neither. */
std::filesystem::path userCacheFolder();

/**
 * View > "Games of this System" and the shelf's "Games…": every game of a system's DATs with its
 * status, where it is, its regions and languages and, with one game, one ROM, whether it is the
 * chosen version and the better one to look for. With our audit tool the window asks it for its
 * CSV report (`list --report-csv` into the user's cache folder, behind the busy window); with
 * another tool it shows what its Have and Miss lists tell. It never reads the collection itself.
 * The filter (a text in the game's name or path, a status, a region) and the sort order choose
 * and order the lines the window shows, by index into the table.
 */
class GamesLogic {
public:
    GamesLogic(const curator& state, Desktop& desktop);

    /** The one-game preferences the main window holds; set before `open`. */
    OneGamePreferences onegame;
    /** Whether the audit looks into subfolders (the main window's Recursive). */
    bool recursive = false;
    /** Where the CSV report is written. */
    std::filesystem::path cachedir = userCacheFolder();

    // --- What the window shows ------------------------------------------------------------
    /** "Games of Nintendo Entertainment System". */
    std::string title;
    /** Where the lines come from, in words; says so when only the Have and Miss lists could be read. */
    std::string source;
    /** The lines come from a Have and a Miss list (another tool): only had and missing are known. */
    bool fromLists = false;
    /** The chosen and better columns apply (one game, one ROM was on). */
    bool onegameColumns = false;
    GamesTable table;
    /** The ROM folder the paths are below. */
    std::filesystem::path romdir;
    /** The table's indexes the filter lets through, in the sort order. */
    std::vector<std::size_t> visible;
    /** The regions the lines name, sorted: the region filter's choices. */
    std::vector<std::string> regions;
    /** Moves whenever the lines or the visible ones change. */
    std::uint64_t revision = 0;

    // --- The filter and the order ---------------------------------------------------------
    std::string filterText;
    /** Nothing for every status; `had` takes in the misnamed too. */
    std::optional<GameStatus> filterStatus;
    /** Empty for every region. */
    std::string filterRegion;
    std::optional<GameColumn> sortColumn;
    bool sortDescending = false;

    /**
     * Opens the games of the system at selector position `position`: runs our tool (the busy
     * window) or reads the lists. `shown` runs once the lines are there; never when the system
     * cannot be shown (a message says why).
     */
    void open(int position, std::function<void()> shown);
    /** Shows a table already read (the window's lines, the filter reset, the order kept). */
    void show(GamesTable lines);
    void setFilter(std::string text, std::optional<GameStatus> status, std::string region);
    /** Orders the lines by a column (stable: equal cells keep the report's order); nothing for the report's order. */
    void sortBy(std::optional<GameColumn> column, bool descending);
    /** The visible line `row`; nullptr past the end. */
    const GameLine* line(std::size_t row) const;
    GamesCounts counts() const;
    /** "1,234 games: 1,000 had (3 misnamed), 200 incomplete, 34 missing · 5 duplicates · 2 unknown files · 1,234 shown". */
    std::string countsText() const;
    /** A double-click on visible line `row`: its containing folder through the desktop, or a message why there is none. */
    void rowDblClick(std::size_t row);
    /** The folder that holds a line's first file (the ROM folder for a game the lists say is had); nothing for a line without a file. */
    std::optional<std::filesystem::path> containingFolder(const GameLine& line) const;

private:
    void refilter();
    void loadCsv(const std::filesystem::path& csv, const std::filesystem::path& betterFile, const std::string& tool);

    const curator& m_state;
    Desktop& m_desktop;
    /** Each line's game and path in lower case, for the text filter. */
    std::vector<std::string> m_haystack;
};

}  // namespace sw
