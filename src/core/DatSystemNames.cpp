// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatSystemNames.h"

#include "TextUtil.h"

#include <array>
#include <string>

namespace sw {

namespace {

// Maps between the names DAT files give a system and the catalogue's short names, by way of one
// constant table. A DAT name and the table's names are reduced to the same bare key and must then
// match whole, not by prefix; the reverse lookup finds the row by short name and hands out its
// names as a view. The table is never changed, so the lookups share no mutable state.
struct DatNames {
    std::string_view shortname;
    // Filled from the front, with the unused places left as empty views; datNamesOfSystem() stops
    // at the first empty one, so a gap would hide the names after it.
    std::array<std::string_view, 6> names;
};

// One row per catalogue system. The publishers name a system "Maker - System", some with the
// maker twice ("Atari - Atari 7800") or a file kind after it ("(A78)"), which the
// comparison drops.
constexpr std::array<DatNames, 19> kTable{{
    {"CPC", {"Amstrad - CPC", "Amstrad CPC", "Amstrad - CPC - Disk"}},
    {"2600", {"Atari - 2600", "Atari - Atari 2600", "Atari 2600"}},
    {"5200", {"Atari - 5200", "Atari - Atari 5200", "Atari 5200"}},
    {"7800", {"Atari - 7800", "Atari - Atari 7800", "Atari 7800"}},
    {"Jag", {"Atari - Jaguar", "Atari - Atari Jaguar", "Atari Jaguar"}},
    {"LYNX", {"Atari - Lynx", "Atari - Atari Lynx", "Atari Lynx"}},
    {"Col", {"Coleco - ColecoVision", "ColecoVision", "Coleco ColecoVision"}},
    {"INTV", {"Mattel - Intellivision", "Mattel Intellivision", "Intellivision"}},
    {"N64", {"Nintendo - Nintendo 64", "Nintendo 64", "Nintendo - Nintendo 64DD"}},
    {"GBx", {"Nintendo - Game Boy", "Nintendo - Game Boy Color", "Nintendo Game Boy", "Nintendo Game Boy Color"}},
    {"NES", {"Nintendo - Nintendo Entertainment System", "Nintendo - Family Computer", "Nintendo Entertainment System",
             "Nintendo Famicom"}},
    {"SNES", {"Nintendo - Super Nintendo Entertainment System", "Nintendo - Super Famicom",
              "Super Nintendo Entertainment System", "Nintendo Super Famicom"}},
    {"VBoy", {"Nintendo - Virtual Boy", "Nintendo Virtual Boy"}},
    {"Oric", {"Tangerine - Oric", "Oric - Oric", "Tangerine Oric", "Oric - Atmos"}},
    {"GG", {"Sega - Game Gear", "Sega Game Gear"}},
    {"Gen", {"Sega - Mega Drive - Genesis", "Sega - 32X", "Sega Mega Drive", "Sega Genesis", "Sega - Mega Drive",
             "Sega - Genesis"}},
    {"SMS", {"Sega - Master System - Mark III", "Sega - SG-1000", "Sega - Master System", "Sega Master System",
             "Sega - SC-3000", "Sega SG-1000"}},
    {"NGPx", {"SNK - Neo Geo Pocket", "SNK - Neo Geo Pocket Color", "SNK Neo Geo Pocket", "SNK Neo Geo Pocket Color"}},
    {"PCE", {"NEC - PC Engine - TurboGrafx 16", "NEC - PC Engine - TurboGrafx-16", "NEC - PC Engine", "NEC - TurboGrafx 16",
             "NEC PC Engine", "NEC - PC Engine SuperGrafx"}},
}};

/** Letters and digits only, lower case, after dropping trailing "(…)" and "[…]" remarks. */
std::string key(std::string_view name) {
    // Each round trims blanks and then one remark, so several in a row all go: "Atari - 7800 (A78)
    // [x]" shrinks to "Atari - 7800", whose key is "atari7800".
    for (;;) {
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (name.empty() || (name.back() != ')' && name.back() != ']')) break;
        const char open = name.back() == ')' ? '(' : '[';
        const std::size_t at = name.rfind(open);
        // A closing bracket without a partner ends the trimming, and so does a remark that is the
        // whole name: "(Demo)" keeps its text and gives "demo" instead of an empty key.
        if (at == std::string_view::npos || at == 0) break;
        name = name.substr(0, at);
    }
    std::string k;
    // Bytes outside ASCII letters and digits are dropped without a trace, but words stay: "Atari -
    // Atari 7800" gives "atariatari7800", not "atari7800", so such a spelling needs its own table
    // entry.
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z') k += static_cast<char>(u - 'A' + 'a');
        else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) k += c;
    }
    return k;
}

}  // namespace

std::optional<std::string_view> systemOfDatName(std::string_view datName) {
    const std::string wanted = key(datName);
    // A name without any ASCII letter or digit, such as "---", has nothing to compare.
    if (wanted.empty()) return std::nullopt;
    // The first row with an equal key wins, so a key should not occur in two rows.
    for (const DatNames& row : kTable)
        for (const std::string_view name : row.names)
            if (!name.empty() && key(name) == wanted) return row.shortname;
    return std::nullopt;
}

std::span<const std::string_view> datNamesOfSystem(std::string_view shortname) {
    for (const DatNames& row : kTable)
        if (equalsIgnoreCase(row.shortname, shortname)) {
            std::size_t n = 0;
            while (n < row.names.size() && !row.names[n].empty()) ++n;
            // The view points into kTable, which has static storage, so it stays valid after the
            // return.
            return std::span<const std::string_view>(row.names.data(), n);
        }
    return {};
}

}  // namespace sw
