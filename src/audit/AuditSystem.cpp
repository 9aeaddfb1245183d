// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditSystem.h"

#include "core/TextUtil.h"

#include <array>
#include <utility>

namespace sw::audit {

namespace {

// The names after " known " in a Miss list's first line. Each begins with the text the Miss
// list reader looks for, so a list this tool writes is recognised as its system's.
constexpr std::array<std::pair<std::string_view, std::string_view>, kSystemCount> kListNames{{
    {"CPC", "Amstrad CPC Disk"},
    {"2600", "Atari 2600"},
    {"5200", "Atari 5200"},
    {"7800", "Atari 7800"},
    {"Jag", "Atari Jaguar"},
    {"LYNX", "Atari Lynx"},
    {"Col", "ColecoVision"},
    {"INTV", "Mattel Intellivision"},
    {"N64", "Nintendo 64"},
    {"GBx", "Gameboy/Gameboy Color"},
    {"NES", "NES/Famicom"},
    {"SNES", "Super NES/Famicom"},
    {"VBoy", "Nintendo Virtual Boy"},
    {"Oric", "Oric Tape"},
    {"GG", "Sega Game Gear"},
    {"Gen", "Sega Genesis/MegaDrive/32X"},
    {"SMS", "Sega Master System/SG-1000/SC-3000"},
    {"NGPx", "SNK NeoGeo Pocket/Pocket Color"},
    {"PCE", "PC Engine"},
}};

// Keeps a pointer to `row`, not a copy, so the row has to outlive the system returned. The
// comparison with kListNames is case-sensitive, and a row whose short name isn't in that table
// gets an empty listname.
AuditSystem systemOf(const CatalogueRow& row) {
    AuditSystem system;
    system.row = &row;
    for (const auto& [shortname, listname] : kListNames)
        if (shortname == row.shortname) system.listname = listname;
    return system;
}

}  // namespace

std::optional<AuditSystem> systemOfProgramName(std::string_view programName) {
    for (const CatalogueRow& row : catalogue()) {
        // Cutting four characters relies on the catalogue's exe names ending in a four-character
        // extension: a name of 10 characters leaves a stem of 6. The user's text may match either
        // form.
        std::string_view stem = row.exe.substr(0, row.exe.size() - 4);  // without ".exe"
        if (equalsIgnoreCase(programName, row.exe) || equalsIgnoreCase(programName, stem)) return systemOf(row);
    }
    return std::nullopt;
}

std::optional<AuditSystem> systemOfShortname(std::string_view shortname) {
    for (const CatalogueRow& row : catalogue())
        if (equalsIgnoreCase(shortname, row.shortname)) return systemOf(row);
    return std::nullopt;
}

// Plain `==` is enough although users may type any case, because shortname() reads the catalogue
// row and not what was typed. The row pointer must be set. A system not named here gives an empty
// list, meaning no header to look for.
std::vector<HeaderKind> headersOf(const AuditSystem& system) {
    const std::string_view s = system.shortname();
    if (s == "NES") return {HeaderKind::nes};
    if (s == "7800") return {HeaderKind::atari7800};
    if (s == "LYNX") return {HeaderKind::lynx};
    if (s == "SNES" || s == "PCE") return {HeaderKind::copier};
    return {};
}

bool hasByteOrders(const AuditSystem& system) { return system.shortname() == "N64"; }

// Reads the flag from the catalogue row's record, so a default-constructed AuditSystem, whose row
// is null, must not be passed.
bool separatesHacks(const AuditSystem& system) { return capabilities(system.row->record).renamebad; }

}  // namespace sw::audit
