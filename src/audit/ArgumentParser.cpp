// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArgumentParser.h"

#include "core/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace sw::audit {

namespace {

// Turns the command line into an AuditOptions, or an Error giving the reason it was refused.
// parseArguments looks for the verb first: add, dir2dat and patch have parsers of their own that
// take paths whole, copy-set is rewritten as a list run, and the rest goes to parseWords. There
// options fill fields, while the other arguments are cut at blanks into parameter words for
// parseToolRequest. Rules that tie options together are checked after the loops, so they hold
// whatever order the arguments came in.
void splitAtBlanks(std::string_view arg, std::vector<std::string>& words) {
    std::size_t pos = 0;
    while (pos < arg.size()) {
        // With no blank left the end is the argument's size, so the last word is still taken, and
        // pos then passes the size and ends the loop.
        const std::size_t end = std::min(arg.find(' ', pos), arg.size());
        // Blanks in a row or at either end give no word: " list  deep" gives "list" and "deep".
        // Only the space cuts, so a tab stays inside its word.
        if (end > pos) words.emplace_back(arg.substr(pos, end - pos));
        pos = end + 1;
    }
}

// Builds messages of the form '--dat': needs a value, with the offending word quoted first. The
// text is copied, so the error does not depend on the arguments staying alive.
Error wrongWord(std::string_view word, std::string_view why) {
    return Error{"'" + std::string(word) + "': " + std::string(why)};
}

// Cuts a list at its commas and drops the empty pieces: "USA,,EUR" gives "USA" and "EUR", while
// "," gives nothing, which the caller has to refuse. Blanks are kept, so "USA, EUR" has " EUR" as
// its second word.
std::vector<std::string> commaList(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The start may equal the size, after a closing comma or for an empty text. For "A," the
    // passes begin at 0 and 2; the second finds an empty piece, adds nothing and moves the start
    // to 3, past the end.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

/**
 * The value of an option naming a file of the tool's own (--report-csv FILE.csv, --steps
 * FILE.jsonl): its name's ending, with its first line, is how a later run knows it as such.
 */
Status readOwnFileName(const std::vector<std::string>& args, std::size_t& i, std::filesystem::path& to, std::string_view ending,
                       std::string_view what) {
    // Only a missing or empty value is refused; one that begins with "--" is taken as a file name.
    // An empty path could not be told later from an option that was not given.
    if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(args[i], "needs a value");
    // The index belongs to the caller's loop, so moving it here keeps the value from being read
    // again as an argument.
    const std::string& file = args[++i];
    // The length is tested first: it refuses a bare ".csv", which has no name before its ending,
    // and keeps the subtraction from wrapping round for a shorter name. For "a.CSV" the tail
    // starts at 5 - 4 = 1, and ".CSV" is accepted because case does not count.
    if (file.size() <= ending.size() || !equalsIgnoreCase(std::string_view(file).substr(file.size() - ending.size()), ending))
        return wrongWord(file, std::string(what) + " ends in " + std::string(ending));
    to = file;
    return success();
}

// Both parseAdd and parseWords read the option through this, so the ending is held to one rule
// whichever verb it goes with.
Status readReportCsv(const std::vector<std::string>& args, std::size_t& i, std::filesystem::path& to) {
    return readOwnFileName(args, i, to, ".csv", "the CSV report's name");
}

Status readSteps(const std::vector<std::string>& args, std::size_t& i, std::filesystem::path& to) {
    return readOwnFileName(args, i, to, ".jsonl", "the steps file's name");
}

/** The value of a list option, each word checked: the regions, languages or kinds it names. */
Status readListOption(std::string_view option, std::string_view value, ListRules& rules) {
    const std::vector<std::string> words = commaList(value);
    // The callers refuse an empty value, but one made of commas alone gets this far and would
    // otherwise leave the rule silently without effect.
    if (words.empty()) return wrongWord(option, "needs a comma-separated list");
    for (const std::string& word : words) {
        std::string upper = word;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (option == "--exclude") {
            // The kind is looked up by the word as typed; the upper-case copy serves the regions
            // only.
            const auto kind = kindOfWord(word);
            if (!kind) return wrongWord(word, "is not a kind; the kinds are: " + kindWords());
            rules.exclude.push_back(*kind);
        } else if (option == "--prefer-regions" || option == "--regions") {
            // Regions are checked and stored in upper case, so "usa" and "USA" become the same
            // entry. Words are appended in the order given, which for --prefer-regions is the
            // order of preference, and a repeated word is not filtered out.
            if (!isRegionCode(upper)) return wrongWord(word, "is not a region; the regions are: " + regionCodes());
            (option == "--regions" ? rules.regions : rules.preferences.regions).push_back(upper);
        } else {
            // What is left here is --languages or --prefer-languages. The code the lookup answers
            // is stored, not the word as typed, so the rest of the program compares one form.
            const auto code = languageCode(word);
            if (!code) return wrongWord(word, "is not a language; the languages are: " + languageCodes());
            (option == "--languages" ? rules.languages : rules.preferences.languages).push_back(*code);
        }
    }
    return success();
}

/**
 * The arguments of "add": its folders are taken whole (a folder may hold blanks), and only its
 * own options and --dry-run, --no-cache go with it.
 */
Result<AuditOptions> parseAdd(const std::vector<std::string>& args, std::size_t verb) {
    AuditOptions options;
    options.add = true;
    // There are no parameter words to read a verb from, so it is set here: dumps brought in get
    // the names that rename would give them.
    options.request.verb = ToolVerb::rename;
    // Held apart until the loop is over, so that the clash between the two is found in whichever
    // order they stand.
    bool move = false, link = false;
    // Begins at the first argument, not after the verb, so that options in front of it count too:
    // in "--dry-run add --shelf S D" the verb has index 1 and --dry-run is still read.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Passes over this one position only; a second "add" further on is a folder of that name.
        if (i == verb) continue;
        if (arg == "--shelf") {
            if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(arg, "needs a value");
            options.shelf = args[++i];
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--no-cache") {
            options.noCache = true;
        } else if (arg == "--report-csv") {
            if (const Status read = readReportCsv(args, i, options.reportCsv); !read) return read.error();
        } else if (arg == "--steps") {
            if (const Status read = readSteps(args, i, options.steps); !read) return read.error();
        } else if (arg == "--zip") {
            options.zipAll = true;
        } else if (arg == "--move") {
            move = true;
        } else if (arg == "--link") {
            link = true;
        } else if (arg.starts_with("--")) {
            // Options that belong to other verbs, such as --system or --dat, are refused here as
            // well.
            return wrongWord(arg, "is not an option of add");
        } else {
            options.addFolders.emplace_back(arg);
        }
    }
    if (move && link) return Error{"--move and --link: a dump is either moved or linked in, not both"};
    options.moveIn = move;
    options.linkIn = link;
    // What add cannot do without is checked last, because the shelf and the folders may follow one
    // another in any order after the verb.
    if (options.shelf.empty()) return Error{"add needs --shelf DIR: the desktop program's folder, which holds settings.ini"};
    if (options.addFolders.empty()) return Error{"add needs at least one FOLDER to bring dumps in from"};
    return options;
}

/** The arguments of "dir2dat FILE": the file taken whole, then only --name NAME and --system SHORT. */
Result<AuditOptions> parseDirToDat(const std::vector<std::string>& args, std::size_t verb) {
    AuditOptions options;
    options.dir2dat = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (i == verb) continue;
        if (arg == "--name" || arg == "--system") {
            if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(arg, "needs a value");
            (arg == "--name" ? options.dirDatName : options.system) = args[++i];
        } else if (arg.starts_with("--") || !options.dirDat.empty()) {
            // A second file ends here too: in "dir2dat a.dat b.dat" the first name has already
            // filled dirDat, so the error names b.dat.
            return wrongWord(arg, "is not an argument of dir2dat: dir2dat FILE [--name NAME]");
        } else {
            options.dirDat = arg;
        }
    }
    if (options.dirDat.empty()) return Error{"dir2dat needs a FILE to write the DAT to: dir2dat FILE [--name NAME]"};
    return options;
}

/** The arguments of "patch": its patches are taken whole (a name may hold blanks), with --dry-run and --system. */
Result<AuditOptions> parsePatch(const std::vector<std::string>& args, std::size_t verb) {
    AuditOptions options;
    options.patch = true;
    // patch takes no parameter words, so its verb is fixed here instead of being read by
    // parseToolRequest.
    options.request.verb = ToolVerb::list;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (i == verb) continue;
        if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--system") {
            if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(arg, "needs a value");
            options.system = args[++i];
        } else if (arg.starts_with("--")) {
            return wrongWord(arg, "is not an option of patch");
        } else if (!arg.empty()) {
            // An empty argument is passed over and does not count as a patch, so a line with
            // nothing else still fails the check below.
            options.patches.emplace_back(arg);
        }
    }
    if (options.patches.empty()) return Error{"patch needs at least one PATCH file (IPS, BPS or UPS, or a zip of one)"};
    return options;
}

}  // namespace

// Declared ahead because parseArguments calls it twice over: for the plain verbs, and for what
// remains of a copy-set line.
Result<AuditOptions> parseWords(const std::vector<std::string>& args);

// Walks over the leading options to find which parser the line belongs to. The special verbs are
// recognised only as the first argument that is neither an option nor an option's value; the
// parser chosen then reads the whole line again from its start.
Result<AuditOptions> parseArguments(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "add") return parseAdd(args, i);
        if (args[i] == "dir2dat") return parseDirToDat(args, i);
        if (args[i] == "patch") return parsePatch(args, i);
        if (args[i] == "copy-set") {
            // Its folder is taken whole (it may hold blanks); the rest reads as any verb's options.
            if (i + 1 == args.size() || args[i + 1].empty() || args[i + 1].starts_with("--"))
                return Error{"copy-set needs a folder: copy-set DIR"};
            // Takes the verb and its folder out of the line: {"--zip", "copy-set", "DIR",
            // "--dry-run"} becomes {"--zip", "--dry-run", "list"}. Left in, the folder would be
            // cut at its blanks and read as parameter words.
            std::vector<std::string> rest(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
            // The check above made sure that a folder follows the verb, so i + 2 is at most the
            // number of arguments; when nothing comes after the folder the range is empty.
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 2, args.end());
            // Gives parseWords a verb to find, without which it would answer "no verb given". It
            // comes last, after whatever words the user added.
            rest.emplace_back("list");
            auto options = parseWords(rest);
            if (!options) return options;
            // parseWords accepts these for other verbs, so they have to be refused once it is
            // done; the request must still be a plain list.
            if (options->request.verb != ToolVerb::list || options->clean || !options->fixdat.empty() || options->torrentzip)
                return Error{"copy-set takes no other verb, nor --fixdat or --torrentzip"};
            // parseWords sets both flags without comparing them, so the clash is settled here.
            if (options->zipAll && options->unzipAll) return Error{"--zip and --unzip: a game is either zipped or loose"};
            options->copySet = true;
            options->setDir = args[i + 1];
            options->lists.oneGame = true;
            return options;
        }
        // An option's value is not the verb.
        if (args[i] == "--system" || args[i] == "--dat" || args[i] == "--make-demo" || args[i] == "--fixdat" || args[i] == "--to" ||
            args[i] == "--prefer-regions" || args[i] == "--prefer-languages" || args[i] == "--exclude" || args[i] == "--regions" ||
            args[i] == "--languages" || args[i] == "--report-csv" || args[i] == "--steps" || args[i] == "--name") {
            // Steps over the value as well, so that in "--dat add list" the file named add is not
            // taken for the verb. A new option that takes one value needs the same treatment.
            ++i;
            continue;
        }
        // The first ordinary word settles the matter: the line is for parseWords, and a later
        // "add" or "patch" is only one of its words. Options without a value pass this test and
        // the search goes on.
        if (!args[i].starts_with("--")) break;
    }
    auto options = parseWords(args);
    // parseWords lets these three through because copy-set needs them; on this path there is no
    // copy-set, so they are refused. An error from parseWords is passed on unchanged.
    if (options && (options->zipAll || options->unzipAll || options->linkIn))
        return Error{"--zip, --unzip and --link go with add or copy-set"};
    return options;
}

// Reads the line in one pass and then checks what goes with what. Options may stand before,
// between or after the parameter words, and "list deep" as one argument means the same as "list"
// and "deep" as two.
Result<AuditOptions> parseWords(const std::vector<std::string>& args) {
    AuditOptions options;
    // Options with a value take the next argument whole (a path may hold blanks); the words
    // of the parameter string are gathered apart.
    std::vector<std::string> words;
    // Remembers that a preference was named, since the lists themselves cannot tell one given by
    // the user from a default.
    bool preferenceGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Reading goes on after this, so a wrong option later in the line is still reported as
            // an error.
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--system" || arg == "--dat" || arg == "--make-demo") {
            // An empty value is refused because the checks after the loop take an empty field to
            // mean that the option was not given.
            if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(arg, "needs a value");
            if (arg == "--system") options.system = args[++i];
            else if (arg == "--dat") options.dat = args[++i];
            else options.makeDemo = args[++i];
        } else if (arg == "--import-dat") {
            // Every following argument up to the next option is a DAT file.
            const std::size_t first = i + 1;
            while (i + 1 < args.size() && !args[i + 1].starts_with("--")) options.importDats.emplace_back(args[++i]);
            // An index that has not moved means that the option stood last or was followed
            // directly by another option.
            if (i + 1 == first) return wrongWord(arg, "needs at least one DAT file");
        } else if (arg == "--torrentzip") {
            options.torrentzip = true;
        } else if (arg == "--no-cache") {
            options.noCache = true;
        } else if (arg == "--clear-cache") {
            options.clearCache = true;
        } else if (arg == "--fixdat") {
            if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(arg, "needs a value");
            options.fixdat = args[++i];
        } else if (arg == "--report-csv") {
            if (const Status read = readReportCsv(args, i, options.reportCsv); !read) return read.error();
        } else if (arg == "--steps") {
            if (const Status read = readSteps(args, i, options.steps); !read) return read.error();
        } else if (arg == "--zip") {
            options.zipAll = true;
        } else if (arg == "--unzip") {
            options.unzipAll = true;
        } else if (arg == "--link") {
            options.linkIn = true;
        } else if (arg == "--1g1r") {
            options.lists.oneGame = true;
        } else if (arg == "--prefer-regions" || arg == "--prefer-languages" || arg == "--exclude" || arg == "--regions" ||
                   arg == "--languages") {
            if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(arg, "needs a value");
            // The regions named replace the default order rather than being added behind it. For
            // the same reason a second --prefer-regions replaces the first, while repeated
            // --regions, --languages and --exclude add up.
            if (arg == "--prefer-regions") options.lists.preferences.regions.clear();
            if (const Status read = readListOption(arg, args[++i], options.lists); !read) return read.error();
            if (arg.starts_with("--prefer-")) preferenceGiven = true;
        } else if (arg == "--to") {
            if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(arg, "needs a value");
            options.cleanTo = args[++i];
        } else if (arg.starts_with("--")) {
            return wrongWord(arg, "unknown option");
        } else {
            // An argument made of blanks alone adds no word, and so does not count as a verb.
            splitAtBlanks(arg, words);
        }
    }
    // Checked after the loop, so that --1g1r may come after the preferences.
    if (preferenceGiven && !options.lists.oneGame) return Error{"--prefer-regions and --prefer-languages go with --1g1r"};
    // Taken before the words are replaced for clean, and used by the checks below. The request has
    // a verb field even when none was given, so that field alone could not answer this.
    const bool haveVerb = !words.empty();
    if (haveVerb && words.front() == "clean") {
        // The tool's own verb, which the front end's parameter words do not have: the Have and
        // Miss lists as "list" writes them, and the files no DAT knows moved out.
        if (words.size() > 1) return wrongWord(words[1], "clean takes no parameter words");
        if (options.cleanTo.empty()) return Error{"clean needs --to DIR: the folder the files no DAT knows go to"};
        if (options.torrentzip || !options.fixdat.empty()) return Error{"clean takes neither --torrentzip nor --fixdat"};
        options.clean = true;
        // From here on clean is read as "list", a verb parseToolRequest knows; the clean flag is
        // what tells the two runs apart.
        words = {"list"};
    } else if (!options.cleanTo.empty()) {
        // Without this the folder would be ignored and the user might believe that files had been
        // moved there.
        return Error{"--to goes with the verb clean"};
    }
    if (haveVerb) {
        auto request = parseToolRequest(words);
        // Words that make no valid request are reported with parseToolRequest's own message.
        if (!request) return request.error();
        options.request = std::move(*request);
    }
    const bool csvVerb = options.request.verb == ToolVerb::list || options.request.verb == ToolVerb::rename;
    // clean needs a test of its own because its request says list by now, and a missing verb needs
    // one because the request's verb means nothing then.
    if (!options.reportCsv.empty() && (options.clean || !haveVerb || !csvVerb))
        return Error{"--report-csv goes with list, rename, add or copy-set"};
    if (!options.steps.empty() && !haveVerb) return Error{"--steps goes with a verb"};
    if (!options.makeDemo.empty() && haveVerb) return Error{"--make-demo takes no verb"};
    // Tells emptying the cache alone from emptying it before a run: "--clear-cache" sets this,
    // while "--clear-cache list" leaves it false and keeps clearCache set.
    options.clearCacheOnly = options.clearCache && !haveVerb;
    // This meets a verb that stands before the option, as in "list --import-dat a.dat". A word
    // right after the DAT files is taken as one more file, not as a verb.
    if (!options.importDats.empty() && (haveVerb || !options.makeDemo.empty()))
        return Error{"--import-dat takes no verb"};
    // The options named here are complete without a verb. Others only change how a verb runs, so
    // "--dry-run" by itself is an error.
    if (!haveVerb && !options.help && !options.version && options.makeDemo.empty() && options.importDats.empty() &&
        !options.clearCache)
        return Error{"no verb given"};
    return options;
}

// Puts the program's name into each usage line and leaves the rest as fixed text. Nothing ties the
// text to the parsers above, so a verb, option or default changed there has to be changed here by
// hand. Neighbouring literals join by themselves, but a line with the name in it needs a plus sign
// on both sides of it.
std::string usageText(std::string_view program) {
    std::string p(program);
    return "Usage: " + p + " VERB [OPTIONS...] [--dry-run] [--torrentzip] [--system SHORT] [--dat FILE] [--fixdat FILE]\n"
           "              [--report-csv FILE] [--steps FILE]\n"
           "       " + p + " VERB ... [--1g1r [--prefer-regions LIST] [--prefer-languages LIST]] [--exclude KINDS]\n"
           "              [--regions LIST] [--languages LIST]\n"
           "       " + p + " [--no-cache | --clear-cache] VERB ...\n"
           "       " + p + " clean --to DIR [--dry-run] [--system SHORT] [--dat FILE]\n"
           "       " + p + " add --shelf DIR [--move | --link] [--zip] [--dry-run] [--report-csv FILE] [--steps FILE] FOLDER...\n"
           "       " + p + " copy-set DIR [--link] [--zip | --unzip] [--dry-run] [--prefer-regions LIST] ...\n"
           "       " + p + " dir2dat FILE [--name NAME] [--system SHORT]\n"
           "       " + p + " patch [--dry-run] [--system SHORT] PATCH...\n"
           "       " + p + " --import-dat FILE... [--system SHORT]\n"
           "       " + p + " --make-demo DIR\n"
           "       " + p + " --help | --version\n"
           "       DaviNES.exe VERB [OPTIONS...]   (under a tool name: the system is the name's)\n"
           "Audits the ROM files of the current directory against the system's DAT file.\n"
           "\n"
           "Verbs:\n"
           "  rename      rename known dumps into the SHORTRen folder\n"
           "  renamebad   rename known hacked dumps ([h) into the SHORTChk folder\n"
           "  list        write the Have and Miss lists only (listd: with subfolders)\n"
           "  move        move known dumps into SHORTRen without renaming\n"
           "  movebad     move known hacked dumps into SHORTChk without renaming\n"
           "  scan        log every file (scand: with subfolders)\n"
           "  scannew     log the unknown files only (scannewd: with subfolders)\n"
           "  add         bring every dump that a DAT of the shelf's systems knows from the\n"
           "              FOLDERs (new downloads, only read) into each system's ROM folder,\n"
           "              named as rename names it, unless the collection has the game\n"
           "  copy-set    write the best version owned of every game (one game, one ROM) into\n"
           "              DIR under its DAT name, for a device; run again, it brings DIR in step\n"
           "  patch       apply IPS, BPS and UPS patches (or zips of one patch) to the dumps\n"
           "              they are for (BPS, UPS: by the source's CRC32, with or without a\n"
           "              header; IPS: by name) and write the results into SHORTPatched/\n"
           "              under the patches' names; no file is replaced\n"
           "  clean       move every file no DAT knows, and every such member of a zip, to the\n"
           "              folder --to names, under its path here; nothing is deleted\n"
           "  dir2dat     write a DAT (Logiqx XML) of this folder and its subfolders to FILE:\n"
           "              a game for each loose file and each zip or 7z, every ROM with size,\n"
           "              CRC32, MD5, SHA-1 and SHA-256 (a new file, or a DAT dir2dat wrote)\n"
           "Options:\n"
           "  SEPc        put the character c (any one character a file name takes) in place of\n"
           "              blanks in new names\n"
           "  changes     log every file handled to SHORTLog.txt (changes-: new name first)\n"
           "  changesnew  log only the names that changed (changesnew-: new name first)\n"
           "  dirs        file renamed dumps into the category folders of Daviinfo.cfg\n"
           "  deep        a detailed scan: SHA-1 of every file, zip members checked in full,\n"
           "              the SHA-256 a DAT gives checked for every dump, and the data a\n"
           "              TorrentZip mark vouches for deflated again when it is copied\n"
           "  --dry-run            print what would move and change nothing\n"
           "  --torrentzip         with rename or renamebad: also rewrite as TorrentZip files the\n"
           "                       zips whose names and members are right but that are not\n"
           "                       TorrentZip files (new zips always are)\n"
           "  --system SHORT       the system's short name (NES, SNES, GBx...) when the program\n"
           "                       name is not one of the tool names (DaviNES.exe...)\n"
           "  --dat FILE           the DAT file to use instead of the system's DATs (a zip of\n"
           "                       several systems' DATs: those of the tool's system)\n"
           "  --fixdat FILE        also write a DAT (Logiqx XML) of the games still missing to\n"
           "                       FILE (a new file, or a fixdat this tool wrote)\n"
           "  --report-csv FILE    with list, rename, add or copy-set: also write a CSV report\n"
           "                       (one row per game and per unknown file) to FILE, a name\n"
           "                       ending in .csv (a new file, or a CSV report this tool wrote)\n"
           "  --steps FILE         also write every step to FILE, one JSON object a line (kind,\n"
           "                       system, from, to, reason): a dry run's plan, or the steps a\n"
           "                       run carried out, whatever changes says; a name ending in .jsonl\n"
           "                       (a new file, or a steps file this tool wrote)\n"
           "  --shelf DIR          with add: the desktop program's folder, which holds settings.ini;\n"
           "                       its systems whose tool is this program take the dumps\n"
           "  --zip                with add or copy-set: every game as a zip, loose dumps too\n"
           "  --unzip              with copy-set: every game loose, one of several files in a folder\n"
           "  --move               with add: a download goes once everything in it is verified in\n"
           "                       the collections (or had already); one holding anything else stays\n"
           "  --link               with add or copy-set: a loose dump is hard-linked\n"
           "                       (else cloned where the file system can, else copied)\n"
           "  --1g1r               one game, one ROM: the Have and Miss lists count groups of\n"
           "                       versions of a game (the DAT's parents and clones, else by\n"
           "                       title), each named by its best version owned or the best of\n"
           "                       all; SHORTBetter.txt lists the groups with a better version\n"
           "  --prefer-regions LIST  with --1g1r: the regions in order (USA,WORLD,EUR,JPN)\n"
           "  --prefer-languages LIST  with --1g1r: the languages in order (none)\n"
           "  --exclude KINDS      leave out games of these kinds (beta,proto,hack...)\n"
           "  --regions LIST       keep only games of one of these regions\n"
           "  --languages LIST     keep only games of one of these languages\n"
           "  --name NAME          with dir2dat: the name the DAT's header gives (the folder's\n"
           "                       name if not given), \" (dir2dat)\" after it\n"
           "  --to DIR             with clean: the folder the files no DAT knows go to (not\n"
           "                       inside the ROM folder); a name taken there is never replaced\n"
           "  --no-cache           read every file in full; the digest cache is neither read nor\n"
           "                       written\n"
           "  --clear-cache        empty the digest cache (alone, or before the run of a verb)\n"
           "  --import-dat FILE... install each DAT (Logiqx XML or clrmamepro, or a zip of them)\n"
           "                       in $XDG_DATA_HOME/shelfwarden/dats/SHORT/ for the system its\n"
           "                       name gives (or --system SHORT), and say which DAT it replaced\n"
           "  --make-demo DIR      make a demo for the desktop program in DIR, a new or empty\n"
           "                       folder: made-up DATs and collections, with the tools located\n"
           "  --help, -h           print this text and exit\n"
           "  --version            print the version and exit\n"
           "Exit status:\n"
           "  0  done (names that were taken or refused are in SHORTLog.txt)\n"
           "  1  error; nothing was moved\n"
           "  2  bad arguments\n"
           "  3  files were moved, but a report could not be written; every move is in\n"
           "     SHORTLog.txt (or on standard error when even that could not be written)\n"
           "  4  done, but some steps failed; nothing lost; see SHORTLog.txt\n"
           "  5  stopped on request (SIGTERM, or SIGINT: Ctrl+C): while reading or planning\n"
           "     nothing was changed and no report written; while applying, the step under\n"
           "     way was undone; the Log lists the steps done, and nothing is lost (the next\n"
           "     run settles the originals whose games were written out already)\n"
           "Progress:\n"
           "  A run goes through three phases: reading the collection, planning, applying the\n"
           "  plan. With SHELFWARDEN_PROGRESS_FD=N in the environment, lines\n"
           "  \"progress PHASE FILES-DONE FILES-ALL BYTES-DONE BYTES-ALL SECONDS-LEFT\" go to\n"
           "  the open file descriptor N (see shelfwarden-audit(1)).\n";
}

}  // namespace sw::audit
