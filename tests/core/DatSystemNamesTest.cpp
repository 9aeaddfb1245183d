// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Catalogue.h"
#include "core/DatSystemNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace sw;

// Checks the mapping between the names that DAT files carry and the short names of the catalogue's
// systems. systemOfDatName goes from a name to its system and datNamesOfSystem goes back. The last
// test runs both over the whole catalogue, so the two directions cannot drift apart.
TEST(DatSystemNames, PublishersNamesMapToTheirSystems) {
    // Bracketed parts at the end are dropped, case is ignored, and the publisher may be repeated
    // before the system, so "Atari - Atari Lynx (LNX)" and "Atari - Lynx" both give LYNX.
    const struct {
        std::string_view datName, shortname;
    } cases[] = {
        {"Nintendo - Nintendo Entertainment System (Headered)", "NES"},
        {"Nintendo - Nintendo Entertainment System (Headerless) (Parent-Clone)", "NES"},
        {"Nintendo - Nintendo Entertainment System", "NES"},
        {"Atari - 7800", "7800"},
        {"Atari - Atari 7800 (A78)", "7800"},
        {"Atari - Lynx", "LYNX"},
        {"Atari - Atari Lynx (LNX)", "LYNX"},
        {"Nintendo - Super Nintendo Entertainment System", "SNES"},
        {"NEC - PC Engine - TurboGrafx 16", "PCE"},
        {"nec - pc engine - turbografx-16 (20250101-000000)", "PCE"},
        {"Nintendo - Nintendo 64 (BigEndian)", "N64"},
        {"Nintendo - Game Boy Color", "GBx"},
        {"Sega - Mega Drive - Genesis", "Gen"},
        {"SNK - Neo Geo Pocket Color", "NGPx"},
    };
    for (const auto& c : cases) EXPECT_EQ(systemOfDatName(c.datName), c.shortname) << c.datName;
}

TEST(DatSystemNames, OtherNamesBelongToNoSystem) {
    for (std::string_view name : {"", "(Headered)", "Sony - PlayStation", "Nintendo", "Nintendo - Nintendo"})
        EXPECT_EQ(systemOfDatName(name), std::nullopt) << name;
}

TEST(DatSystemNames, EveryCatalogueSystemHasNamesThatLeadBackToIt) {
    std::set<std::string> seen;
    for (const CatalogueRow& row : catalogue()) {
        const auto names = datNamesOfSystem(row.shortname);
        ASSERT_FALSE(names.empty()) << row.shortname;
        for (std::string_view name : names) {
            EXPECT_EQ(systemOfDatName(name), row.shortname) << name;
            // insert reports false for a name already listed, under this system or an earlier one;
            // such a name could lead back to one system at most.
            EXPECT_TRUE(seen.insert(std::string(name)).second) << name << " appears twice";
        }
    }
    EXPECT_TRUE(datNamesOfSystem("PlayStation").empty());
}
