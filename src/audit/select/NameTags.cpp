// SPDX-License-Identifier: GPL-3.0-or-later
#include "NameTags.h"

#include "core/Preferences.h"
#include "core/TextUtil.h"

#include <algorithm>
#include <cassert>
#include <array>
#include <cctype>
#include <unordered_map>
#include <utility>

namespace sw::audit {

namespace {

// The kinds, region codes and language codes are the ones the window offers (core's lists), so
// the tool takes every word a collector can choose there; the kinds in the order of NameKind.
std::span<const std::string_view> kindList() {
    const auto words = oneGameKindWords();
    assert(words.size() == kNameKindCount);
    return words;
}

/** No-Intro's region words and the collector's codes for them. */
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kRegionWords{{
    {"USA", "USA"},         {"Europe", "EUR"},      {"Japan", "JPN"},   {"World", "WORLD"},  {"Australia", "AUS"},
    {"Brazil", "BRA"},      {"Canada", "CAN"},      {"China", "CHN"},   {"France", "FRA"},   {"Germany", "GER"},
    {"Greece", "GRE"},      {"Hong Kong", "HK"},    {"Italy", "ITA"},   {"Korea", "KOR"},    {"Netherlands", "NED"},
    {"Spain", "SPA"},       {"Sweden", "SWE"},      {"United Kingdom", "UK"}, {"UK", "UK"},  {"Finland", "FIN"},
    {"Asia", "ASI"},        {"Taiwan", "TAI"},      {"Russia", "RUS"},  {"Unknown", "UNK"},  {"Scandinavia", "SCANDINAVIA"},
}};

/** Other region words No-Intro uses, each a region named by the word in upper case. */
constexpr std::array<std::string_view, 30> kOtherRegionWords{
    "Argentina", "Austria",   "Belgium",      "Chile",       "Croatia",     "Czech",   "Denmark",  "Estonia",
    "Hungary",   "India",     "Ireland",      "Israel",      "Latin America", "Mexico", "New Zealand", "Norway",
    "Poland",    "Portugal",  "Singapore",    "South Africa", "Switzerland", "Turkey", "Ukraine",  "United Arab Emirates",
    "Thailand",  "Indonesia", "Philippines",  "Malaysia",    "Iceland",     "Romania",
};

/** The legend's country codes, each a whole part, and the collector's codes for them. */
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kLegendCodes{{
    {"U", "USA"}, {"E", "EUR"}, {"J", "JPN"}, {"W", "WORLD"}, {"UK", "UK"}, {"SW", "SWE"}, {"GR", "GRE"},
    {"FN", "FIN"}, {"HK", "HK"}, {"NL", "NED"}, {"A", "AUS"}, {"C", "CHN"}, {"F", "FRA"}, {"G", "GER"},
    {"I", "ITA"}, {"K", "KOR"}, {"S", "SPA"}, {"Unk", "UNK"}, {"-", "UNK"},
}};

/** The languages a region implies when a name gives none. */
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kImplied{{
    {"USA", "En"}, {"EUR", "En"}, {"UK", "En"}, {"AUS", "En"}, {"CAN", "En"}, {"WORLD", "En"}, {"JPN", "Ja"},
    {"FRA", "Fr"}, {"GER", "De"}, {"SPA", "Es"}, {"ITA", "It"}, {"NED", "Nl"}, {"SWE", "Sv"}, {"KOR", "Ko"},
    {"CHN", "Zh"}, {"TAI", "Zh"}, {"HK", "Zh"}, {"BRA", "Pt"}, {"RUS", "Ru"}, {"FIN", ""},
}};

/** Parenthesised kind words (the first word of an item, case ignored). */
constexpr std::array<std::pair<std::string_view, NameKind>, 17> kKindItems{{
    {"beta", NameKind::beta},         {"proto", NameKind::proto},       {"prototype", NameKind::proto},
    {"demo", NameKind::demo},         {"sample", NameKind::sample},     {"kiosk", NameKind::kiosk},
    {"promo", NameKind::promo},       {"program", NameKind::program},   {"debug", NameKind::debug},
    {"unl", NameKind::unlicensed},    {"unlicensed", NameKind::unlicensed}, {"pirate", NameKind::pirate},
    {"aftermarket", NameKind::aftermarket}, {"homebrew", NameKind::homebrew}, {"hack", NameKind::hack},
    {"pd", NameKind::pd},             {"bios", NameKind::bios},
}};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

/** The comma-separated items of a part, trimmed; at most a part's worth, the rest joined to the last. */
struct Items {
    std::array<std::string_view, 16> item;
    std::size_t count = 0;
    const std::string_view* begin() const { return item.data(); }
    const std::string_view* end() const { return item.data() + count; }
};

Items items(std::string_view part) {
    Items out;
    std::size_t start = 0;
    while (start <= part.size()) {
        std::size_t end = std::min(part.find(',', start), part.size());
        if (out.count + 1 == out.item.size()) end = part.size();
        out.item[out.count++] = trimmed(part.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void addUnique(std::vector<std::string>& into, std::string value) {
    if (std::find(into.begin(), into.end(), value) == into.end()) into.push_back(std::move(value));
}

std::string lowerKey(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/** Looks strings up by a string_view, without making a string of it. */
struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using WordTable = std::unordered_map<std::string, std::string, ViewHash, std::equal_to<>>;

/** The words an item may be, by their lower-case spelling: built once. */
struct Words {
    WordTable regions, languages;
    Words() {
        for (const auto& [name, code] : kRegionWords) regions.emplace(lowerKey(name), std::string(code));
        for (const std::string_view name : kOtherRegionWords) regions.emplace(lowerKey(name), upper(name));
        for (const std::string_view code : oneGameLanguageCodes()) languages.emplace(lowerKey(code), std::string(code));
    }
};

const Words& words() {
    static const Words table;
    return table;
}

std::optional<std::string> lookUp(const WordTable& table, std::string_view word) {
    // No word of the tables is longer: a longer item is none of them.
    std::array<char, 24> key{};
    if (word.empty() || word.size() > key.size()) return std::nullopt;
    for (std::size_t i = 0; i < word.size(); ++i) key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
    const auto it = table.find(std::string_view(key.data(), word.size()));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> regionOfWord(std::string_view word) { return lookUp(words().regions, word); }

std::optional<std::string> languageOf(std::string_view word) { return lookUp(words().languages, word); }

/** "Rev 1", "Rev A", "REV2", "v1.1": the revision's parts; nothing for an item that is none. */
std::optional<std::vector<std::uint32_t>> revisionOf(std::string_view item) {
    std::string_view rest;
    if (item.size() > 4 && equalsIgnoreCase(item.substr(0, 4), "rev ")) rest = trimmed(item.substr(4));
    else if (item.size() > 3 && equalsIgnoreCase(item.substr(0, 3), "rev") && std::isdigit(static_cast<unsigned char>(item[3])))
        rest = item.substr(3);
    else if (item.size() > 1 && (item[0] == 'v' || item[0] == 'V') && std::isdigit(static_cast<unsigned char>(item[1])))
        rest = item.substr(1);
    else
        return std::nullopt;
    std::vector<std::uint32_t> parts;
    std::size_t pos = 0;
    while (pos < rest.size()) {
        const unsigned char c = static_cast<unsigned char>(rest[pos]);
        if (std::isdigit(c)) {
            std::uint32_t n = 0;
            while (pos < rest.size() && std::isdigit(static_cast<unsigned char>(rest[pos])))
                n = n * 10 + static_cast<std::uint32_t>(rest[pos++] - '0');
            parts.push_back(n);
        } else if (std::isalpha(c)) {
            parts.push_back(static_cast<std::uint32_t>(std::toupper(c) - 'A' + 1));
            ++pos;
        } else if (c == '.') {
            ++pos;
        } else {
            return std::nullopt;
        }
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

/** A bracket code's kind: "[b1]", "[h1C]", "[T+Fre]", "[!]", "[BIOS]". */
bool readBracket(std::string_view code, NameTags& tags) {
    if (code == "!") return tags.verified = true;
    if (equalsIgnoreCase(code, "BIOS")) return tags.kinds[static_cast<std::size_t>(NameKind::bios)] = true;
    if (code.empty()) return false;
    // A code letter, then nothing, a number, a sign or the capitals of a group's name.
    const unsigned char next = code.size() > 1 ? static_cast<unsigned char>(code[1]) : 0;
    if (next != 0 && !std::isdigit(next) && next != '+' && next != '-' && !std::isupper(next)) return false;
    NameKind kind;
    switch (code[0]) {
        case 'b': kind = NameKind::bad; break;
        case 'o': kind = NameKind::overdump; break;
        case 't': kind = NameKind::trained; break;
        case 'T': kind = NameKind::translation; break;
        case 'f': kind = NameKind::fixed; break;
        case 'a': kind = NameKind::alternate; break;
        case 'h': kind = NameKind::hack; break;
        case 'p': kind = NameKind::pirate; break;
        default: return false;
    }
    tags.kinds[static_cast<std::size_t>(kind)] = true;
    return true;
}

/** One item of a parenthesised part: a region word, a kind, a revision, a translation; false when it is none. */
bool readItem(std::string_view item, NameTags& tags) {
    if (const auto region = regionOfWord(item)) {
        addUnique(tags.regions, *region);
        return true;
    }
    if (auto revision = revisionOf(item)) {
        tags.revision = std::move(*revision);
        return true;
    }
    if (item.size() > 1 && item[0] == 'T' && (item[1] == '+' || item[1] == '-')) {
        tags.kinds[static_cast<std::size_t>(NameKind::translation)] = true;
        return true;
    }
    const std::string_view first = item.substr(0, std::min(item.find(' '), item.size()));
    for (const auto& [word, kind] : kKindItems)
        if (equalsIgnoreCase(word, first)) {
            tags.kinds[static_cast<std::size_t>(kind)] = true;
            return true;
        }
    return false;
}

/** A whole parenthesised part; gives the items that are no tag, which stay in the title. */
std::vector<std::string_view> readParens(std::string_view part, NameTags& tags) {
    for (const auto& [code, region] : kLegendCodes)
        if (part == code) {
            addUnique(tags.regions, std::string(region));
            return {};
        }
    // A run of the legend's one-letter codes: "(JU)" is Japan and USA.
    static constexpr std::string_view kLetters = "UEJWACFGIKS";
    if (part.size() > 1 && !regionOfWord(part) &&
        std::all_of(part.begin(), part.end(), [](char c) { return kLetters.find(c) != std::string_view::npos; })) {
        for (char c : part)
            for (const auto& [code, region] : kLegendCodes)
                if (code.size() == 1 && code[0] == c) addUnique(tags.regions, std::string(region));
        return {};
    }
    const Items all = items(part);
    if (std::all_of(all.begin(), all.end(), [](std::string_view i) { return languageOf(i).has_value(); })) {
        for (std::string_view i : all) addUnique(tags.languages, *languageOf(i));
        tags.languagesGiven = true;
        return {};
    }
    std::vector<std::string_view> rest;
    for (std::string_view i : all)
        if (!readItem(i, tags)) rest.push_back(i);
    return rest;
}

}  // namespace

std::string_view kindWord(NameKind kind) { return kindList()[static_cast<std::size_t>(kind)]; }

std::optional<NameKind> kindOfWord(std::string_view word) {
    const auto words = kindList();
    for (std::size_t k = 0; k < words.size(); ++k)
        if (equalsIgnoreCase(words[k], word)) return static_cast<NameKind>(k);
    return std::nullopt;
}

std::string kindWords() {
    std::string text;
    for (const std::string_view word : kindList()) text += (text.empty() ? "" : ",") + std::string(word);
    return text;
}

std::string regionCodes() {
    std::string text;
    for (const std::string_view code : oneGameRegionCodes()) text += (text.empty() ? "" : ",") + std::string(code);
    return text;
}

bool isRegionCode(std::string_view code) {
    if (const auto codes = oneGameRegionCodes(); std::find(codes.begin(), codes.end(), code) != codes.end()) return true;
    return std::any_of(kOtherRegionWords.begin(), kOtherRegionWords.end(), [&](std::string_view w) { return upper(w) == code; });
}

bool isLanguageCode(std::string_view code) { return languageOf(code).has_value(); }

std::optional<std::string> languageCode(std::string_view code) { return languageOf(code); }

std::string languageCodes() {
    std::string text;
    for (const std::string_view code : oneGameLanguageCodes()) text += (text.empty() ? "" : ",") + std::string(code);
    return text;
}

NameTags readNameTags(std::string_view name) {
    NameTags tags;
    std::string title;
    title.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        const char open = name[pos];
        const char close = open == '(' ? ')' : open == '[' ? ']' : '\0';
        const std::size_t end = close ? name.find(close, pos + 1) : std::string_view::npos;
        if (end == std::string_view::npos) {
            title += name[pos++];
            continue;
        }
        const std::string_view part = name.substr(pos + 1, end - pos - 1);
        if (open == '[') {
            if (!readBracket(part, tags)) title += std::string(name.substr(pos, end - pos + 1));
        } else if (const std::vector<std::string_view> rest = readParens(part, tags); !rest.empty()) {
            // What is no tag stays in the title: "(Disk 1)", "(Tengen)".
            title += '(';
            for (std::size_t i = 0; i < rest.size(); ++i) title += (i ? ", " : "") + std::string(rest[i]);
            title += ')';
        }
        pos = end + 1;
    }
    // Blanks collapsed, none at either end.
    std::string collapsed;
    for (char c : title) {
        if (c == ' ' && (collapsed.empty() || collapsed.back() == ' ')) continue;
        collapsed += c;
    }
    while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
    tags.title = std::move(collapsed);
    if (!tags.languagesGiven)
        for (const std::string& region : tags.regions)
            for (const auto& [code, language] : kImplied)
                if (code == region && !language.empty()) addUnique(tags.languages, std::string(language));
    return tags;
}

}  // namespace sw::audit
