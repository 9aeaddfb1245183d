// SPDX-License-Identifier: GPL-3.0-or-later
// dir2dat through the real tool: a DAT of a folder that the audit then finds the folder in.
#include "AuditFixture.h"
#include "DirToDat.h"
#include "SevenZipFixture.h"
#include "digest/DumpDigest.h"
#include "report/DatWriting.h"

#include "dat/Dat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace sw::audit {

using namespace sw::dat;
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Gives a view of the string's own characters without copying them, so the string has to outlive
// the span. gamesOf passes strings that its caller's map holds.
std::span<const std::uint8_t> bytesOf(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// Puts "--system NES" before the given words and runs the tool in the roms folder, so a bare
// "set.dat" in a test means roms/set.dat.
test::RunOutput tool(const sw::test::TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all{"--system", "NES"};
    all.insert(all.end(), args.begin(), args.end());
    return test::runProgram(SW_AUDIT, all, dir / "roms", dir.path());
}

/** The DAT's games as "name: rom=crc, ...", each ROM's hashes checked against the bytes it was made from. */
std::vector<std::string> gamesOf(const Dat& dat, const std::map<std::uint32_t, std::string>& bytesByCrc) {
    std::vector<std::string> games;
    for (const DatGame& game : dat.games()) {
        std::string line = game.name + ":";
        // A game holds indexes into the DAT's single list of ROMs, not the ROMs themselves. Games
        // and their ROMs keep the DAT's order, so the expected lines can be compared in order.
        for (std::uint32_t r : game.roms) {
            const DatRom& rom = dat.roms()[r];
            line += " " + rom.name + "=" + hex8(rom.crc);
            const auto it = bytesByCrc.find(rom.crc);
            // The end() test has to come first, as the later ones read it->second. A CRC that no
            // dump has, a wrong size or one wrong hash marks the ROM, and the comparison then
            // fails with that game's line shown.
            if (it == bytesByCrc.end() || rom.size != it->second.size() || rom.md5 != md5Of(bytesOf(it->second)) ||
                rom.sha1 != sha1Of(bytesOf(it->second)) || rom.sha256 != sha256Of(bytesOf(it->second)))
                line += "(wrong hashes)";
        }
        // The line is "Pack: p1.nes=<crc> p2.nes=<crc>" for a game of two ROMs, with a space
        // before each ROM and no comma.
        games.push_back(line);
    }
    return games;
}

TEST(DirToDat, ADatOfTheFolderListsItsGamesAndTheAuditThenFindsEveryOne) {
    sw::test::TempDir dir;
    const fs::path roms = dir / "roms";
    fs::create_directories(roms);
    std::map<std::uint32_t, std::string> bytes;
    // Makes a dump and files it in `bytes` under its CRC, where gamesOf looks up what the hashes
    // should be. Seed 3 gives 1003 bytes, so the dumps differ in size as well.
    const auto dump = [&](int seed) {
        std::string b = test::romBytes(seed, 1000 + static_cast<std::size_t>(seed));
        bytes[test::crcOf(b)] = b;
        return b;
    };
    const std::string loose = dump(1), first = dump(2), second = dump(3), p1 = dump(4), p2 = dump(5), seven = dump(6), odd = dump(7);
    sw::test::writeBytes(roms / "Loose One.nes", loose);
    fs::create_directories(roms / "a");
    fs::create_directories(roms / "b");
    // Two files of one name in different folders, with different bytes: both must become games,
    // and the names must be told apart.
    sw::test::writeBytes(roms / "a" / "Same.nes", first);
    sw::test::writeBytes(roms / "b" / "Same.nes", second);
    test::writeZip(roms / "Pack.zip", {{"p1.nes", p1}, {"p2.nes", p2}});
    test::write7z(roms / "Seven.7z", {{"s.nes", seven}});
    // The characters &, " and < have a meaning in XML. The name must come back from Dat::parse
    // exactly as the file has it, which shows that the writer escapes them.
    sw::test::writeBytes(roms / "Tom & \"Jerry\" <1>.nes", odd);
    // The tool's own files and the collector's notes around them: none is a game.
    sw::test::writeBytes(roms / "NESHave.txt", "You have 0 of 0\r\n");
    sw::test::writeBytes(roms / "Daviinfo.cfg", "[NES]\n");
    sw::test::writeBytes(roms / "a" / "games.csv", "system,game\r\n");
    // The dump goes into `bytes` like the others, so if the hidden file were listed it would show
    // as an extra game and not as wrong hashes.
    sw::test::writeBytes(roms / ".hidden.nes", dump(8));
    sw::test::writeBytes(roms / "b" / "Other.dat", test::datXml({{"Other (U)", test::romBytes(9, 100)}}));

    auto run = tool(dir, {"dir2dat", "set.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Four loose files, the zip and the 7z make 6 games. The zip holds two ROMs and the other five
    // games one each, which makes 7.
    EXPECT_THAT(run.out, HasSubstr("set.dat: 6 games, 7 ROMs"));
    const std::string text = sw::test::readBytes(roms / "set.dat");
    const auto dat = Dat::parse(text, "set.dat");
    ASSERT_TRUE(dat.ok()) << dat.error().message << "\n" << text;
    // Without --name the DAT is named after the folder it was made in, here "roms".
    EXPECT_EQ(dat->name(), "roms (dir2dat)");
    EXPECT_TRUE(std::regex_match(dat->version(), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << dat->version();
    EXPECT_TRUE(isOwnFolderDat(text));
    // One game a file or archive, by sorted paths: the second "Same" is numbered.
    EXPECT_THAT(gamesOf(*dat, bytes),
                ElementsAre("Loose One: Loose One.nes=" + hex8(test::crcOf(loose)),
                            "Pack: p1.nes=" + hex8(test::crcOf(p1)) + " p2.nes=" + hex8(test::crcOf(p2)),
                            "Seven: s.nes=" + hex8(test::crcOf(seven)),
                            "Tom & \"Jerry\" <1>: Tom & \"Jerry\" <1>.nes=" + hex8(test::crcOf(odd)),
                            "Same: Same.nes=" + hex8(test::crcOf(first)), "Same (2): Same.nes=" + hex8(test::crcOf(second))));

    // The round trip: the DAT just written is the one the same folder is audited against, and
    // nothing may be missing.
    run = tool(dir, {"--dat", "set.dat", "--no-cache", "listd"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(sw::test::readBytes(roms / "NESMiss.txt"), HasSubstr(" You are missing 0 of 6 "));

    // Its own DAT is replaced, under another name when asked.
    run = tool(dir, {"dir2dat", "set.dat", "--name", "My & Set"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto again = Dat::parse(sw::test::readBytes(roms / "set.dat"), "set.dat");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->name(), "My & Set (dir2dat)");
    // Still 6, although set.dat and the audit's NESMiss.txt now lie in the folder too: neither
    // became a game.
    EXPECT_EQ(again->games().size(), 6u);
}

TEST(DirToDat, AnyOtherFileOfThatNameIsLeftAsItIs) {
    const std::string foreignDat = test::datXml({{"Theirs (U)", test::romBytes(1, 100)}});
    // One content is no DAT at all and the other is a well-formed DAT from elsewhere. Being
    // readable as a DAT is therefore not enough for a file to be replaced.
    for (const std::string& content : {std::string("my notes\n"), foreignDat}) {
        sw::test::TempDir dir;
        fs::create_directories(dir / "roms");
        sw::test::writeBytes(dir / "roms" / "game.nes", test::romBytes(2, 100));
        sw::test::writeBytes(dir / "roms" / "out.dat", content);
        const auto run = tool(dir, {"dir2dat", "out.dat"});
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr((dir / "roms" / "out.dat").string() + " exists and is not a DAT that dir2dat wrote"));
        EXPECT_EQ(sw::test::readBytes(dir / "roms" / "out.dat"), content);
    }
}

// The third game already bears "A (2)", so the second "A" must skip to "A (3)" although the taken
// name comes later in the list. The fourth entry then gets "A (4)". The first "A" keeps its name,
// and the order of the games does not change.
TEST(DirToDat, AlikeNamesAreNumberedPastNamesTakenAlready) {
    std::vector<FolderGame> games{{"A", {}}, {"A", {}}, {"A (2)", {}}, {"A", {}}, {"B", {}}};
    numberAlike(games);
    std::vector<std::string> names;
    for (const FolderGame& g : games) names.push_back(g.name);
    EXPECT_THAT(names, ElementsAre("A", "A (3)", "A (2)", "A (4)", "B"));
}

}  // namespace
}  // namespace sw::audit
