// SPDX-License-Identifier: GPL-3.0-or-later
#include "MissList.h"

#include "LineReader.h"

#include <array>
#include <utility>

namespace sw {

namespace {

// A plain range test ignores the locale and accepts any byte, whereas std::isdigit is undefined
// for negative char values.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digit must stand exactly at `pos`: nothing is skipped, and a position past the end gives
// nothing, so callers may pass one unchecked.
std::optional<std::int32_t> digitsAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || !isDigit(text[pos])) return std::nullopt;
    std::int64_t value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        value = value * 10 + (text[pos] - '0');
        // Tested after every digit, so the 64-bit value cannot overflow however long the run is:
        // 2147483647 is accepted, 2147483648 gives nothing.
        if (value > INT32_MAX) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::size_t skipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos;
}

// Without a digit the result is the text's size, which digitsAt turns into nothing and skipDigits
// returns unchanged.
std::size_t skipToDigit(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !isDigit(text[pos])) ++pos;
    return pos;
}

// Tested in this order; a row matches when the name begins with its text, and the last
// matching row wins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kSystemNames{{
    {"Amstrad CPC Disk", "CPC"},
    {"Atari 2600", "2600"},
    {"Atari 5200", "5200"},
    {"Atari 7800", "7800"},
    {"Atari Jaguar", "Jag"},
    {"Atari Lynx", "LYNX"},
    {"ColecoVision", "Col"},
    {"Mattel Intellivision", "INTV"},
    {"Nintendo 64", "N64"},
    {"Gameboy", "GBx"},
    {"NES/Famicom", "Nes"},
    {"Super NES/Famicom", "SNES"},
    {"Nintendo Virtual Boy", "VBoy"},
    {"Oric Tape", "Oric"},
    {"Sega Game Gear", "GG"},
    {"Sega Genesis/MegaDrive/32X", "Gen"},
    {"Sega Master System/SG-1000/SC-3000", "SMS"},
    {"SNK NeoGeo Pocket/Pocket", "NGPx"},
    {"PC Engine", "PCE"},
}};

// Shared by the functions that take a file: a read error is passed on as it is, and `f` runs only
// on a header that was read.
template <class T, class F>
Result<T> fromHeader(const std::filesystem::path& list, F&& f) {
    auto header = readMissHeader(list);
    if (!header) return header.error();
    return f(*header);
}

}  // namespace

Result<std::string> readMissHeader(const std::filesystem::path& list) { return readFirstLine(list, kMissHeaderLimit); }

bool ismisslist(std::string_view header) { return header.starts_with(kMissPrefix); }

std::string missChoice(std::string_view header) {
    if (!header.ends_with(")")) return {};
    // The openings are tried in this order, not by their place in the header. The text is kept
    // from the match to the end, so " (one game, one ROM: USA) (excluding beta)" comes back whole.
    for (const std::string_view opening : {" (one game, one ROM: ", " (excluding ", " (only "})
        if (const std::size_t at = header.find(opening); at != std::string_view::npos) return std::string(header.substr(at));
    return {};
}

std::optional<std::int32_t> missingCount(std::string_view header) { return digitsAt(header, skipToDigit(header, 0)); }

std::optional<std::int32_t> knownCount(std::string_view header) {
    const auto f = header.find('f');
    if (f == std::string_view::npos) return std::nullopt;
    return digitsAt(header, f + 2);
}

std::string misssystem(std::string_view header) {
    // In " You are missing 12 of 3400 known Atari Lynx" these two steps pass 12, then 3400; seven
    // more characters lead to "Atari Lynx", giving "LYNX".
    std::size_t pos = skipDigits(header, skipToDigit(header, 0));
    pos = skipDigits(header, skipToDigit(header, pos));
    // The word is skipped by length, not checked. The cap matters for a short header, as substr
    // throws when its start lies past the end.
    pos = std::min(header.size(), pos + std::string_view(" known ").size());
    const std::string_view name = header.substr(pos);
    std::string_view result;
    for (const auto& [prefix, shortname] : kSystemNames)
        if (name.starts_with(prefix)) result = shortname;
    return std::string(result);
}

Error countError(const std::filesystem::path& list, std::string_view what) {
    return Error{list.string() + ": the first line holds no usable " + std::string(what) + " count"};
}

Result<bool> ismisslistFile(const std::filesystem::path& list) {
    return fromHeader<bool>(list, [](const std::string& h) { return ismisslist(h); });
}

Result<std::int32_t> missingCountFile(const std::filesystem::path& list) {
    return fromHeader<std::int32_t>(list, [&](const std::string& h) -> Result<std::int32_t> {
        // This tests whether a count is present, not its value, so a count of 0 is a success.
        if (auto n = missingCount(h)) return *n;
        return countError(list, "missing");
    });
}

Result<std::int32_t> knownCountFile(const std::filesystem::path& list) {
    return fromHeader<std::int32_t>(list, [&](const std::string& h) -> Result<std::int32_t> {
        if (auto n = knownCount(h)) return *n;
        return countError(list, "known");
    });
}

// An unrecognised system is a success holding an empty string; only a failed read is an error.
Result<std::string> misssystemFile(const std::filesystem::path& list) {
    return fromHeader<std::string>(list, [](const std::string& h) { return misssystem(h); });
}

}  // namespace sw
