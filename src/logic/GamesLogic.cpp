// SPDX-License-Identifier: GPL-3.0-or-later
#include "GamesLogic.h"

#include "MainFormLogic.h"

#include "core/CsvReader.h"
#include "core/FileNames.h"
#include "core/LineReader.h"
#include "core/Shelf.h"
#include "core/ToolCommand.h"
#include "core/TextUtil.h"
#include "core/ToolRequest.h"

#include <algorithm>
#include <map>
#include <set>

namespace sw {

namespace fs = std::filesystem;

namespace {

/** The report's columns the window reads; the others (kinds) are passed by. */
constexpr std::array<std::string_view, 9> kNeeded{"system", "game", "status", "path", "roms",
                                                  "missing_roms", "regions", "languages", "chosen"};

// Splits at each "; " and returns views into the caller's text, so that text must outlive the
// result. "a; b" gives "a" and "b", empty text gives no parts, and a leading separator gives an
// empty first part, which callers have to expect.
std::vector<std::string_view> parts(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t at = text.find("; ");
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 2);
    }
    return out;
}

// Folds ASCII letters only and leaves other bytes alone, so UTF-8 text stays intact. The search
// text and the searched text both go through here; folding only one of them would lose matches.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Looks at the last extension in any letter case: "Game.ZIP" is an archive name, "Game.zip.txt" is
// not. It judges by the name alone and opens no file.
bool isArchiveName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = name.substr(dot);
    return equalsIgnoreCase(ext, ".zip") || equalsIgnoreCase(ext, ".7z") || equalsIgnoreCase(ext, ".rar");
}

// Cuts at the last dot only, so "a.b.zip" becomes "a.b". A name whose only dot comes first, such
// as ".zip", is kept whole rather than becoming empty.
std::string_view withoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// A comma goes in wherever the digits still to be written are a multiple of three. For 1234 that
// is at the second digit, with three left, giving "1,234"; the test for i > 0 keeps 123 from
// becoming ",123".
std::string withThousands(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

/** The lines of a report below its heading (the first line and the blank one after it). */
Result<std::vector<std::string>> listedNames(const fs::path& file) {
    auto lines = readLines(file, 1 << 16);
    if (!lines) return lines.error();
    std::vector<std::string> names;
    // Starting at the second line skips the heading, and the test for empty lines drops the blank
    // one. An empty file gives an empty list of names, not an error.
    for (std::size_t i = 1; i < lines->size(); ++i)
        if (!(*lines)[i].empty()) names.push_back(std::move((*lines)[i]));
    return names;
}

}  // namespace

std::string_view gameStatusText(GameStatus status) {
    switch (status) {
    case GameStatus::had: return "had";
    case GameStatus::misnamed: return "misnamed";
    case GameStatus::incomplete: return "incomplete";
    case GameStatus::missing: return "missing";
    case GameStatus::duplicate: return "duplicate";
    }
    return "";
}

// Each part of the path is reduced to a holder, its outermost archive or else the file itself, and
// the first part whose holder and parent folder both lack the game's name settles the answer. For
// the game "Foo", "sub/Foo.zip/x.bin" passes through the archive and "Foo/x.bin" through the
// folder. A path without parts gives false.
bool isMisnamed(std::string_view game, std::string_view path) {
    const std::optional<std::string> asFile = fileNameOf(game);
    const auto named = [&](std::string_view name) { return name == game || (asFile && name == *asFile); };
    for (const std::string_view part : parts(path)) {
        // The archive that holds a member is what carries the game's name; else the file itself.
        std::vector<std::string_view> components;
        for (std::string_view rest = part; !rest.empty();) {
            const std::size_t slash = rest.find('/');
            components.push_back(rest.substr(0, slash));
            if (slash == std::string_view::npos) break;
            rest.remove_prefix(slash + 1);
        }
        // An empty part, as from a path that starts with "; ", names no file that could carry the
        // game's name. Returning here also keeps the subtraction below from wrapping around.
        if (components.empty()) return true;
        std::size_t holder = components.size() - 1;
        // The last component is left out because it already is the holder. The search stops at the
        // outermost archive: in "a.zip/b.zip/c.bin" the holder is "a.zip", the file that lies on
        // the disk.
        for (std::size_t i = 0; i + 1 < components.size(); ++i)
            if (isArchiveName(components[i])) {
                holder = i;
                break;
            }
        // Only the folder directly around the holder counts: "Foo/x.bin" is in its own folder for
        // the game "Foo", "Foo/disk/x.bin" is not.
        const bool inOwnFolder = holder > 0 && named(components[holder - 1]);
        if (!named(withoutExtension(components[holder])) && !inOwnFolder) return true;
    }
    return false;
}

// Finds the columns by their heading, so their order and any further columns don't matter, then
// turns each record into a line. The first bad record fails the whole read, so a caller gets a
// complete table or an error, not a part of one.
Result<GamesTable> readGamesCsv(const fs::path& file, std::string_view system) {
    auto reader = CsvReader::open(file);
    if (!reader) return reader.error();
    std::vector<std::string> fields;
    const auto notAReport = [&](std::string why) {
        return Error{file.string() + ": " + why + "; it is not a CSV report of shelfwarden-audit."};
    };
    // A false result means either the end of the file or a read error, so the reader's error is
    // asked for before the file is called empty.
    if (!reader->next(fields)) {
        if (reader->error()) return *reader->error();
        return notAReport("the file is empty");
    }
    // Holds the field index of each name in kNeeded, in that order. The fixed subscripts below
    // rely on it: at[0] is the system, at[2] the status, at[8] the chosen column. Reordering
    // kNeeded without changing them would mix up the cells.
    std::array<std::size_t, kNeeded.size()> at{};
    for (std::size_t n = 0; n < kNeeded.size(); ++n) {
        const auto found = std::find(fields.begin(), fields.end(), kNeeded[n]);
        if (found == fields.end()) return notAReport("line 1 names no column \"" + std::string(kNeeded[n]) + "\"");
        at[n] = static_cast<std::size_t>(found - fields.begin());
    }
    // Kept now because the loop reads each record into the same vector that holds the header.
    const std::size_t width = fields.size();
    GamesTable table;
    while (reader->next(fields)) {
        const std::string where = "line " + std::to_string(reader->recordLine());
        // Every index in `at` is below the header's width, so this check has to come before the
        // first field is used; a short record would otherwise be read past its end.
        if (fields.size() != width)
            return notAReport(where + " has " + std::to_string(fields.size()) + " fields where the header has " + std::to_string(width));
        // Records of other systems are dropped before their status is looked at, so they neither
        // add to the unknown count nor fail the read with a status not listed here.
        if (!system.empty() && fields[at[0]] != system) continue;
        const std::string& status = fields[at[2]];
        GameLine line;
        if (status == "had") line.status = GameStatus::had;
        else if (status == "incomplete") line.status = GameStatus::incomplete;
        else if (status == "missing") line.status = GameStatus::missing;
        else if (status == "duplicate") line.status = GameStatus::duplicate;
        else if (status == "unknown") {
            // An unknown file belongs to no game, so it gets no line and lives on only in this
            // count, which counts() passes on.
            ++table.unknown;
            continue;
        } else {
            return notAReport(where + " has the status \"" + status.substr(0, 40) + "\"");
        }
        // The fields can be moved out because the needed names differ, so no column is taken
        // twice, and the next record fills the vector anew.
        line.game = std::move(fields[at[1]]);
        line.path = std::move(fields[at[3]]);
        line.roms = std::move(fields[at[4]]);
        line.missingRoms = std::move(fields[at[5]]);
        line.regions = std::move(fields[at[6]]);
        line.languages = std::move(fields[at[7]]);
        line.chosen = std::move(fields[at[8]]);
        // The report has no status for a wrong name, so it is worked out here from the finished
        // game and path. Only had lines are tested; incomplete games and duplicates keep the
        // status they came with.
        if (line.status == GameStatus::had && isMisnamed(line.game, line.path)) line.status = GameStatus::misnamed;
        table.lines.push_back(std::move(line));
    }
    // The loop ends in the same way at the end of the file and on a read error. Without this check
    // a report that broke off halfway would pass as a complete one.
    if (reader->error()) return *reader->error();
    return table;
}

// Reads both lists into one table and fails if either can't be read. Only the name and the status
// are filled in; the path, regions and other cells stay empty, which is why containingFolder
// treats such a table separately.
Result<GamesTable> readGamesLists(const fs::path& have, const fs::path& miss) {
    GamesTable table;
    for (const auto& [file, status] : {std::pair{have, GameStatus::had}, std::pair{miss, GameStatus::missing}}) {
        auto names = listedNames(file);
        if (!names) return names.error();
        for (std::string& name : *names) {
            GameLine line;
            line.game = std::move(name);
            line.status = status;
            table.lines.push_back(std::move(line));
        }
    }
    // Mixes the two lists into one order by name, comparing bytes, so capitals come before small
    // letters. Being stable, it puts the had line before the missing one when a name is in both
    // lists.
    std::stable_sort(table.lines.begin(), table.lines.end(), [](const GameLine& a, const GameLine& b) { return a.game < b.game; });
    return table;
}

// Reads the whole file into a map first and touches the table only afterwards, so a failed read
// leaves the lines as they were. Lines without an arrow, such as headings, are passed over.
Status addBetterVersions(GamesTable& table, const fs::path& betterFile) {
    auto lines = readLines(betterFile, 1 << 16);
    if (!lines) return lines.error();
    std::map<std::string, std::string, std::less<>> better;
    for (const std::string& text : *lines) {
        const std::size_t arrow = text.find(" -> ");
        // The separator is four characters long: in "A -> B" it is found at 1, so the key is "A"
        // and the value starts at 5. If a game is named twice, emplace keeps its first entry.
        if (arrow != std::string::npos) better.emplace(text.substr(0, arrow), text.substr(arrow + 4));
    }
    // Duplicates carry a game's name too but are only further copies, so the advice stays on the
    // game's own line.
    for (GameLine& line : table.lines)
        if (line.status != GameStatus::duplicate)
            if (const auto found = better.find(line.game); found != better.end()) line.better = found->second;
    return success();
}

std::string_view gameColumnTitle(GameColumn column) {
    switch (column) {
    case GameColumn::game: return "Game";
    case GameColumn::status: return "Status";
    case GameColumn::path: return "File";
    case GameColumn::roms: return "ROMs";
    case GameColumn::missingRoms: return "Missing ROMs";
    case GameColumn::regions: return "Regions";
    case GameColumn::languages: return "Languages";
    case GameColumn::chosen: return "Chosen";
    case GameColumn::better: return "Better version";
    }
    return "";
}

// The view points into the line or at a fixed text, so it may be used only while the line exists
// unchanged. Sorting in refilter goes through here too and therefore orders by the text the user
// sees, except for the status.
std::string_view gameCell(const GameLine& line, GameColumn column) {
    switch (column) {
    case GameColumn::game: return line.game;
    case GameColumn::status: return gameStatusText(line.status);
    case GameColumn::path: return line.path;
    case GameColumn::roms: return line.roms;
    case GameColumn::missingRoms: return line.missingRoms;
    case GameColumn::regions: return line.regions;
    case GameColumn::languages: return line.languages;
    case GameColumn::chosen: return line.chosen;
    case GameColumn::better: return line.better;
    }
    return "";
}

// Both are kept as references and must outlive this object.
GamesLogic::GamesLogic(const curator& state, Desktop& desktop) : m_state(state), m_desktop(desktop) {}

// Works out the shelf anew, checks that the row has a tool, a ROM folder and a report folder, then
// either reads the two lists at once or runs the tool and reads its report when the outcome
// arrives. The window's fields are set only after the lines were read, so a failed attempt leaves
// the earlier listing in place.
void GamesLogic::open(int position, std::function<void()> shown) {
    ShelfSources sources;
    sources.base = m_state.progdir;
    sources.home = m_desktop.homeDirectory();
    sources.isReadOnlyMedium = [this](const fs::path& dir) { return m_desktop.isReadOnlyMedium(dir); };
    const ShelfTable shelf = computeShelf(m_state.systems, sources);
    // The position comes from a selector and may be negative when nothing is chosen; testing that
    // first keeps the cast to an unsigned type from turning it into a huge index.
    if (position < 0 || static_cast<std::size_t>(position) >= shelf.rows.size()) {
        m_desktop.message("Choose a system first: its games are listed from its DATs.");
        return;
    }
    const ShelfRow& row = shelf.rows[static_cast<std::size_t>(position)];
    if (row.toolpath.empty()) {
        m_desktop.message("Locate the audit tool of " + row.displayname + " first, with Settings > Change Path.");
        return;
    }
    if (row.romdir.empty()) {
        m_desktop.message("Choose the ROM folder of " + row.displayname + " first: its games are looked for there.");
        return;
    }
    if (row.reportdir.empty()) {
        m_desktop.error(row.romdir.string() + ": " + row.problem + ".");
        return;
    }
    // These are copies because `row` points into the local shelf, which is gone once this method
    // returns, while the tool's outcome handler still needs the names.
    const std::string toolName = row.toolpath.filename().string();
    const std::string name = row.displayname;
    const fs::path romfolder = row.romdir;
    const ReportNames names(row.shortname);
    if (!isOwnAuditTool(row.toolpath)) {
        const fs::path have = row.reportdir / names.have, miss = row.reportdir / names.miss;
        std::error_code ec;
        // Both lists are required, since one alone would show only half of the games. With the
        // error code overload, a check that fails counts as a list that isn't there instead of
        // throwing.
        if (!fs::exists(miss, ec) || !fs::exists(have, ec)) {
            m_desktop.message(toolName + " is not shelfwarden-audit, so only its Have and Miss lists can tell the games of " + name +
                              ", and there are none in " + row.reportdir.string() + " yet: run List first.");
            return;
        }
        auto lines = readGamesLists(have, miss);
        if (!lines) {
            m_desktop.error(lines.error().message);
            return;
        }
        // The fields that describe the listing are set before show(), which raises the revision,
        // so whoever reacts to the new revision finds a title and source that match the lines.
        title = "Games of " + name;
        romdir = romfolder;
        fromLists = true;
        onegameColumns = false;
        source = toolName + " is not shelfwarden-audit: only its Have and Miss lists (" + have.filename().string() + ", " +
                 miss.filename().string() + ") are shown, so a game is had or missing, with neither its file nor its regions.";
        show(std::move(*lines));
        if (shown) shown();
        return;
    }
    const fs::path folder = cachedir.empty() ? m_desktop.cacheDirectory() : cachedir;
    std::error_code ec;
    // A folder that already exists is no error here, so `ec` is set only when the folder can't be
    // had.
    fs::create_directories(folder, ec);
    if (ec) {
        m_desktop.error("Cannot create the cache folder " + folder.string() + ": " + ec.message() + ".");
        return;
    }
    const fs::path csv = folder / ("games-" + row.shortname + ".csv");
    // A report left by an earlier run is never taken for this run's.
    fs::remove(csv, ec);
    // Removing a file that doesn't exist sets no error, so the first run passes; only an old
    // report that can't be deleted stops the listing.
    if (ec) {
        m_desktop.error("Cannot remove the earlier report " + csv.string() + ": " + ec.message() + ".");
        return;
    }
    std::vector<std::string> arguments{"list"};
    if (recursive) arguments.emplace_back("recursive");
    arguments.insert(arguments.end(), {"--report-csv", csv.string()});
    for (std::string& option : oneGameArguments(onegame)) arguments.push_back(std::move(option));
    auto command = toolCommand(row.toolpath.string(), arguments, false);
    if (!command) {
        m_desktop.error(command.error().message);
        return;
    }
    // An empty path stands for "one game, one ROM is off" and makes the outcome handler skip the
    // better versions.
    const fs::path betterFile = onegame.onegame ? row.reportdir / (row.shortname + "Better.txt") : fs::path();
    const bool withOneGame = onegame.onegame;
    // The handler holds copies of the names, paths and the one-game choice, so it describes the
    // run as it was started even if the preferences change meanwhile. It also holds `this`, so
    // this object must still exist when the outcome arrives.
    m_desktop.runTool(*command, romfolder, "Games of " + name + ": " + toolName + " list",
                      [this, csv, betterFile, toolName, name, romfolder, withOneGame, shown](const ToolOutcome& outcome) {
                          if (!outcome.started) {
                              m_desktop.error("Cannot start " + toolName + ": " + outcome.error);
                              return;
                          }
                          // Tested before the general failure below, so a listing the user stopped
                          // gives a plain message and not an error with the tool's output.
                          if (outcome.stopRequested || outcome.exitCode == kToolStoppedOnRequest) {
                              m_desktop.message("The listing of the games of " + name + " was stopped.");
                              return;
                          }
                          if (outcome.crashed || outcome.exitCode != 0) {
                              const std::string said = lastLines(outcome.errorOutput, 12);
                              m_desktop.error(toolName + " could not list the games of " + name + "." + (said.empty() ? "" : "\n\n" + said));
                              return;
                          }
                          // No system is given, so every record of the report is taken.
                          auto lines = readGamesCsv(csv, {});
                          if (!lines) {
                              m_desktop.error(lines.error().message);
                              return;
                          }
                          // A Better list that isn't there is passed over in silence. One that
                          // can't be read is reported, but the games are still shown, only without
                          // their better versions.
                          if (!betterFile.empty()) {
                              std::error_code missing;
                              if (fs::exists(betterFile, missing))
                                  if (const Status read = addBetterVersions(*lines, betterFile); !read) m_desktop.error(read.error().message);
                          }
                          title = "Games of " + name;
                          romdir = romfolder;
                          fromLists = false;
                          onegameColumns = withOneGame;
                          source = "From the report of " + toolName + " on " + homeShortened(romfolder, m_desktop.homeDirectory()) +
                                   (withOneGame ? ", one game, one ROM." : ".");
                          show(std::move(*lines));
                          if (shown) shown();
                      });
}

// Replaces the table and rebuilds what is derived from it: the search texts, the region choices
// and, through refilter, the visible indexes. New lines have to come in this way, because refilter
// reads m_haystack at the same index as the table's line.
void GamesLogic::show(GamesTable lines) {
    table = std::move(lines);
    m_haystack.clear();
    m_haystack.reserve(table.lines.size());
    std::set<std::string, std::less<>> found;
    for (const GameLine& line : table.lines) {
        // The line break between name and path keeps a search from matching across the two: with
        // the game "Foo" and the path "bar.zip", "foobar" finds nothing.
        m_haystack.push_back(lower(line.game) + '\n' + lower(line.path));
        for (const std::string_view region : parts(line.regions))
            if (!region.empty() && !found.contains(region)) found.emplace(region);
    }
    regions.assign(found.begin(), found.end());
    // The filter is cleared because a region chosen for the last system may not occur in this one,
    // which would leave the window empty for no visible reason.
    filterText.clear();
    filterStatus.reset();
    filterRegion.clear();
    refilter();
}

void GamesLogic::setFilter(std::string text, std::optional<GameStatus> status, std::string region) {
    filterText = std::move(text);
    filterStatus = status;
    filterRegion = std::move(region);
    refilter();
}

// Without a column the direction has no effect, and the lines return to the table's order.
void GamesLogic::sortBy(std::optional<GameColumn> column, bool descending) {
    sortColumn = column;
    sortDescending = descending;
    refilter();
}

// Builds the visible indexes from the table each time instead of narrowing or re-sorting the old
// ones. A widened filter thus brings lines back, and the stable sort starts from the table's
// order, not from the last sort. The table itself isn't moved or changed.
void GamesLogic::refilter() {
    const std::string needle = lower(filterText);
    visible.clear();
    for (std::size_t i = 0; i < table.lines.size(); ++i) {
        const GameLine& line = table.lines[i];
        if (filterStatus) {
            // Works in one direction only: the filter for had lets misnamed lines through, while
            // the filter for misnamed leaves out the properly named ones.
            const bool hadToo = *filterStatus == GameStatus::had && line.status == GameStatus::misnamed;
            if (line.status != *filterStatus && !hadToo) continue;
        }
        if (!filterRegion.empty()) {
            // Regions are compared whole and with their letter case: "Europe; USA" passes for
            // "USA" but not for "US".
            const auto list = parts(line.regions);
            if (std::find(list.begin(), list.end(), filterRegion) == list.end()) continue;
        }
        if (!needle.empty() && m_haystack[i].find(needle) == std::string::npos) continue;
        visible.push_back(i);
    }
    if (sortColumn) {
        const GameColumn column = *sortColumn;
        const auto less = [&](std::size_t a, std::size_t b) {
            const GameLine& x = table.lines[a];
            const GameLine& y = table.lines[b];
            // Statuses sort in the order the enum declares them, so had comes first and duplicates
            // last, not by the alphabet. Reordering the enum changes what the user sees.
            if (column == GameColumn::status) return x.status < y.status;
            // The other columns compare as text, numbers included: "10/12" comes before "2/3".
            const std::string_view s = gameCell(x, column), t = gameCell(y, column);
            return std::lexicographical_compare(s.begin(), s.end(), t.begin(), t.end(), [](char p, char q) {
                const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                // Where char is signed, the bytes of accented UTF-8 letters are negative and would
                // sort before "a"; as unsigned values they come after the ASCII letters.
                return static_cast<unsigned char>(fold(p)) < static_cast<unsigned char>(fold(q));
            });
        };
        // Descending order swaps the arguments instead of reversing the result, so lines with
        // equal cells keep the table's order in both directions. Negating `less` would not do,
        // since equal lines would then each come before the other.
        if (sortDescending) std::stable_sort(visible.begin(), visible.end(), [&](std::size_t a, std::size_t b) { return less(b, a); });
        else std::stable_sort(visible.begin(), visible.end(), less);
    }
    ++revision;
}

// `row` is a position among the visible lines, not an index into the table. The pointer goes into
// the table and is good only until show() replaces it.
const GameLine* GamesLogic::line(std::size_t row) const {
    return row < visible.size() ? &table.lines[visible[row]] : nullptr;
}

// Counts over the whole table, whatever the filter; only `shown` depends on it. A had, a misnamed
// and a duplicate line give 2 games, 2 had, 1 misnamed and 1 duplicate.
GamesCounts GamesLogic::counts() const {
    GamesCounts c;
    for (const GameLine& line : table.lines) {
        switch (line.status) {
        // Falls through on purpose: a misnamed game is also a had one, so `misnamed` is a part of
        // `had` and must not be added to it.
        case GameStatus::misnamed: ++c.misnamed; [[fallthrough]];
        case GameStatus::had: ++c.had; break;
        case GameStatus::incomplete: ++c.incomplete; break;
        case GameStatus::missing: ++c.missing; break;
        // This `continue` belongs to the loop, not the switch, and so skips the increment of
        // `games` below; a `break` would count each duplicate as a game.
        case GameStatus::duplicate: ++c.duplicates; continue;
        }
        ++c.games;
    }
    c.unknown = table.unknown;
    c.shown = visible.size();
    return c;
}

// Misnamed, duplicates and unknown files appear only when there are some; had, missing and shown
// appear even at zero. The incomplete count is left out for lists, which can't tell it: a zero
// there would claim something not known. One complete game reads "1 game: 1 had, 0 incomplete, 0
// missing · 1 shown".
std::string GamesLogic::countsText() const {
    const GamesCounts c = counts();
    std::string text = withThousands(c.games) + (c.games == 1 ? " game: " : " games: ") + withThousands(c.had) + " had";
    if (c.misnamed) text += " (" + withThousands(c.misnamed) + " misnamed)";
    if (!fromLists) text += ", " + withThousands(c.incomplete) + " incomplete";
    text += ", " + withThousands(c.missing) + " missing";
    if (c.duplicates) text += " \u00b7 " + withThousands(c.duplicates) + (c.duplicates == 1 ? " duplicate" : " duplicates");
    if (c.unknown) text += " \u00b7 " + withThousands(c.unknown) + (c.unknown == 1 ? " unknown file" : " unknown files");
    text += " \u00b7 " + withThousands(c.shown) + " shown";
    return text;
}

std::optional<fs::path> GamesLogic::containingFolder(const GameLine& line) const {
    // The lists name no file: a game had is somewhere in the ROM folder.
    if (fromLists) return line.status == GameStatus::had ? std::optional(romdir) : std::nullopt;
    const std::vector<std::string_view> list = parts(line.path);
    // A missing game has no path and thus no parts, which rowDblClick turns into its message.
    if (list.empty() || list.front().empty()) return std::nullopt;
    // The archive's folder for a member: the first component named as an archive ends the file's path.
    fs::path file;
    std::string_view rest = list.front();
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        file /= fs::path(std::string(component));
        // The component is added before this test, so the archive itself ends the path.
        // "sub/a.zip/x.bin" stops at "sub/a.zip", whose parent is a real folder; going on would
        // give the archive as the folder to open.
        if (slash == std::string_view::npos || isArchiveName(component)) break;
        rest.remove_prefix(slash + 1);
    }
    // A loose file directly in the ROM folder gives the ROM folder itself. The path is worked out
    // from its text alone, so the folder need not exist any more; rowDblClick reports when it
    // can't be opened.
    return (romdir / file).parent_path().lexically_normal();
}

void GamesLogic::rowDblClick(std::size_t row) {
    const GameLine* chosen = line(row);
    // A double-click below the last line has no game and is ignored without a message.
    if (!chosen) return;
    const auto folder = containingFolder(*chosen);
    if (!folder) {
        m_desktop.message(chosen->game + " is not in the collection: there is no folder to open.");
        return;
    }
    if (!m_desktop.exploreDirectory(*folder)) m_desktop.error("No file manager could open " + folder->string() + ".");
}

}  // namespace sw
