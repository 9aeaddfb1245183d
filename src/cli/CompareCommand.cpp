// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"
#include "OptionParser.h"

#include "core/Collation.h"
#include "core/MissCompare.h"

namespace sw::cli {

namespace {

// Compares two Miss lists, prints how many names each side needs from the other, and on request
// writes either set to a file. Both lists must load before they are compared, and the comparison
// must succeed before anything is printed or written. Bad input ends the run at once, while a
// failed result file only changes the exit status.
Result<MissSide> load(const std::string& file) {
    auto side = loadmissside(file);
    // The window shows this text alone; on the command line it needs the file it is about.
    if (!side && side.error().message == kNotMissList) return Error{file + ": " + side.error().message};
    return side;
}

int run(std::span<const std::string> args, Io io) {
    OptionParser options;
    if (!options.parse(args, {"--i-need", "--he-needs"})) {
        return usageError(io, "compare", options.error());
    }
    if (options.positional().size() != 2) {
        return usageError(io, "compare", "give two Miss lists, yours then his");
    }
    // The order of the two arguments carries meaning: the first is the user's list, and swapping
    // them swaps the two results.
    auto yours = load(options.positional()[0]);
    if (!yours) {
        io.err << yours.error().message << '\n';
        return kBadInput;
    }
    auto his = load(options.positional()[1]);
    if (!his) {
        io.err << his.error().message << '\n';
        return kBadInput;
    }
    // Can fail although both lists loaded, for instance when their known counts differ; that is
    // bad input too, not a failed write.
    auto result = comparemisslists(*yours, *his, Collation::forUserLocale());
    if (!result) {
        io.err << result.error().message << '\n';
        return kBadInput;
    }
    // Printed before any file is written, so the counts appear even when a result file then fails.
    io.out << "you need: " << result->youneed.size() << '\n' << "he needs: " << result->heneed.size() << '\n';
    int status = kOk;
    // Pointers pair each option with its result without copying the lists.
    for (const auto& [option, lines] : {std::pair{"--i-need", &result->youneed}, std::pair{"--he-needs", &result->heneed}}) {
        const auto file = options.value(option);
        if (!file) continue;
        if (auto written = writeresult(*file, *lines); !written) {
            io.err << written.error().message << '\n';
            // No return here: when the first file fails the second is still tried, and a later
            // success does not reset the status.
            status = kFailed;
        }
    }
    return status;
}

const Command kCompare{"compare", "compare your Miss list with another collector's",
                       "Usage: shelfwarden-cli compare MINE HIS [--i-need FILE] [--he-needs FILE]\n\n"
                       "Compares two Miss lists of the same system made with the same tool database\n"
                       "(equal known counts). Names are compared as sets in the collation of the\n"
                       "user's locale (LC_ALL, LC_COLLATE, LANG) with letter case ignored.\n"
                       "Prints \"you need: N\", the number of ROMs you miss and he has (in MINE, not in\n"
                       "HIS), and \"he needs: M\", the number he misses and you have (in HIS, not in MINE).\n\n"
                       "  --i-need FILE    write the names you need, one per line (CR LF), sorted\n"
                       "  --he-needs FILE  write the names he needs, likewise\n\n"
                       "Exit status: 0 done; 2 a file is not a Miss list, cannot be read, or the\n"
                       "two lists come from different tool versions; 1 a result file or standard output\n"
                       "cannot be written.\n",
                       &run};
const Registration kRegistration{kCompare};

}  // namespace

}  // namespace sw::cli
