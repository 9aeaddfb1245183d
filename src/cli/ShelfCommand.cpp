// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"
#include "Command.h"

#include "dat/DataFolders.h"
#include "dat/ToolDats.h"

#include "core/Shelf.h"
#include "core/ToolRequest.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace sw::cli {

namespace {

namespace fs = std::filesystem;

/** A field for a spreadsheet: quoted when it holds a comma, a quote or a line end. */
std::string csvField(std::string_view text) {
    // Text without any of these characters goes out unquoted, and so does an empty field.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled, so a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

/** The percentage as a plain number for a spreadsheet: "83.3". */
std::string csvPercent(std::int64_t had, std::int64_t known) {
    const auto permille = shelfPermille(had, known);
    // Works in whole tenths of a percent to avoid floating point: 833 gives 83 and 3, hence
    // "83.3", and 5 gives "0.5". Without a value the field stays empty.
    return permille ? std::to_string(*permille / 10) + "." + std::to_string(*permille % 10) : "";
}

// Writes one row per system and no totals row, so a spreadsheet can sum the columns itself. The
// state has its own column here, whereas printTable puts it in place of an absent run time.
void printCsv(const ShelfTable& table, std::ostream& out) {
    out << "short name,had,known,percent,dat,last run,state\n";
    for (const ShelfRow& row : table.rows) {
        const ShelfCells c = shelfCells(row);
        // Computed from the numbers instead of taken from the cells, and left empty for a system
        // whose state is not a completed run.
        const std::string percent = row.state == ShelfRow::State::run ? csvPercent(row.had(), row.known) : "";
        // Each of these six fields is followed by a comma; the state comes after the loop because
        // it ends the row. Control characters are escaped before quoting, so a line feed in a DAT
        // name cannot split a row.
        for (const std::string& field : {c.shortname, c.had, c.known, percent, c.dat, c.lastrun})
            out << csvField(printable(field)) << ',';
        out << csvField(printable(c.state)) << '\n';
    }
}

// Collects all lines as text first, heading and totals included, because a column's width is known
// only once its longest cell has been seen. The second pass then pads and prints.
void printTable(const ShelfTable& table, std::ostream& out) {
    using Line = std::array<std::string, 6>;
    std::vector<Line> lines{{"SYSTEM", "HAD", "KNOWN", "PERCENT", "DAT", "LAST RUN"}};
    auto add = [&](const ShelfCells& c) {
        // A system that has no run shows its state where the run's time would be.
        lines.push_back({c.shortname, c.had, c.known, c.percent, printable(c.dat),
                         printable(c.lastrun.empty() ? c.state : c.lastrun)});
    };
    for (const ShelfRow& row : table.rows) add(shelfCells(row));
    ShelfCells total = shelfTotalCells(table);
    total.dat = "";
    // The last column of the totals line carries the state text of the totals, as there is no
    // single run time to show.
    total.lastrun = total.state;
    add(total);
    std::array<std::size_t, 6> width{};
    for (const Line& line : lines)
        for (std::size_t i = 0; i < width.size(); ++i) width[i] = std::max(width[i], line[i].size());
    for (const Line& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Cannot wrap below zero, since the width is the largest size found in that column.
            // With a width of 5, the cell "120" gets two spaces in front in a number column, or
            // behind it in a word column.
            const std::size_t pad = width[i] - line[i].size();
            // Numbers to the right, words to the left; the last column is not padded.
            if (i >= 1 && i <= 3)
                text += std::string(pad, ' ') + line[i];
            else
                text += line[i] + (i + 1 < line.size() ? std::string(pad, ' ') : "");
            if (i + 1 < line.size()) text += "  ";
        }
        out << text << '\n';
    }
}

// Checks the arguments, finds the folder, loads its records and hands them with a set of lookups
// to computeShelf; the finished table then goes to one of the two printers. "--csv" may stand
// before or after the directory, and a lone "-" counts as a directory name.
int run(std::span<const std::string> args, Io io) {
    bool csv = false;
    std::vector<std::string> dirs;
    for (const std::string& arg : args) {
        if (arg == "--csv")
            csv = true;
        else if (arg.starts_with("-") && arg != "-")
            return usageError(io, "shelf", "unknown option " + arg);
        else
            dirs.push_back(arg);
    }
    if (dirs.size() > 1) {
        return usageError(io, "shelf", "at most one directory");
    }
    const dat::DataEnvironment env = dat::dataEnvironment();
    // The folder the installed program starts in.
    const fs::path dir = dirs.empty() ? dat::programDataDirectory(env) : fs::path(dirs.front());
    // Reached without a directory argument when the environment yields no data folder. Going on
    // would turn the empty path into a relative one.
    if (dir.empty()) {
        io.err << "shelf: neither XDG_DATA_HOME nor HOME is set; name the folder\n";
        return kBadInput;
    }
    auto systems = recordsOfDirectory(dir);
    if (!systems) {
        io.err << systems.error().message << '\n';
        return kBadInput;
    }
    ShelfSources sources;
    sources.base = dir;
    sources.home = env.home;
    sources.isReadOnlyMedium = [](const fs::path& romdir) { return isReadOnlyMedium(romdir); };
    // Holds env by reference, so env has to outlive every use of sources. Both are locals of this
    // function and env is declared first, so it is destroyed last.
    sources.datsOf = [&env](const SystemRecord& record) { return dat::shelfDat(record, env); };
    const ShelfTable table = computeShelf(*systems, sources);
    if (csv)
        printCsv(table, io.out);
    else
        printTable(table, io.out);
    return kOk;
}

// The name is what findCommand compares, exactly and with case. For "--help" or "-h" among the
// arguments main prints the usage text and does not call run.
const Command kShelf{"shelf", "every system's completeness, DAT and last run",
                     "Usage: shelfwarden-cli shelf [--csv] [DIR]\n\n"
                     "Reads DIR/settings.ini without changing it (DIR defaults to the folder the\n"
                     "installed program starts in, $XDG_DATA_HOME/shelfwarden) and prints one line per\n"
                     "system, in the order of the system selector: short name, ROMs had and known\n"
                     "(from the first line of the Miss report, in the ROM directory or, for a\n"
                     "read-only medium, in the home directory), the percentage had, the DAT the tool\n"
                     "reads (name and version from its header; \"no DAT\"; \"DAT unknown\" for a Windows\n"
                     "tool) and the time of the last run (the Miss report's modification time, ISO\n"
                     "8601). A system without a run says so in that column (\"never run\", \"no ROM\n"
                     "folder\", or what is wrong with its folder, report or DAT). A last line gives\n"
                     "the totals. Only first lines, DAT headers and file times are read; nothing is\n"
                     "written.\n\n"
                     "  --csv   comma-separated, for a spreadsheet: a header row, then one row per\n"
                     "          system with the columns short name, had, known, percent, dat,\n"
                     "          last run and state\n\n"
                     "Exit status: 0 printed; 1 standard output cannot be written; 2 no usable\n"
                     "settings.ini (named on standard error).\n",
                     &run};
// Has to stay below kShelf, whose address it puts in the command table. That table is created on
// first use, so the order in which the commands' files are initialised does not matter, and
// commands() sorts by name afterwards.
const Registration kRegistration{kShelf};

}  // namespace

}  // namespace sw::cli
