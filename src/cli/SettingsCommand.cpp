// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"
#include "Command.h"

#include "core/Curator.h"
#include "core/SettingsFile.h"

namespace sw::cli {

namespace {

// Prints the system records of one settings file as tab-separated lines. The path is built from
// the optional directory, the file is read into an image together with a default set of records,
// and the image's state decides whether there is anything to print. A read error, a missing file
// and a foreign file each end with their own message and the same status.
int run(std::span<const std::string> args, Io io) {
    if (args.size() > 1) {
        return usageError(io, "settings", "at most one directory");
    }
    const std::filesystem::path file = std::filesystem::path(args.empty() ? "." : args[0]) / "settings.ini";
    const curator defaults;
    auto image = readsettings(file, defaults.systems);
    if (!image) {
        io.err << image.error().message << '\n';
        return kBadInput;
    }
    // A missing file is a state of a successful read, not an error, so it has to be tested apart
    // from the check above.
    if (image->state == SettingsImage::State::missing) {
        io.err << file.string() << ": no such file\n";
        return kBadInput;
    }
    if (image->state == SettingsImage::State::foreign) {
        io.err << file.string() << ": not a settings file of version V1.4\n";
        return kBadInput;
    }
    for (int i = 0; i < kSystemCount; ++i) {
        const SystemRecord& r = image->systems[static_cast<std::size_t>(i)];
        // Fields are escaped one by one before the separators are added. A tab inside a tool path
        // thus comes out as \x09 and cannot be taken for a column break, so a line keeps its five
        // columns.
        io.out << i << '\t' << printable(r.exeText()) << '\t' << printable(r.shortnameText()) << '\t'
               << printable(r.toolpathText()) << '\t' << printable(r.romdirText()) << '\n';
    }
    return kOk;
}

const Command kSettings{"settings", "print the system records of a settings.ini",
                        "Usage: shelfwarden-cli settings [DIR]\n\n"
                        "Reads DIR/settings.ini (DIR defaults to the current directory) without changing\n"
                        "it and prints one line per system record in record order: index, tool file,\n"
                        "short name, tool path and ROM directory, separated by tabs. Control characters\n"
                        "in a field (a tab, a line feed, an escape...) are written as \\xNN.\n\n"
                        "Exit status: 0 printed; 1 standard output cannot be written; 2 bad arguments or\n"
                        "no usable settings.ini (named on standard error).\n",
                        &run};
// Stores the address of the command above, which has static storage and so stays valid for the
// whole run.
const Registration kRegistration{kSettings};

}  // namespace

}  // namespace sw::cli
