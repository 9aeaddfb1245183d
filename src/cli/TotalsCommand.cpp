// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"
#include "Command.h"

namespace sw::cli {

namespace {

// Adds up the Miss report counts of the systems in one directory and prints the sum as a single
// message. The records come from recordsOfDirectory, collecttotals turns them into totals and
// totalsmessage into text. An error at either of the first two steps ends the command with
// kBadInput before anything reaches standard output.
int run(std::span<const std::string> args, Io io) {
    if (args.size() > 1) {
        return usageError(io, "totals", "at most one directory");
    }
    const std::filesystem::path dir = args.empty() ? "." : args[0];
    auto systems = recordsOfDirectory(dir);
    if (!systems) {
        io.err << systems.error().message << '\n';
        return kBadInput;
    }
    StderrNotice notice(io.err);
    // The directory is passed along with the records because relative ROM directories are resolved
    // against it. Warnings go through notice to the error stream, so redirected output holds only
    // the message.
    auto totals = collecttotals(*systems, dir, TotalsCommand::total, notice);
    if (!totals) {
        io.err << totals.error().message << '\n';
        return kBadInput;
    }
    io.out << totalsmessage(*totals) << '\n';
    return kOk;
}

const Command kTotals{"totals", "add up the missing and known ROMs of all systems",
                      "Usage: shelfwarden-cli totals [DIR]\n\n"
                      "Reads DIR/settings.ini (DIR defaults to the current directory) and adds up the\n"
                      "counts of the Miss report (SHORTmiss.txt, any letter case) in each system's ROM\n"
                      "directory; a relative ROM directory is taken from DIR. Prints\n"
                      "\"You are missing N of M known roms\". When a system has no report, a warning\n"
                      "goes to standard error once.\n\n"
                      "Exit status: 0 done; 1 standard output cannot be written; 2 no usable settings.ini,\n"
                      "or a report whose first line\n"
                      "holds no usable count (named on standard error).\n",
                      &run};
const Registration kRegistration{kTotals};

}  // namespace

}  // namespace sw::cli
