#include "ArgumentParser.h"

#include <array>
#include <utility>

namespace sw::audit {

namespace {

constexpr std::array<std::pair<std::string_view, Verb>, 7> kVerbs{{
    {"rename", Verb::rename},
    {"renamebad", Verb::renamebad},
    {"list", Verb::list},
    {"move", Verb::move},
    {"movebad", Verb::movebad},
    {"scan", Verb::scan},
    {"scannew", Verb::scannew},
}};

std::optional<Verb> verbOf(std::string_view word) {
    for (const auto& [name, verb] : kVerbs)
        if (word == name) return verb;
    return std::nullopt;
}

void splitAtBlanks(std::string_view arg, std::vector<std::string>& words) {
    std::size_t pos = 0;
    while (pos < arg.size()) {
        const std::size_t end = std::min(arg.find(' ', pos), arg.size());
        if (end > pos) words.emplace_back(arg.substr(pos, end - pos));
        pos = end + 1;
    }
}

Error wrongWord(std::string_view word, std::string_view why) {
    return Error{"'" + std::string(word) + "': " + std::string(why)};
}

}  // namespace

Result<AuditOptions> parseArguments(const std::vector<std::string>& args) {
    AuditOptions options;
    bool haveVerb = false;
    // Options with a value take the next argument whole (a path may hold blanks); the words
    // of the parameter string are gathered apart.
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--system" || arg == "--dat" || arg == "--make-demo") {
            if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(arg, "needs a value");
            if (arg == "--system") options.system = args[++i];
            else if (arg == "--dat") options.dat = args[++i];
            else options.makeDemo = args[++i];
        } else if (arg == "--no-cache") {
            options.noCache = true;
        } else if (arg == "--clear-cache") {
            options.clearCache = true;
        } else if (arg == "--fixdat") {
            if (i + 1 == args.size() || args[i + 1].empty()) return wrongWord(arg, "needs a value");
            options.fixdat = args[++i];
        } else if (arg.starts_with("--")) {
            return wrongWord(arg, "unknown option");
        } else {
            splitAtBlanks(arg, words);
        }
    }
    for (const std::string& w : words) {
        const std::string_view word = w;
        if (!haveVerb) {
            if (auto verb = verbOf(word)) {
                options.verb = *verb;
            } else if (word.ends_with('d') && (verbOf(word.substr(0, word.size() - 1)) == Verb::list ||
                                               verbOf(word.substr(0, word.size() - 1)) == Verb::scan ||
                                               verbOf(word.substr(0, word.size() - 1)) == Verb::scannew)) {
                options.verb = *verbOf(word.substr(0, word.size() - 1));
                options.recursive = true;
            } else {
                return wrongWord(word, "not a verb (rename, renamebad, list, move, movebad, scan, scannew)");
            }
            haveVerb = true;
        } else if (word.starts_with("SEP")) {
            // "SEP" alone is what is left of a blank separator after the split: a blank for a
            // blank changes nothing.
            if (word.size() > 4) return wrongWord(word, "SEP takes one character");
            if (word.size() == 4) {
                const char c = word[3];
                if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    return wrongWord(word, "that character cannot stand in a file name");
                options.separator = c;
            }
        } else if (word == "changes" || word == "changes-" || word == "changesnew" || word == "changesnew-") {
            if (options.changes != ChangeLog::none) return wrongWord(word, "only one of changes and changesnew");
            options.changes = word.starts_with("changesnew") ? ChangeLog::changedOnly : ChangeLog::all;
            options.reverse = word.ends_with('-');
        } else if (word == "dirs") {
            options.dirs = true;
        } else if (word == "deep") {
            options.deep = true;
        } else {
            return wrongWord(word, "unknown option");
        }
    }
    if (!options.makeDemo.empty() && haveVerb) return Error{"--make-demo takes no verb"};
    options.clearCacheOnly = options.clearCache && !haveVerb;
    if (!haveVerb && !options.help && !options.version && options.makeDemo.empty() && !options.clearCache)
        return Error{"no verb given"};
    return options;
}

std::string usageText(std::string_view program) {
    std::string p(program);
    return "Usage: " + p + " VERB [OPTIONS...] [--dry-run] [--system SHORT] [--dat FILE] [--fixdat FILE]\n"
           "       " + p + " [--no-cache | --clear-cache] VERB ...\n"
           "       " + p + " --make-demo DIR\n"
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
           "Options:\n"
           "  SEPc        put the character c in place of blanks in new names\n"
           "  changes     log every file handled to SHORTLog.txt (changes-: new name first)\n"
           "  changesnew  log only the names that changed (changesnew-: new name first)\n"
           "  dirs        file renamed dumps into the category folders of Daviinfo.cfg\n"
           "  deep        a detailed scan: SHA-1 of every file, zip members checked in full\n"
           "  --dry-run   print what would move and change nothing\n"
           "  --system    the system's short name (NES, SNES, GBx...) when the program name\n"
           "              is not one of the tool names (DaviNES.exe...)\n"
           "  --dat       the DAT file to use instead of SHORT.dat\n"
           "  --make-demo make a demo for the desktop program in DIR, a new or empty folder:\n"
           "              made-up DATs and collections, with the tools located\n"
           "  --fixdat FILE  also write a DAT (Logiqx XML) of the games still missing to FILE\n"
           "  --no-cache     read every file in full; the digest cache is neither read nor written\n"
           "  --clear-cache  empty the digest cache (alone, or before the run of a verb)\n";
}

bool movesFiles(Verb verb) {
    return verb == Verb::rename || verb == Verb::renamebad || verb == Verb::move || verb == Verb::movebad;
}
bool renamesFiles(Verb verb) { return verb == Verb::rename || verb == Verb::renamebad; }
bool handlesHacks(Verb verb) { return verb == Verb::renamebad || verb == Verb::movebad; }
bool scansFiles(Verb verb) { return verb == Verb::scan || verb == Verb::scannew; }

}  // namespace sw::audit
