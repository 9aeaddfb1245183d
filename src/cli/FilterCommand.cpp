// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"

#include "core/Collation.h"
#include "core/LineReader.h"
#include "core/TagFilter.h"
#include "core/TextPass.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace sw::cli {

namespace {

// Runs one filter pass over a report and prints the lines that result. The arguments are parsed
// into Options, where an empty optional means the option was not given, and the codes are then
// turned into flags or a single code. Depending on the options one of three passes runs: reshow,
// show only, or hide, which is also the default. All three write through the same sink.
struct Options {
    std::string file;
    std::optional<std::string> hide, hideText, only, onlyText, reshow;
};

/** Reads the arguments; an error message (without the command's name) when they make no sense. */
std::optional<std::string> parse(std::span<const std::string> args, Options& o) {
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" or a word with a single dash counts as a file name, and so does everything
        // after "--".
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Without a "=" the position is npos, and the name is then the whole argument.
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        // Points at the field the option fills, so the duplicate check and the value handling
        // below are written once for all options.
        std::optional<std::string>* slot = name == "--hide"        ? &o.hide
                                           : name == "--hide-text" ? &o.hideText
                                           : name == "--only"      ? &o.only
                                           : name == "--only-text" ? &o.onlyText
                                           : name == "--reshow"    ? &o.reshow
                                                                   : nullptr;
        if (!slot) return "unknown option '" + name + "'";
        // Also catches a repeat in the other spelling, as in "--hide=BD --hide HK".
        if (*slot) return name + " given twice";
        // Only the first "=" separates: "--only-text=a=b" looks for "a=b", and "--hide-text="
        // gives an empty text, which still counts as given.
        if (eq != std::string::npos) {
            *slot = arg.substr(eq + 1);
        } else {
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with "--"; the test keeps the index inside the span.
            if (i + 1 == args.size()) return name + " needs a value";
            *slot = args[++i];
        }
    }
    if (files.size() != 1) return files.empty() ? "no file given" : "more than one file given";
    o.file = files.front();
    // The two families run different passes, so a mix has no single meaning.
    if ((o.only || o.onlyText) && (o.hide || o.hideText || o.reshow))
        return "--only and --only-text cannot be mixed with --hide, --hide-text or --reshow";
    if (o.reshow && o.hideText) return "--hide-text plays no part in --reshow";
    return std::nullopt;
}

std::string upper(std::string s) {
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

/** The tag of a code as the user typed it ("bd" is taken for "BD"). */
std::optional<std::string> knownCode(const std::string& code) {
    const std::string c = upper(code);
    return tagIndex(c) ? std::optional(c) : std::nullopt;
}

int fail(Io io, const std::string& message, int status) {
    io.err << "filter: " << message << '\n';
    return status;
}

int run(std::span<const std::string> args, Io io) {
    Options o;
    if (const auto problem = parse(args, o)) return usageError(io, "filter", *problem);

    filterflags flags;
    if (o.hide) {
        std::size_t start = 0;
        for (;;) {
            // For "BD,HK" the first comma is at 2, giving "BD" and a new start of 3; the next
            // search finds none and the rest, "HK", is the last code. In that case comma - start
            // is larger than what is left, and substr stops at the end.
            const std::size_t comma = o.hide->find(',', start);
            const std::string code = o.hide->substr(start, comma - start);
            const auto known = knownCode(code);
            if (!known) return fail(io, "unknown code '" + code + "' (codes: BD, PD, HK, RD, OV)", kBadInput);
            // A known code is one tagIndex has accepted, so the dereference always has a value.
            // False means the lines of this code are hidden.
            flags[*tagIndex(*known)] = false;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    std::optional<std::string> onlyCode;
    if (o.only) {
        onlyCode = knownCode(*o.only);
        if (!onlyCode) return fail(io, "unknown code '" + *o.only + "' (codes: BD, PD, HK, RD, OV)", kBadInput);
    }

    // Writes raw blocks with their length, without formatting or a search for a terminator.
    const BlockSink sink = [&io](std::string_view block) {
        io.out.write(block.data(), static_cast<std::streamsize>(block.size()));
    };
    if (o.reshow) {
        const auto view = WholeFile::read(*o.reshow, kMaxListLine);
        if (!view) return fail(io, view.error().message, kBadInput);
        // Not const, unlike the view, because the callback below releases it.
        auto report = WholeFile::read(o.file, kMaxListLine);
        if (!report) return fail(io, report.error().message, kBadInput);
        // The callback lets the pass drop the report's buffer itself; nothing after this call may
        // use the report's text.
        reshowPassText(view->text(), report->text(), flags, Collation::forUserLocale(), sink,
                       [&report] { report->release(); });
        return kOk;
    }

    // The report is read in one go and the pass scans the whole buffer, writing in blocks.
    const auto report = WholeFile::read(o.file, kMaxListLine);
    if (!report) return fail(io, report.error().message, kBadInput);
    // Either option alone is enough; the one not given is passed as an empty optional.
    if (o.only || o.onlyText)
        showOnlyPassText(report->text(), onlyCode, o.onlyText ? std::optional(customPattern(*o.onlyText)) : std::nullopt,
                         sink);
    else
        hidePassText(report->text(), flags, o.hideText ? std::optional(customPattern(*o.hideText)) : std::nullopt, sink);
    return kOk;
}

}  // namespace

namespace {

const Command kFilter{
    "filter", "run a tag filter pass over a report",
    "Usage: shelfwarden-cli filter FILE [--hide CODES] [--hide-text TEXT]\n"
    "       shelfwarden-cli filter FILE [--only CODE] [--only-text TEXT]\n"
    "       shelfwarden-cli filter FILE --reshow VIEW [--hide CODES]\n\n"
    "Reads the report FILE as a pane holds it after loading, runs one filter pass and\n"
    "prints the pane's new lines, one per line: the count line \"Number of roms matching\n"
    "Filter(s): N\", an empty line, then the lines that are left.\n\n"
    "Codes: BD (bad dump: [b, (bad dump), PD (public domain: (PD), HK (hacked: [h, [t,\n"
    "(fixed), RD (redump: [!), OV (overdump: [o). Codes and texts are matched with their\n"
    "exact case.\n\n"
    "  --hide CODES      hide the lines of these comma-separated codes (e.g. BD,HK)\n"
    "  --hide-text TEXT  also hide the lines that contain TEXT (\"*\" and \"?\" in it are\n"
    "                    wildcards)\n"
    "  --only CODE       show only the lines of this code, pattern by pattern; a line\n"
    "                    that two of the code's patterns take is listed twice\n"
    "  --only-text TEXT  show only the lines that contain TEXT (after those of --only)\n"
    "  --reshow VIEW     take the pane's lines from the file VIEW (e.g. an earlier\n"
    "                    result), sort them ignoring case and bring back from FILE the\n"
    "                    lines of every code not named by --hide\n\n"
    "With no option, every line is kept and counted. A report's own first line and the\n"
    "empty line after it, like an earlier count line, are replaced by the count line.\n"
    "\nExit status: 0 done; 1 standard output cannot be written; 2 bad arguments or a\n"
    "file that cannot be read.\n",
    &run};
const Registration kRegistration{kFilter};

}  // namespace

}  // namespace sw::cli
