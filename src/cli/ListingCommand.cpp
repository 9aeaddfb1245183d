// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"
#include "Command.h"

namespace sw::cli {

namespace {

// Writes a combined report for the systems recorded in one directory. The records are loaded
// first, the totals are collected from them, and the result then goes to the output file, each
// step running only if the one before it succeeded. Warnings met while collecting go through a
// notice object to the error stream. The registration at the end makes the command reachable by
// name.
int run(std::span<const std::string> args, Io io) {
    if (args.empty() || args.size() > 2) {
        return usageError(io, "listing", "give the output file and at most one directory");
    }
    const std::filesystem::path out = args[0];
    const std::filesystem::path dir = args.size() > 1 ? args[1] : ".";
    auto systems = recordsOfDirectory(dir);
    if (!systems) {
        io.err << systems.error().message << '\n';
        return kBadInput;
    }
    StderrNotice notice(io.err);
    // The output path has not been passed to any call so far, so unusable input ends the command
    // before an existing file is touched.
    auto totals = collecttotals(*systems, dir, TotalsCommand::listing, notice);
    if (!totals) {
        io.err << totals.error().message << '\n';
        return kBadInput;
    }
    // A failure here gives kFailed, while the two earlier ones are input errors and give
    // kBadInput.
    if (auto written = writelisting(*totals, out); !written) {
        io.err << written.error().message << '\n';
        return kFailed;
    }
    return kOk;
}

const Command kListing{"listing", "write one file with the Miss reports of all systems",
                       "Usage: shelfwarden-cli listing OUT [DIR]\n\n"
                       "Reads DIR/settings.ini (DIR defaults to the current directory) and writes OUT:\n"
                       "\"You are missing N of M known roms\" over all systems, an empty line, then each\n"
                       "system's Miss report as it is, followed by two line ends (CR LF). When a system\n"
                       "has no report, a warning goes to standard error once. OUT is replaced only when\n"
                       "the whole listing was written.\n\n"
                       "Exit status: 0 done; 2 no usable settings.ini or an unreadable report (named on\n"
                       "standard error); 1 OUT or standard output cannot be written.\n",
                       &run};
const Registration kRegistration{kListing};

}  // namespace

}  // namespace sw::cli
