// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"

#include "core/MissList.h"

namespace sw::cli {

namespace {

// Reports on the Miss lists given as arguments, one after the other. For each file, control runs
// from the header read through both counts to a four-line block, and a failed step writes its
// message and moves on to the next file. The command object ties this function to its name and
// help text, and the registration enters it in the table that main searches.
int run(std::span<const std::string> args, Io io) {
    if (args.empty()) {
        return usageError(io, "info", "no file given");
    }
    int status = kOk;
    bool first = true;
    for (const std::string& file : args) {
        auto header = readMissHeader(file);
        if (!header) {
            io.err << header.error().message << '\n';
            // The status is never set back, so one bad file decides the result even when later
            // files print normally.
            status = kBadInput;
            continue;
        }
        const auto missing = missingCount(*header);
        const auto known = knownCount(*header);
        if (!missing || !known) {
            // When both counts fail, the missing count is the one named.
            io.err << countError(file, missing ? "known" : "missing").message << '\n';
            status = kBadInput;
            continue;
        }
        // Follows printed blocks, not arguments: if the first of three files fails, the only empty
        // line stands between the second and the third.
        if (!first) io.out << '\n';
        first = false;
        io.out << "misslist: " << (ismisslist(*header) ? "yes" : "no") << '\n'
               << "missing: " << *missing << '\n'
               << "known: " << *known << '\n'
               << "system: " << misssystem(*header) << '\n';
    }
    return status;
}

const Command kInfo{"info", "read the first line of Miss lists",
                    "Usage: shelfwarden-cli info FILE...\n\n"
                    "For each file, prints whether it is a Miss list, its missing and known counts and\n"
                    "its system's short name, as four lines; files are separated by an empty line.\n"
                    "A file whose counts cannot be read is reported on standard error after the\n"
                    "other files.\n\n"
                    "Exit status: 0 done; 1 standard output cannot be written; 2 no file given, or a\n"
                    "file whose counts cannot be read.\n",
                    &run};
const Registration kRegistration{kInfo};

}  // namespace

}  // namespace sw::cli
