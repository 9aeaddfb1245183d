// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "digest/DumpDigest.h"
#include "match/Matcher.h"
#include "report/DatWriting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {

using namespace sw::dat;
namespace {

namespace fs = std::filesystem;
using test::AuditBench;
using test::GameSpec;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Tests how dumps, loose or zipped, are matched against a DAT and what the audit reports about
// them. Some tests go through AuditBench: the DAT and the ROM files are written first, then a verb
// is run and its reports are read back. The last two call matchCollection directly, so that they
// can count inflations and read the notes. The forged bytes behind the collision test are checked
// on their own first: they must share size and CRC32 with the real dump and still differ from it.
TEST(ForgedDump, SameSizeAndCrcOtherBytes) {
    const std::string real = test::romBytes(1, 1000);
    // forgeCrc has to lengthen its input by four bytes, 996 + 4 = 1000, or the size alone would
    // already tell the two dumps apart.
    const std::string forged = test::forgeCrc(test::romBytes(2, 996), test::crcOf(real));
    EXPECT_EQ(forged.size(), real.size());
    EXPECT_EQ(test::crcOf(forged), test::crcOf(real));
    // Equal size and CRC32 would hold for identical bytes too, so this check is what makes the
    // pair a collision.
    EXPECT_NE(forged, real);
}

/** A DAT that gives SHA-1, or only MD5, for one game; forged dumps loose and zipped. */
TEST(Verification, ForgedDumpsLooseOrZippedAreCollisionsUnderEveryVerb) {
    const std::string real = test::romBytes(1, 1000);
    const std::string forged = test::forgeCrc(test::romBytes(2, 996), test::crcOf(real));
    const std::string crc = hex8(test::crcOf(real));
    const std::string withSha1 = test::datXml({{"Real (U)", real}});
    // This DAT gives size, CRC32 and MD5 but no SHA-1, so the MD5 is the one digest that can tell
    // the forged dump from the real one.
    const std::string md5Only = "clrmamepro ( name \"Made-up\" )\ngame (\n name \"Real (U)\"\n rom ( name \"Real (U).nes\" size 1000 crc " +
                                crc + " md5 " + test::hexOf(md5Of({reinterpret_cast<const std::uint8_t*>(real.data()), real.size()})) +
                                " )\n)\n";
    for (const std::string& dat : {withSha1, md5Only}) {
        for (const std::string verb : {"list", "rename", "scan"}) {
            // Each of the six runs (two DATs, three verbs) gets a bench of its own, so files and
            // reports of one run cannot influence the next.
            AuditBench bench;
            bench.writeDatText(dat);
            bench.put("forged.nes", forged);
            test::writeZip(bench.rom("forged.zip"), {{"inside.nes", forged}});
            const auto run = bench.run({verb});
            // A collision is a warning and not a failure: the status stays 0 and the reports are
            // still written.
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_THAT(bench.report("Miss.txt"), HasSubstr("Real (U)")) << verb;
            EXPECT_THAT(run.err, HasSubstr("forged.nes: size and CRC32 agree with Real (U)")) << verb;
            EXPECT_THAT(run.err, HasSubstr("forged.zip/inside.nes: size and CRC32 agree with Real (U)")) << verb;
            if (std::string(verb) == "scan") {
                // The leading \r\n pins the note to the start of a line of the report.
                EXPECT_THAT(bench.report("Scan.txt"), HasSubstr("\r\nNote: forged.zip/inside.nes: size and CRC32 agree with Real (U)"));
            }
            // Both files keep their names even under rename, because a collision does not prove
            // which game a file holds.
            EXPECT_THAT(test::filesBelow(bench.roms()), ::testing::Contains("forged.zip"));
            EXPECT_THAT(test::filesBelow(bench.roms()), ::testing::Contains("forged.nes"));
        }
    }
}

TEST(Verification, RealDumpsZippedAreVerifiedAndFound) {
    AuditBench bench;
    const std::vector<GameSpec> games{{"One (U)", test::romBytes(1, 3000)}, {"Two (U)", test::romBytes(2, 70000)}};
    bench.writeDat(games);
    // The member names say nothing about the games, so the match has to come from the content.
    test::writeZip(bench.rom("a.zip"), {{"x.nes", games[0].bytes}});
    test::writeZip(bench.rom("b.zip"), {{"y.nes", games[1].bytes}});
    const auto run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" You are missing 0 of 2"));
    // A true match must not raise the collision warning that the test above expects.
    EXPECT_EQ(run.err, "");
}

TEST(Verification, DatOfAnotherSystemIsNamedInAWarningAndTheRunGoesOn) {
    AuditBench bench;
    const std::string bytes = test::romBytes(3, 500);
    std::string dat = test::datXml({{"Some Game (U)", bytes}});
    // 16 is the length of "Made-up test set". If the fixture's header text changed, find would
    // return npos and replace would throw. The game entry stays untouched, so x.nes still matches.
    dat.replace(dat.find("Made-up test set"), 16, "Nintendo - Super Nintendo Entertainment System (20250101)");
    bench.writeDatText(dat);
    bench.put("x.nes", bytes);
    // An empty file cannot be opened as an archive; the run has to go on and treat it as a plain
    // file.
    bench.put("other.zip", "");
    test::writeZip(bench.rom("two.zip"), {{"a.nes", bytes}, {"notes.txt", "hello"}});
    const auto run = bench.run({"rename", "changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("NES.dat is a DAT of Nintendo Super NES/Famicom (\"Nintendo - Super Nintendo Entertainment System "
                                   "(20250101)\"), not of Nintendo NES/Famicom; it is used as it is"));
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("\r\nNote: NES.dat is a DAT of Nintendo Super NES/Famicom"));
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("Note: two.zip: keeps 1 file(s) that are no whole game of the DAT: notes.txt"));
    EXPECT_THAT(run.err, HasSubstr("other.zip: not a readable zip archive: too short to be an archive; looked at as a plain file"));
    // The Miss list keeps the program's own name of the system.
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" known NES/Famicom\r\n"));
}

TEST(Verification, ArchiveWhoseEntriesAllNameOneMemberIsInflatedOnce) {
    sw::test::TempDir dir;
    const std::string bytes = test::romBytes(5, 50000);
    // 2000 entries share one block of data. A reader that inflated for each entry would produce
    // 2000 x 50000 bytes, 100 MB, from one small archive.
    sw::test::writeBytes(dir / "lying.zip", test::zipOfAliases(bytes, 2000));
    const auto dat = Dat::parse(test::datXml({{"Real (U)", bytes}}), "NES.dat");
    ASSERT_TRUE(dat.ok());
    const std::vector<CollectionFile> files{{dir.path(), "lying.zip", fs::file_size(dir / "lying.zip")}};
    const Audit audit = matchCollection(*dat, files, MatchOptions{});
    ASSERT_EQ(audit.files.size(), 1u);
    EXPECT_EQ(audit.files[0].problem, "");
    EXPECT_EQ(audit.inflations, 1u);
    ASSERT_EQ(audit.dumps.size(), 2000u);
    EXPECT_TRUE(audit.have[0]);
    // Index 1999 is the last entry: it still gets a dump record, but as a duplicate.
    EXPECT_TRUE(audit.dumps[1999].duplicate);
    // An archive of a known game and copies is left as it is, with a word why.
    ASSERT_EQ(audit.notes.size(), 1u);
    // The list of copies starts at m1.nes because m0.nes is the one that counts as the game.
    EXPECT_THAT(audit.notes[0], HasSubstr("lying.zip: holds copies of dumps kept elsewhere (m1.nes, "));
}

TEST(Verification, EveryMemberOfAnArchiveIsInflatedOnceInOnePass) {
    sw::test::TempDir dir;
    std::vector<GameSpec> games;
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 40; ++i) {
        games.push_back({"Game " + std::to_string(i), test::romBytes(i, 100 + static_cast<std::size_t>(i))});
        members.emplace_back("g" + std::to_string(i) + ".nes", games.back().bytes);
    }
    // This text is 10 bytes long while the ROMs run from 100 to 139 bytes, so its size alone rules
    // it out.
    members.emplace_back("readme.txt", "not a dump");
    test::writeZip(dir / "set.zip", members);
    const auto dat = Dat::parse(test::datXml(games), "NES.dat");
    ASSERT_TRUE(dat.ok());
    const Audit audit = matchCollection(*dat, {{dir.path(), "set.zip", fs::file_size(dir / "set.zip")}}, MatchOptions{});
    // The readme has no size any ROM has: its data is never inflated.
    EXPECT_EQ(audit.inflations, 40u);
    EXPECT_EQ(audit.haveCount(), 40u);
    ASSERT_EQ(audit.notes.size(), 1u);
    // The note names the first three games and counts the rest: 40 - 3 = 37.
    EXPECT_THAT(audit.notes[0], HasSubstr("set.zip: holds several games (Game 0, Game 1, Game 2 and 37 more); "
                                          "holds files the DAT does not know (readme.txt)"));
}

}  // namespace
}  // namespace sw::audit
