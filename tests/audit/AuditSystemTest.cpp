// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditSystem.h"
#include "core/MissList.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

// Every system's Miss list must be recognised by the program's reader as that system's.
TEST(AuditSystem, MissListHeaderNamesTheSystemForTheReader) {
    for (const CatalogueRow& row : catalogue()) {
        const auto system = systemOfShortname(row.shortname);
        ASSERT_TRUE(system.has_value());
        // The two counts differ on purpose, so a reader that took 345 for the missing number or 12
        // for the known one would fail below.
        const std::string header = " You are missing 12 of 345 known " + std::string(system->listname);
        EXPECT_TRUE(ismisslist(header));
        EXPECT_EQ(missingCount(header), 12);
        EXPECT_EQ(knownCount(header), 345);
        // The reader spells this one system Nes where the catalogue has NES; the other rows must
        // come back exactly as their short names.
        const std::string expected = row.shortname == "NES" ? "Nes" : std::string(row.shortname);
        EXPECT_EQ(misssystem(header), expected) << row.exe;
    }
}

// An extension may be present or not, and a name that belongs to no system gives an empty optional
// rather than a default.
TEST(AuditSystem, ProgramNameChoosesTheSystemIgnoringCase) {
    EXPECT_EQ(systemOfProgramName("DaviNES.exe")->shortname(), "NES");
    EXPECT_EQ(systemOfProgramName("davisnes.EXE")->shortname(), "SNES");
    EXPECT_EQ(systemOfProgramName("DaviVBOY")->shortname(), "VBoy");
    EXPECT_FALSE(systemOfProgramName("shelfwarden-audit").has_value());
    EXPECT_EQ(systemOfShortname("gbx")->exe(), "DaviGBx.exe");
}

}  // namespace
}  // namespace sw::audit
