/*
 * Turns an audit tool's request into its parameter string and back, sorts the verbs by what they
 * do to files, and derives report names and whether a directory lies on a read-only medium.
 * `params` writes the options in one fixed order, while `parseToolRequest` wants the verb first
 * and takes the options after it in any order. Both go through the same verb table, so a verb
 * written by one is understood by the other. Parsing stops at the first word it cannot accept and
 * returns an error that quotes it.
 */
#include "ToolRequest.h"

#include "SeparatorRule.h"

#include <array>
#include <optional>
#include <utility>

#ifdef __linux__
#include <sys/statfs.h>
#endif
#include <sys/statvfs.h>

namespace sw {

namespace {

// The order must be that of ToolVerb, since verbOf and verbWord cast between index and enumerator.
constexpr std::array<std::string_view, 7> kVerbWords{"rename", "renamebad", "list", "move", "movebad", "scan", "scannew"};

std::optional<ToolVerb> verbOf(std::string_view word) {
    for (std::size_t i = 0; i < kVerbWords.size(); ++i)
        if (word == kVerbWords[i]) return static_cast<ToolVerb>(i);
    return std::nullopt;
}

bool takesRecursion(ToolVerb verb) { return verb == ToolVerb::list || scansFiles(verb); }

Error wrongWord(std::string_view word, std::string_view why) {
    return Error{"'" + std::string(word) + "': " + std::string(why)};
}

}  // namespace

std::string_view verbWord(ToolVerb verb) { return kVerbWords[static_cast<std::size_t>(verb)]; }

std::string ToolRequest::params() const {
    std::string p(verbWord(verb));
    if (recursive) p += "d";
    if (!separator.empty()) p += " SEP" + separator;
    if (changes == ChangeLog::all) p += " changes";
    if (changes == ChangeLog::changedOnly) p += " changesnew";
    // The minus joins the word just written, giving "changes-" or "changesnew-". Without a change
    // log it would stick to the verb or the separator, so it is left out.
    if (reverse && changes != ChangeLog::none) p += "-";
    if (dirs) p += " dirs";
    if (deep) p += " deep";
    return p;
}

Result<ToolRequest> parseToolRequest(const std::vector<std::string>& words) {
    if (words.empty()) return Error{"no verb given"};
    ToolRequest request;
    const std::string_view first = words.front();
    // The whole word is tried before a final "d" is taken off. So "movebad" stands as it is,
    // "scand" becomes scan with subfolders, and "renamed" is refused because rename takes no
    // recursion.
    if (auto verb = verbOf(first)) {
        request.verb = *verb;
    } else if (auto base = first.ends_with('d') ? verbOf(first.substr(0, first.size() - 1)) : std::nullopt;
               base && takesRecursion(*base)) {
        request.verb = *base;
        request.recursive = true;
    } else {
        return wrongWord(first, "not a verb (rename, renamebad, list, listd, move, movebad, scan, scand, scannew, scannewd)");
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word.starts_with("SEP")) {
            // A separator that is not empty marks an earlier SEP. The bare form below stores a
            // blank, so a second SEP after it is caught too.
            if (!request.separator.empty()) return wrongWord(word, "only one SEP");
            if (word.size() == 3) {
                request.separator = " ";
                continue;
            }
            auto sep = parseSeparator(word.substr(3));
            if (!sep) return wrongWord(word, "SEP takes " + separatorRuleText());
            request.separator = std::move(*sep);
        } else if (word == "changes" || word == "changes-" || word == "changesnew" || word == "changesnew-") {
            if (request.changes != ChangeLog::none) return wrongWord(word, "only one of changes and changesnew");
            // "changesnew" also starts with "changes", so the longer word is the one to test for.
            request.changes = word.starts_with("changesnew") ? ChangeLog::changedOnly : ChangeLog::all;
            request.reverse = word.ends_with('-');
        } else if (word == "dirs") {
            // Unlike SEP and the change words, dirs and deep may be repeated without an error.
            request.dirs = true;
        } else if (word == "deep") {
            request.deep = true;
        } else {
            return wrongWord(word, "unknown option");
        }
    }
    return request;
}

bool movesFiles(ToolVerb verb) {
    return verb == ToolVerb::rename || verb == ToolVerb::renamebad || verb == ToolVerb::move || verb == ToolVerb::movebad;
}
bool renamesFiles(ToolVerb verb) { return verb == ToolVerb::rename || verb == ToolVerb::renamebad; }
bool handlesHacks(ToolVerb verb) { return verb == ToolVerb::renamebad || verb == ToolVerb::movebad; }
bool scansFiles(ToolVerb verb) { return verb == ToolVerb::scan || verb == ToolVerb::scannew; }

ReportNames::ReportNames(std::string_view shortname) {
    const std::string s(shortname);
    have = s + "Have.txt";
    // missreport looks for this name with a small "miss.txt", ignoring case, so the two must stay
    // the same apart from case.
    miss = s + "Miss.txt";
    log = s + "Log.txt";
    scan = s + "Scan.txt";
    dupes = s + "Dupes.txt";
    groupinfo = s + "Miss-groupinfo.txt";
    renamed = s + "Ren";
    checked = s + "Chk";
}

bool isReadOnlyMedium(const std::filesystem::path& dir) {
    struct statvfs vfs {};
    // A failed call, as for a directory that does not exist, does not count as read-only; the
    // check goes on below.
    if (::statvfs(dir.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return true;
#ifdef __linux__
    constexpr long kIso9660Magic = 0x9660;
    constexpr long kUdfMagic = 0x15013346;
    struct statfs sfs {};
    // An optical file system counts by its type, even where the mount flags do not say read-only.
    if (::statfs(dir.c_str(), &sfs) == 0 &&
        (static_cast<long>(sfs.f_type) == kIso9660Magic || static_cast<long>(sfs.f_type) == kUdfMagic))
        return true;
#endif
    return false;
}

}  // namespace sw
