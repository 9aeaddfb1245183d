// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/MissList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sw;
using sw::test::TempDir;
using sw::test::writeBytes;

// Tests reading the header of a missing list: whether it is one, its two counts and the short name
// of its system. The first two tests pass header strings straight to the parsers, the others go
// through the File variants, which read the header from disk first. The parsers work
// independently, so a header that fails one of them can still give a value in another. The file
// tests add the limit on the header's length and errors that name the file.
TEST(MissHeader, ReadsTheFirstLine) {
    const struct {
        std::string header;
        bool misslist;
        // Empty when no number can be read or it doesn't fit 32 bits: 2147483647 is read,
        // 2147483648 is not.
        std::optional<std::int32_t> missing, known;
        std::string system;
    } cases[] = {
        {" You are missing 12 of 345 known NES/Famicom", true, 12, 345, "Nes"},
        {" You are missing 12 of 345 known Super NES/Famicom roms", true, 12, 345, "SNES"},
        {" You are missing 12 of 345 known Nintendo NES/Famicom", true, 12, 345, ""},
        {"You are missing 12 of 345 known roms", false, 12, 345, ""},
        {" you are missing 1 of 2 known Atari 2600", false, 1, 2, "2600"},
        {" You are missing 0 of 0 known Mattel Intellivision", true, 0, 0, "INTV"},
        {" You are missing 7 of 99 known Gameboy Color", true, 7, 99, "GBx"},
        {" You are missing 7 of 99 known Sega Genesis/MegaDrive/32X", true, 7, 99, "Gen"},
        {" You are missing 7 of 99 known Atari Lynx", true, 7, 99, "LYNX"},
        {" You are missing 7 of 99 known Atari LYNX", true, 7, 99, ""},  // case is significant
        {" You are missing 007 of 0099 known PC Engine", true, 7, 99, "PCE"},
        {" You are missing 2147483647 of 2147483647 known Oric Tape", true, 2147483647, 2147483647, "Oric"},
        {" You are missing 2147483648 of 5 known Oric Tape", true, std::nullopt, 5, "Oric"},
        {" You are missing 5 of 99999999999 known Oric Tape", true, 5, std::nullopt, "Oric"},
        {" You are missing many roms", true, std::nullopt, std::nullopt, ""},
        {" You are missing 5 roms", true, 5, std::nullopt, ""},  // no lower-case "f"
        {" You are missing 5 of x known PC Engine", true, 5, std::nullopt, ""},
        {"", false, std::nullopt, std::nullopt, ""},
        {" You are missing 5 of 6", true, 5, 6, ""},  // nothing after the numbers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // Needs the leading space and the exact case. The counts don't depend on it: without the
        // space, 12 and 345 are still read.
        EXPECT_EQ(ismisslist(c.header), c.misslist);
        EXPECT_EQ(missingCount(c.header), c.missing);
        EXPECT_EQ(knownCount(c.header), c.known);
        // The name must follow "known " directly, so "Nintendo NES/Famicom" gives nothing. A known
        // count too large to store still leads to the system, but "of x known PC Engine" gives
        // none, as no number stands there.
        EXPECT_EQ(misssystem(c.header), c.system);
    }
}

TEST(MissHeader, EveryTableNameGivesItsShortName) {
    const std::pair<const char*, const char*> names[] = {
        {"Amstrad CPC Disk", "CPC"}, {"Atari 2600", "2600"}, {"Atari 5200", "5200"}, {"Atari 7800", "7800"},
        {"Atari Jaguar", "Jag"}, {"Atari Lynx", "LYNX"}, {"ColecoVision", "Col"}, {"Mattel Intellivision", "INTV"},
        {"Nintendo 64", "N64"}, {"Gameboy", "GBx"}, {"NES/Famicom", "Nes"}, {"Super NES/Famicom", "SNES"},
        {"Nintendo Virtual Boy", "VBoy"}, {"Oric Tape", "Oric"}, {"Sega Game Gear", "GG"},
        {"Sega Genesis/MegaDrive/32X", "Gen"}, {"Sega Master System/SG-1000/SC-3000", "SMS"},
        {"SNK NeoGeo Pocket/Pocket", "NGPx"}, {"PC Engine", "PCE"}};
    for (const auto& [name, shortname] : names)
        EXPECT_EQ(misssystem(std::string(" You are missing 1 of 2 known ") + name + " and more"), shortname) << name;
}

TEST(MissHeader, OnlyTheFirst199CharactersCount) {
    TempDir dir;
    // With 160 leading zeros the system name starts at byte 190: "Atari 260" is all that is seen.
    const std::string late = " You are missing " + std::string(160, '0') + "1 of 2 known Atari 2600\r\n";
    writeBytes(dir / "cut.txt", late);
    // The zeros are read as part of the number, so the value is still 1.
    EXPECT_EQ(*missingCountFile(dir / "cut.txt"), 1);
    // An unknown system is a success with an empty name, whereas a count that can't be read is an
    // error.
    EXPECT_EQ(*misssystemFile(dir / "cut.txt"), "");
    // The first 17 characters are the text before the zeros. Dropping one zero moves the name to
    // byte 189, and its ten characters end at byte 198, the last one seen.
    writeBytes(dir / "fits.txt", late.substr(0, 17) + late.substr(18));  // one zero less: it fits
    EXPECT_EQ(*misssystemFile(dir / "fits.txt"), "2600");

    writeBytes(dir / "late.txt", " You are missing 1 of 2 known " + std::string(200, ' ') + "\r\n");
    // The line has 230 characters before its end. It is cut to 199, and the trailing spaces within
    // them are kept.
    EXPECT_EQ(readMissHeader(dir / "late.txt")->size(), 199u);

    writeBytes(dir / "a.txt", " You are missing 3 of 4 known Atari 2600\r\n\r\nGame (U)\r\n");
    EXPECT_EQ(*misssystemFile(dir / "a.txt"), "2600");
    // Digits past byte 199 are out of sight: the known count is unreadable.
    writeBytes(dir / "b.txt", " You are missing 3 o" + std::string(190, ' ') + "f 44\n");
    auto known = knownCountFile(dir / "b.txt");
    ASSERT_FALSE(known.ok());
    EXPECT_NE(known.error().message.find((dir / "b.txt").string()), std::string::npos);
}

TEST(MissHeader, FileOperationsNameTheFileOnError) {
    TempDir dir;
    writeBytes(dir / "NESMiss.txt", " You are missing 12 of 345 known NES/Famicom\r\n\r\nA (U)\r\n");
    EXPECT_EQ(*ismisslistFile(dir / "NESMiss.txt"), true);
    EXPECT_EQ(*missingCountFile(dir / "NESMiss.txt"), 12);
    EXPECT_EQ(*knownCountFile(dir / "NESMiss.txt"), 345);
    EXPECT_EQ(*misssystemFile(dir / "NESMiss.txt"), "Nes");

    // The explicit length keeps the leading NULs, which would otherwise make the string empty. The
    // file can be read but holds no count, and the error still has to name it.
    writeBytes(dir / "bad.txt", std::string("\0\0\0binary\xff", 10));
    auto missing = missingCountFile(dir / "bad.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("bad.txt"), std::string::npos);

    // A file that can't be read is an error rather than false, which would mean a readable file
    // that is no missing list.
    auto absent = ismisslistFile(dir / "absent.txt");
    ASSERT_FALSE(absent.ok());
    EXPECT_NE(absent.error().message.find("absent.txt"), std::string::npos);
}
