// SPDX-License-Identifier: GPL-3.0-or-later
#include "Preferences.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "TextUtil.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

namespace sw {

namespace fs = std::filesystem;

namespace {

// Turns the text of a preferences file into a set of choices and back, and turns those choices
// into options for an external tool. The word tables below are the single vocabulary: parsing
// matches list entries against them without regard to case and stores the table's spelling, so
// whatever is written or passed on uses that spelling. Parsing doesn't stop at a bad line; it
// collects messages and keeps the value already held. Loading reads the whole file before parsing,
// and saving formats everything before one atomic write. Nothing is kept between calls.
constexpr std::array<std::string_view, 24> kRegions{
    "USA", "WORLD", "EUR", "JPN", "AUS", "BRA", "CAN", "CHN", "FRA", "GER", "GRE", "HK",
    "ITA", "KOR", "NED", "SPA", "SWE", "UK",  "FIN", "ASI", "TAI", "RUS", "UNK", "SCANDINAVIA",
};
// The same four codes, in the same order, are the initial value of OneGamePreferences::regions, so
// a change here has to be made there too.
constexpr std::array<std::string_view, 4> kDefaultRegions{"USA", "WORLD", "EUR", "JPN"};
constexpr std::array<std::string_view, 30> kLanguages{
    "En", "Ja", "Fr", "De", "Es", "It", "Nl", "Sv", "Pt", "Zh", "Ko", "Ru", "Da", "No", "Fi", "Pl",
    "Ca", "Cs", "El", "Hr", "Hu", "Is", "Tr", "Ar", "He", "Id", "Th", "Ro", "Bg", "Uk",
};
// The order matters: parsePreferences sorts the excluded kinds into it, and so it also decides the
// order in the saved file and in the "--exclude" argument.
constexpr std::array<std::string_view, 21> kKinds{
    "bios",        "beta",     "proto", "demo", "sample",   "kiosk",   "promo",       "program", "debug",     "unlicensed", "pirate",
    "aftermarket", "homebrew", "hack",  "bad",  "overdump", "trained", "translation", "fixed",   "alternate", "pd",
};

// Returns a view into the caller's text, which must outlive it. A carriage return is cut only at
// the end, which is what lets a line cut at LF lose the CR of a CR LF ending. Text of nothing but
// blanks becomes empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

/** The known code a word names, in the list's own spelling; the case of the word does not matter. */
std::optional<std::string> knownCode(std::span<const std::string_view> codes, std::string_view word) {
    // The result is the table's entry and not the word as typed, so "usa" comes back as "USA" and
    // later comparisons can be exact.
    const auto it = std::find_if(codes.begin(), codes.end(), [&](std::string_view c) { return equalsIgnoreCase(c, word); });
    if (it == codes.end()) return std::nullopt;
    return std::string(*it);
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    // The comma goes in front of a word once there is text before it, so no words give an empty
    // string and one word gives no comma.
    for (const std::string& w : words) text += (text.empty() ? "" : ",") + w;
    return text;
}

/**
 * The codes of a comma-separated list, each known one once, in the order given; unknown and
 * repeated ones are named in `problem`.
 */
std::vector<std::string> readList(std::span<const std::string_view> codes, std::string_view value, std::string& problem) {
    // For example, the regions value "eur, Mars,,USA,EUR" gives the list EUR, USA and names Mars
    // in `problem`: a repeated code keeps its first place.
    std::vector<std::string> list, unknown;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view word = trimmed(value.substr(0, comma));
        // Without a comma the word was the whole rest, so the view is emptied to end the loop;
        // npos + 1 would wrap to 0 and read the same word forever.
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        // Doubled or trailing commas and an empty value leave empty words, which are no error.
        if (word.empty()) continue;
        if (auto code = knownCode(codes, word)) {
            if (std::find(list.begin(), list.end(), *code) == list.end()) list.push_back(std::move(*code));
        } else {
            unknown.emplace_back(word);
        }
    }
    if (!unknown.empty()) {
        std::string known;
        for (std::string_view c : codes) known += (known.empty() ? "" : ",") + std::string(c);
        // Written without a closing full stop, because parsePreferences puts the file and line in
        // front and the stop behind.
        problem = "\"" + joined(unknown) + "\" " + (unknown.size() == 1 ? "is" : "are") + " not known and left out; the known ones are " +
                  known;
    }
    return list;
}

}  // namespace

std::span<const std::string_view> oneGameRegionCodes() { return kRegions; }
std::span<const std::string_view> defaultRegionOrder() { return kDefaultRegions; }
std::span<const std::string_view> oneGameLanguageCodes() { return kLanguages; }
std::span<const std::string_view> oneGameKindWords() { return kKinds; }

PreferencesRead parsePreferences(std::string_view text, const fs::path& file) {
    PreferencesRead read;
    OneGamePreferences& p = read.preferences;
    // A UTF-8 byte order mark would otherwise become part of the first line, and its key would not
    // be recognised.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so the number in a message matches
        // what an editor shows.
        ++number;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const std::string where = file.string() + ", line " + std::to_string(number) + ": ";
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            read.problems.push_back(where + "\"" + std::string(line) + "\" is not key=value; the line is passed over.");
            continue;
        }
        // Only the first '=' separates; later ones belong to the value. Keys are compared exactly,
        // unlike the codes in the lists, so "Regions" is an unknown key.
        const std::string_view key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        std::string problem;
        if (key == "onegame") {
            // When a key stands on several lines, a later usable value replaces the earlier one;
            // an unusable one changes nothing here.
            if (value == "1" || value == "0") p.onegame = value == "1";
            else problem = "onegame is 1 or 0, not \"" + std::string(value) + "\"; it stays " + (p.onegame ? "1" : "0");
        } else if (key == "regions") {
            auto list = readList(kRegions, value, problem);
            // The region order is not replaced by an empty list. "regions=Mars" already has its
            // message from readList, so the second message is only for a value that names nothing
            // at all, such as "regions=".
            if (!list.empty()) p.regions = std::move(list);
            else if (problem.empty()) problem = "regions names no region; the tool's order " + joined(p.regions) + " is used";
        } else if (key == "languages") {
            // Unlike regions, an empty result is stored, since no preferred language is a valid
            // choice.
            p.languages = readList(kLanguages, value, problem);
        } else if (key == "exclude") {
            const auto list = readList(kKinds, value, problem);
            // Kept in the dialog's order, so a file written back reads the same.
            p.exclude.clear();
            // Walking the table instead of the list does the sorting: "proto,beta" is stored as
            // beta, proto.
            for (std::string_view k : kKinds)
                if (std::find(list.begin(), list.end(), k) != list.end()) p.exclude.emplace_back(k);
        } else {
            problem = "the key \"" + std::string(key) + "\" is not known; the line is passed over";
        }
        if (!problem.empty()) read.problems.push_back(where + problem + ".");
    }
    return read;
}

// An empty list still writes its key, as in "languages=", which parses back to an empty list. An
// empty region list does not survive the trip: "regions=" is reported and leaves the default
// order.
std::string preferencesText(const OneGamePreferences& p) {
    return std::string("onegame=") + (p.onegame ? "1" : "0") + "\r\nregions=" + joined(p.regions) +
           "\r\nlanguages=" + joined(p.languages) + "\r\nexclude=" + joined(p.exclude) + "\r\n";
}

Result<PreferencesRead> loadPreferences(const fs::path& file) {
    std::error_code ec;
    // The link itself is examined, not its target, so a symbolic link that leads nowhere counts as
    // present and goes on to the open below instead of quietly giving the defaults.
    if (!fs::exists(fs::symlink_status(file, ec))) return PreferencesRead{};
    // Cleared so that a value found after a failure comes from the calls below; if it is still 0
    // then, EIO stands in for the reason.
    errno = 0;
    // Opened only when regular: a FIFO or a device in its place is refused, never waited on.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(openRegularFile(file), &std::fclose);
    std::string bytes;
    char chunk[1 << 14];
    // fread gives 0 both at the end and on an error, so ferror decides afterwards, and bytes read
    // before an error are thrown away rather than parsed as a shorter file.
    if (in)
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) bytes.append(chunk, got);
    if (!in || std::ferror(in.get())) {
        const int err = errno ? errno : EIO;
        const std::string why = err == EINVAL ? "not a regular file (a FIFO or a device?)" : std::generic_category().message(err);
        return Error{"Cannot read " + file.string() + ": " + why + "."};
    }
    return parsePreferences(bytes, file);
}

Status savePreferences(const fs::path& file, const OneGamePreferences& preferences) {
    return writeFileAtomic(file, preferencesText(preferences));
}

std::vector<std::string> oneGameArguments(const OneGamePreferences& p) {
    if (!p.onegame) return {};
    std::vector<std::string> args{"--1g1r", "--prefer-regions"};
    // The option is always followed by a list: an empty choice falls back to the default order, so
    // the next option can't be taken for its value.
    if (p.regions.empty()) {
        args.push_back(joined(std::vector<std::string>(kDefaultRegions.begin(), kDefaultRegions.end())));
    } else {
        args.push_back(joined(p.regions));
    }
    if (!p.languages.empty()) args.insert(args.end(), {"--prefer-languages", joined(p.languages)});
    if (!p.exclude.empty()) args.insert(args.end(), {"--exclude", joined(p.exclude)});
    return args;
}

// Words are joined without quoting, which works because no entry in the tables contains a blank.
// The leading blank lets the result be appended directly to other parameters.
std::string oneGameParams(const OneGamePreferences& preferences) {
    std::string params;
    for (const std::string& word : oneGameArguments(preferences)) params += " " + word;
    return params;
}

}  // namespace sw
