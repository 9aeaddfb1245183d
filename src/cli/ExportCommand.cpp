// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"
#include "Command.h"
#include "OptionParser.h"

#include "core/Categories.h"
#include "core/FtpExport.h"
#include "core/SeparatorRule.h"

namespace sw::cli {

namespace {

// Turns a list of ROM names into a download list for one of two FTP clients. The options are
// gathered and checked first, then the source list is read, then the categories, since the system
// may come from the list's own header. The output is written last, from the names, the options and
// the optional table. Bad input returns kBadInput and a failed write kFailed, while names left out
// are reported without changing the status.
int run(std::span<const std::string> args, Io io) {
    OptionParser options;
    if (!options.parse(args, {"--client", "--server-dir", "--local-dir", "--ext", "--sep", "--categories", "--system"})) {
        return usageError(io, "export", options.error());
    }
    const auto clientName = options.value("--client");
    const auto serverdir = options.value("--server-dir");
    if (!clientName || !serverdir || options.positional().size() != 2) {
        return usageError(io, "export", "give --client, --server-dir, the list and the output file");
    }
    // Empty for a name that is no known client, which is told apart from a missing --client above.
    const auto client = ftpclient(*clientName);
    if (!client) {
        io.err << "export: unknown client \"" << *clientName << "\" (bpftp or leapftp)\n";
        return kBadInput;
    }
    DownloadListOptions list;
    list.client = *client;
    list.romsdir = *serverdir;
    // The fallback is the field's own value, so the defaults stay in one place, in
    // DownloadListOptions.
    list.localdir = options.value("--local-dir").value_or(list.localdir);
    list.ext = options.value("--ext").value_or(list.ext);
    if (const auto sep = options.value("--sep")) {
        auto c = parseSeparator(*sep);
        if (!c) {
            io.err << "export: --sep takes " << separatorRuleText() << "\n";
            return kBadInput;
        }
        list.sep = std::move(*c);
    }
    // Checks the options together once all are filled in, and before any file is read, so a bad
    // combination costs nothing.
    if (const Status checked = checkDownloadListOptions(list); !checked) {
        io.err << "export: " << checked.error().message << '\n';
        return kBadInput;
    }
    const std::filesystem::path input = options.positional()[0];
    const std::filesystem::path out = options.positional()[1];

    // Keeps more than the names: whether the source was a Miss list and, if so, the short name of
    // its system, both used below.
    auto source = readexportsource(input);
    if (!source) {
        io.err << source.error().message << '\n';
        return kBadInput;
    }
    // Stays empty without --categories, which is how the writer is told to use no category
    // directories.
    std::optional<CategoryTable> table;
    if (const auto config = options.value("--categories")) {
        std::string system;
        // An explicit --system wins over the list's header, so a Miss list can be exported with
        // another system's section. The option is looked at only when --categories is given.
        if (const auto given = options.value("--system")) {
            system = *given;
        } else if (!source->misslist) {
            io.err << "export: " << input.string() << " is a plain list: give --system for its category section\n";
            return kBadInput;
        } else {
            system = source->shortname;
        }
        auto loaded = readcategories(*config, sectionname(system), toolOfShortname(system));
        if (!loaded) {
            // Takes the output path as well as the error because a failed load also concerns OUT:
            // as the help says, it is created empty if it does not exist and otherwise left as it
            // is.
            io.err << *config << ": " << categoriesNotLoaded(out, loaded.error()).message << '\n';
            return kBadInput;
        }
        table = std::move(*loaded);
    }
    // The table is passed as a pointer into the optional above, null when there are no categories.
    auto written = writedownloadlist(source->names, list, table ? &*table : nullptr, out);
    if (!written) {
        io.err << written.error().message << '\n';
        return kFailed;
    }
    // The list has been written by now without these names. They go to standard error, so that a
    // caller sees what is lacking although the status is kOk.
    for (const std::string& name : written->leftout)
        io.err << "left out, not a plain file name: " << printable(name) << '\n';
    return kOk;
}

const Command kExport{"export", "write an FTP client's download list from a list of ROM names",
                      "Usage: shelfwarden-cli export --client bpftp|leapftp --server-dir DIR [--local-dir DIR]\n"
                      "                              [--ext EXT] [--sep C] [--categories FILE [--system SHORT]]\n"
                      "                              LIST OUT\n\n"
                      "Writes OUT, one CR LF line per name of LIST (a Miss list, whose two header lines\n"
                      "are skipped, or a plain list of names): for bpftp, a BulletProof FTP download list\n"
                      "line DIR + category + name + \".\" + EXT; for leapftp, a LeapFTP queue line with\n"
                      "that remote path and the local path --local-dir + name + \".\" + EXT.\n\n"
                      "  --server-dir DIR  ROM directory on the server, ending with \"/\"\n"
                      "  --local-dir DIR   download directory for leapftp, ending with its separator\n"
                      "                    (default c:\\)\n"
                      "  --ext EXT         extension of the files on the server (default zip)\n"
                      "  --sep C           names on the server have C in place of blanks\n"
                      "  --categories FILE the server's ROMs lie in the category directories of FILE's\n"
                      "                    section for the list's system (from a Miss list's first line,\n"
                      "                    or --system SHORT, which a plain list needs)\n\n"
                      "A name that is not a plain file name (\".\" or \"..\", or holding \"/\", \"\\\" or a\n"
                      "control character), or whose category folder leads outside DIR, is left out and\n"
                      "reported on standard error. A name starting with \".\" is looked for with \"_\" in its place,\n"
                      "as the audit tool names the file. When the categories cannot be loaded, OUT is\n"
                      "created empty if it does not exist; an existing OUT is left as it is.\n\n"
                      "Exit status: 0 written; 1 OUT cannot be written; 2 bad options, an unreadable\n"
                      "list or categories.\n",
                      &run};
const Registration kRegistration{kExport};

}  // namespace

}  // namespace sw::cli
