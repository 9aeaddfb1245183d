// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"
#include "Command.h"
#include "OptionParser.h"

#include "core/Categories.h"
#include "core/CopyNeeded.h"
#include "core/SeparatorRule.h"

namespace sw::cli {

namespace {

// Copies the files named by a list from one directory to another and prints the log of what
// happened. Options, directories, separator, categories and list are checked in that order, each
// failure returning before the copy starts, so bad input never leaves a half-done copy. The
// gathered settings travel in one CopyOptions to copyneeded, whose report gives both the output
// and the exit status.
int run(std::span<const std::string> args, Io io) {
    OptionParser options;
    if (!options.parse(args, {"--from", "--to", "--sep", "--categories", "--system"})) {
        return usageError(io, "copy", options.error());
    }
    const auto from = options.value("--from");
    const auto to = options.value("--to");
    if (!from || !to || options.positional().size() != 1) {
        return usageError(io, "copy", "give --from, --to and one list");
    }
    for (const auto& dir : {*from, *to}) {
        // With an error code the check does not throw: a path that cannot be examined counts as
        // not being a directory and gets the same message.
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            io.err << "copy: " << dir << " is not a directory\n";
            return kBadInput;
        }
    }
    CopyOptions copy;
    copy.from = *from;
    copy.to = *to;
    // Without --sep the default of CopyOptions stays in force.
    if (const auto sep = options.value("--sep")) {
        auto c = parseSeparator(*sep);
        if (!c) {
            io.err << "copy: --sep takes " << separatorRuleText() << "\n";
            return kBadInput;
        }
        copy.sep = std::move(*c);
    }
    // Declared outside the block that fills it because copy.categories keeps a pointer to it; it
    // has to live until copyneeded returns.
    CategoryTable table;
    const auto config = options.value("--categories");
    const auto system = options.value("--system");
    // Both or neither: the file is of no use without the section to read, nor the short name
    // without a file.
    if (config.has_value() != system.has_value()) {
        return usageError(io, "copy", "--categories and --system go together");
    }
    if (config) {
        auto loaded = readcategories(*config, sectionname(*system), toolOfShortname(*system));
        if (!loaded) {
            io.err << *config << ": " << loaded.error().message << '\n';
            return kBadInput;
        }
        table = std::move(*loaded);
        // Set only after a successful load, so without --categories the copy keeps the pointer's
        // default.
        copy.categories = &table;
    }
    auto names = listNames(options.positional()[0]);
    if (!names) {
        io.err << names.error().message << '\n';
        return kBadInput;
    }
    // Problems with single names do not end the run; they come back as lines of the log.
    const CopyReport report = copyneeded(*names, copy);
    // Log lines can hold names taken from the list, so they go through printable before they reach
    // the terminal.
    for (const std::string& line : report.log) io.out << printable(line) << '\n';
    // Only the failed count decides the status: with log lines but a count of 0 the command still
    // returns kOk.
    return report.failed > 0 ? kFailed : kOk;
}

const Command kCopy{"copy", "copy the ROM files of a list into a folder",
                    "Usage: shelfwarden-cli copy --from DIR --to DIR [--sep C]\n"
                    "                            [--categories FILE --system SHORT] LIST\n\n"
                    "For each name of LIST (a Miss list, whose two header lines are skipped, or a plain\n"
                    "list such as a saved \"he needs\" result), copies the file NAME.* found in the\n"
                    "--from directory (the first in byte order) into the --to directory, never over an\n"
                    "existing file. Then prints the log: \"Couldn't find\" lines, names that are not plain\n"
                    "file names, then a line per copy that did not happen: \"Already exist in destination\n"
                    "directory : \" when a file of that name is there, else \"Couldn't copy to \" with the\n"
                    "reason; \"No error\" alone when every file was copied.\n\n"
                    "  --sep C            the file names have C in place of blanks\n"
                    "  --categories FILE  the ROMs lie in the category directories of FILE's section\n"
                    "  --system SHORT     for SHORT (Nes, SNES, Gen...)\n\n"
                    "Exit status: 0 the list was processed (see the log); 1 a copy failed for another\n"
                    "reason than an existing file (a full disk...), or standard output cannot be\n"
                    "written; 2 bad options, a missing\n"
                    "directory, an unreadable list or categories.\n",
                    &run};
const Registration kRegistration{kCopy};

}  // namespace

}  // namespace sw::cli
