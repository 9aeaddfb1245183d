// SPDX-License-Identifier: GPL-3.0-or-later
#include "Catalogue.h"

#include "TextUtil.h"

#include <algorithm>
#include <stdexcept>

namespace sw {

namespace {

// Holds the fixed facts about the 19 systems and translates between their two numberings. The
// position is the index in this table, in selector order; the record is the number stored in the
// row and the index into kCapabilities. They agree for 0 to 6, but Intellivision has position 7
// and record 18, so positions 8 to 18 hold records 7 to 17. A record out of range throws, while a
// position out of range gives nothing.
constexpr std::array<CatalogueRow, kSystemCount> kRows{{
    {"Amstrad CPC Disk", 0, "DaviCPC.exe", "CPC"},
    {"Atari 2600", 1, "Davi2600.exe", "2600"},
    {"Atari 5200", 2, "Davi5200.exe", "5200"},
    {"Atari 7800", 3, "Davi7800.exe", "7800"},
    {"Atari Jaguar", 4, "DaviJag.exe", "Jag"},
    {"Atari LYNX", 5, "DaviLYNX.exe", "LYNX"},
    {"ColecoVision", 6, "DaviCol.exe", "Col"},
    {"Mattel Intellivision", 18, "DaviINTV.exe", "INTV"},
    {"Nintendo 64", 7, "DaviN64.exe", "N64"},
    {"Nintendo Gameboy/Gameboy Color", 8, "DaviGBx.exe", "GBx"},
    {"Nintendo NES/Famicom", 9, "DaviNES.exe", "NES"},
    {"Nintendo Super NES/Famicom", 10, "DaviSNES.exe", "SNES"},
    {"Nintendo Virtual Boy", 11, "DaviVBoy.exe", "VBoy"},
    {"Oric CPC Tape", 12, "DaviOric.exe", "Oric"},
    {"Sega Game Gear", 13, "DaviGG.exe", "GG"},
    {"Sega Genesis/Mega Drive/32X", 14, "DaviGen.exe", "Gen"},
    {"Sega Master System/SG/SC", 15, "DaviSMS.exe", "SMS"},
    {"SNK NeoGeo Pocket/Color", 16, "DaviNGPx.exe", "NGPx"},
    {"TG16 / PC Engine", 17, "DaviPCE.exe", "PCE"},
}};

// Every tool offers the same operations except that only the SNES tool has the two "bad"
// ones; the tools differ otherwise only in the Dirs and Deep columns.
constexpr Capabilities row(bool bad, bool dirs, bool deep) {
    // The values fill Capabilities in the order its fields are declared, so `bad` lands in
    // renamebad and movebad. All fields are bool, so reordering them in the struct would shift the
    // meanings without a compile error.
    return Capabilities{true, bad, true, true, bad, true, true, true, true, true, dirs, deep};
}

// Indexed by record, not by selector position: INTV comes last here although the selector shows it
// eighth.
constexpr std::array<Capabilities, kSystemCount> kCapabilities{{
    row(false, true, true),    // 0 CPC
    row(false, true, true),    // 1 2600
    row(false, false, false),  // 2 5200
    row(false, true, false),   // 3 7800
    row(false, false, false),  // 4 Jag
    row(false, false, false),  // 5 LYNX
    row(false, true, true),    // 6 Col
    row(false, true, true),    // 7 N64
    row(false, true, true),    // 8 GBx
    row(false, true, true),    // 9 NES
    row(true, true, true),     // 10 SNES
    row(false, true, true),    // 11 VBoy
    row(false, false, false),  // 12 Oric
    row(false, true, true),    // 13 GG
    row(false, true, true),    // 14 Gen
    row(false, true, true),    // 15 SMS
    row(false, true, true),    // 16 NGPx
    row(false, false, true),   // 17 PCE
    row(false, true, true),    // 18 INTV
}};

// Names the same five tools whose rows above have dirs set to false; a change to one table needs
// the same change in the other.
constexpr std::array<std::string_view, 5> kDirsExcluded{"Davi5200.exe", "DaviJag.exe", "DaviLYNX.exe", "DaviOric.exe",
                                                        "DaviPCE.exe"};
// Matches the rows with deep set to false in the same way. It differs from the list above in one
// tool: 7800 instead of PCE.
constexpr std::array<std::string_view, 5> kDeepExcluded{"Davi5200.exe", "DaviJag.exe", "DaviLYNX.exe", "DaviOric.exe",
                                                        "Davi7800.exe"};
// "DaviVBOY.exe" is spelt "DaviVBoy.exe" in kRows, so these names must be compared through toolIn,
// which ignores case. The array size has to equal the number of names, or the rest would be empty
// views that match an empty tool name.
constexpr std::array<std::string_view, 13> kSpaceExcluded{
    "Davi5200.exe", "Davi7800.exe", "DaviGen.exe",  "DaviGG.exe",  "DaviINTV.exe", "DaviJag.exe", "DaviLYNX.exe",
    "DaviNGPx.exe", "DaviOric.exe", "DaviPCE.exe",  "DaviSMS.exe", "DaviSNES.exe", "DaviVBOY.exe"};

// Has to run before a record is cast to std::size_t, where a negative number would turn into a
// huge index.
void checkRecord(int record) {
    if (record < 0 || record >= kSystemCount) throw std::out_of_range("system record index out of range");
}

}  // namespace

std::span<const CatalogueRow, kSystemCount> catalogue() { return kRows; }

const CatalogueRow& catalogueRowOfRecord(int record) { return kRows[static_cast<std::size_t>(positionOfRecord(record))]; }

std::optional<int> recordForPosition(int position) {
    if (position < 0 || position >= kSystemCount) return std::nullopt;
    return kRows[static_cast<std::size_t>(position)].record;
}

int positionOfRecord(int record) {
    checkRecord(record);
    // The search needs no check for a miss, because each record from 0 to 18 stands in exactly one
    // row; record 18, for example, is found at position 7. If a row were dropped or duplicated,
    // the result could be 19, and catalogueRowOfRecord would read past the table.
    const auto it = std::find_if(kRows.begin(), kRows.end(), [record](const CatalogueRow& r) { return r.record == record; });
    return static_cast<int>(it - kRows.begin());
}

const Capabilities& capabilities(int record) {
    checkRecord(record);
    return kCapabilities[static_cast<std::size_t>(record)];
}

std::span<const std::string_view> dirsExcludedTools() { return kDirsExcluded; }
std::span<const std::string_view> deepExcludedTools() { return kDeepExcluded; }
std::span<const std::string_view> spaceExcludedTools() { return kSpaceExcluded; }

bool toolIn(std::span<const std::string_view> tools, std::string_view exe) {
    return std::any_of(tools.begin(), tools.end(), [exe](std::string_view t) { return equalsIgnoreCase(t, exe); });
}

}  // namespace sw
