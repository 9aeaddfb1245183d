// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"
#include "OptionParser.h"

#include "core/Categories.h"

namespace sw::cli {

namespace {

// Looks up each name given on the command line in one section of a category file and prints the
// answers in the order given. Arguments are checked before the file is opened, and the table is
// loaded whole before the first lookup, so a bad file gives an error and no output lines. The
// command reaches the program's table through the static registration at the end.
int run(std::span<const std::string> args, Io io) {
    OptionParser options;
    if (!options.parse(args, {"--config", "--system"})) {
        return usageError(io, "category", options.error());
    }
    const auto config = options.value("--config");
    const auto system = options.value("--system");
    if (!config || !system || options.positional().empty()) {
        return usageError(io, "category", "give --config FILE, --system SHORT and at least one name");
    }
    // The one short name yields both the section to look for and the tool it belongs to, so the
    // two cannot disagree.
    auto table = readcategories(*config, sectionname(*system), toolOfShortname(*system));
    if (!table) {
        io.err << *config << ": " << table.error().message << '\n';
        return kBadInput;
    }
    const CategoryMatcher matcher(*table);
    for (const std::string& name : options.positional()) io.out << matcher.categoryof(name) << '\n';
    return kOk;
}

const Command kCategory{"category", "look up the category directory of ROM names",
                        "Usage: shelfwarden-cli category --config FILE --system SHORT NAME...\n\n"
                        "Loads the section of SHORT (a system's short name, as a Miss list's header gives\n"
                        "it: Nes, SNES, Gen...) from the category file FILE and prints, for each NAME,\n"
                        "one line: the directory of the first category whose key occurs in the name\n"
                        "(with a trailing \"/\"), or 0 when none does. Keys match with letter case\n"
                        "significant.\n\n"
                        "Exit status: 0 done; 1 standard output cannot be written; 2 FILE is missing or has\n"
                        "no section for SHORT.\n",
                        &run};
// Constructed during static initialization, so no other code has to name this command.
const Registration kRegistration{kCategory};

}  // namespace

}  // namespace sw::cli
