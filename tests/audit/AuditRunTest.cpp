// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "core/MissList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using test::AuditBench;
using test::GameSpec;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A header of 4 + 12 = 16 bytes, the size the scan log reports when it matches a dump without its
// header. The zeros come from the count constructor, because a plain literal would be cut off at
// its first zero byte.
const std::string kHeader = std::string("NES\x1a", 4) + std::string(12, '\0');

/** Five games: four dumps in the folder in four guises, one game missing, one unknown file. */
class NesCollection : public ::testing::Test {
protected:
    // Puts four of the five games in the folder and leaves out games[4], so a run on the untouched
    // setup counts 4 had and 1 missing. Many tests rely on these exact file names and counts;
    // another file here changes their expected listings.
    void SetUp() override {
        bench.writeDat(games);
        bench.put("alpha.nes", games[0].bytes);
        // The DAT describes the 1010 bytes without a header while the file has 1026, so this dump
        // matches only if the header is left out of the digest.
        bench.put("beta with header.nes", kHeader + games[1].bytes);
        bench.put("hack.nes", games[2].bytes);
        // Neither the archive's name nor the member's says which game it holds, so the match has
        // to come from the member's bytes.
        test::writeZip(bench.rom("delta.zip"), {{"whatever.nes", games[3].bytes}});
        // Seed 99 and 700 bytes belong to no game in the DAT, so this file must stay unknown and
        // keep its place in every run.
        bench.put("unknown.bin", test::romBytes(99, 700));
    }
    // The tool writes its reports into the same folder, so after a run they are part of this list.
    // Upper-case names sort first, which puts NESHave.txt ahead of alpha.nes.
    std::vector<std::string> romFiles() const { return test::filesBelow(bench.roms()); }

    // The order is the order of the DAT, and the Have list follows it: Gamma comes before Delta
    // there. Tests pick games by index, so a new one belongs at the end, and the "of 5" counts
    // change with it.
    std::vector<GameSpec> games{
        {"Alpha Quest (U) [!]", test::romBytes(1, 1000)}, {"Beta Run (J)", test::romBytes(2, 1010)},
        {"Gamma (E) [h1]", test::romBytes(3, 1020)},      {"Delta (U)", test::romBytes(4, 1030)},
        {"Zeta (U)", test::romBytes(5, 1040)},
    };
    AuditBench bench;
};

TEST_F(NesCollection, ListWritesHaveAndMissListsTheReaderUnderstands) {
    const auto run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The layout is a count line, an empty line, then one name per line. Zeta is the one game
    // SetUp leaves out.
    EXPECT_EQ(bench.report("Miss.txt"), " You are missing 1 of 5 known NES/Famicom\r\n\r\nZeta (U)\r\n");
    EXPECT_EQ(bench.report("Have.txt"),
              " You have 4 of 5 known NES/Famicom\r\n\r\nAlpha Quest (U) [!]\r\nBeta Run (J)\r\nGamma (E) [h1]\r\nDelta (U)\r\n");
    // The finished list is handed to the MissList functions, so a change to the wording of the
    // count line has to keep them able to read it.
    const fs::path miss = bench.rom("NESMiss.txt");
    EXPECT_TRUE(*ismisslistFile(miss));
    EXPECT_EQ(*missingCountFile(miss), 1);
    EXPECT_EQ(*knownCountFile(miss), 5);
    // The reader gives the short system name, not the "NES/Famicom" of the count line.
    EXPECT_EQ(*misssystemFile(miss), "Nes");
    // list moves nothing and writes nothing else.
    EXPECT_THAT(romFiles(), ElementsAre("NESHave.txt", "NESMiss.txt", "alpha.nes", "beta with header.nes", "delta.zip",
                                        "hack.nes", "unknown.bin"));
}

TEST_F(NesCollection, RenameFilesKnownDumpsUnderTheirNamesAndASecondRunChangesNothing) {
    auto run = bench.run({"rename", "changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(romFiles(), ElementsAre("NESHave.txt", "NESLog.txt", "NESMiss.txt", "NESRen/Alpha Quest (U) [!].nes",
                                        "NESRen/Beta Run (J).nes", "NESRen/Delta (U).zip", "NESRen/Gamma (E) [h1].nes",
                                        "unknown.bin"));
    // The file keeps its bytes, header included.
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/Beta Run (J).nes")), kHeader + games[1].bytes);
    // The log has its path relative to the ROM folder and with forward slashes.
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("beta with header.nes -> NESRen/Beta Run (J).nes\r\n"));

    // With all four dumps in place, changesnew has no line to list and only the count line
    // remains. The unknown file is not counted as left behind: it is still there, yet the count is
    // 0.
    run = bench.run({"rename", "changesnew"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bench.report("Log.txt"), " 0 files renamed or moved, 0 left where they are\r\n\r\n");
    // The count is still 1 although the dumps now lie in NESRen, which shows that a plain run
    // reads that folder too.
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" You are missing 1 of 5 known"));
}

// The lines are ordered by the name on their left. With "changes" that is the old name, so
// "NESRen/Delta" precedes "alpha.nes" by byte order; with "changes-" it is the new name, so Alpha
// comes first.
TEST_F(NesCollection, ChangeLogListsAllOrChangedNamesInEitherOrder) {
    struct Case {
        const char* word;
        std::vector<std::string> lines;
    } cases[] = {
        {"changes", {"NESRen/Delta (U).zip -> NESRen/Delta (U).zip", "alpha.nes -> NESRen/Alpha Quest (U) [!].nes"}},
        {"changesnew", {"alpha.nes -> NESRen/Alpha Quest (U) [!].nes"}},
        {"changes-", {"NESRen/Alpha Quest (U) [!].nes <- alpha.nes", "NESRen/Delta (U).zip <- NESRen/Delta (U).zip"}},
    };
    // The ROM folder is emptied for each word, otherwise alpha.nes would already be in place from
    // the case before and nothing would be renamed.
    for (const Case& c : cases) {
        // One file to rename and one already in place.
        fs::remove_all(bench.roms());
        bench.put("alpha.nes", games[0].bytes);
        fs::create_directories(bench.rom("NESRen"));
        // This archive already has its final name and folder, so it adds nothing to the count of
        // 1. "changes" still lists it, with the same path on both sides, and "changesnew" leaves
        // it out.
        test::writeZip(bench.rom("NESRen/Delta (U).zip"), {{"Delta (U).nes", games[3].bytes}});
        ASSERT_EQ(bench.run({"rename", c.word}).status, 0);
        std::string expected = " 1 files renamed or moved, 0 left where they are\r\n\r\n";
        for (const auto& line : c.lines) expected += line + "\r\n";
        EXPECT_EQ(bench.report("Log.txt"), expected) << c.word;
    }
}

// An unknown file of 123 bytes holds the name Alpha would get. Neither file may be overwritten,
// the exit status stays 0, and the clash is logged although no "changes" word asked for a log.
TEST_F(NesCollection, NameClashLeavesBothFilesAndIsLogged) {
    const std::string other = test::romBytes(50, 123);
    bench.put("NESRen/Alpha Quest (U) [!].nes", other);
    const auto run = bench.run({"rename"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/Alpha Quest (U) [!].nes")), other);
    EXPECT_EQ(sw::test::readBytes(bench.rom("alpha.nes")), games[0].bytes);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("Name taken, not moved: alpha.nes -> NESRen/Alpha Quest (U) [!].nes"));
}

TEST_F(NesCollection, SeparatorReplacesBlanksAndNamedFilesAreRecognised) {
    // Command and separator word travel in one argument, split at the blank by the tool. The
    // character after SEP is what replaces the blanks.
    ASSERT_EQ(bench.run({"rename SEP_"}).status, 0);
    EXPECT_TRUE(fs::exists(bench.rom("NESRen/Alpha_Quest_(U)_[!].nes")));
    EXPECT_TRUE(fs::exists(bench.rom("NESRen/Delta_(U).zip")));
    // A copy that arrives later is the duplicate, not the file already named.
    bench.put("later copy.nes", games[0].bytes);
    // The second run must see the name with underscores as Alpha's proper name. If it compared
    // with the blank form instead, the filed copy would look misnamed.
    ASSERT_EQ(bench.run({"rename SEP_ changesnew"}).status, 0);
    EXPECT_TRUE(fs::exists(bench.rom("later copy.nes")));
    // The heading keeps the DAT's name with its blanks, while the paths below it show the names on
    // disk.
    EXPECT_THAT(bench.report("Dupes.txt"), HasSubstr("Alpha Quest (U) [!]\r\n    kept: NESRen/Alpha_Quest_(U)_[!].nes\r\n"
                                                     "    copy: later copy.nes\r\n"));
}

TEST_F(NesCollection, MovesAreInTheLogEvenWhenAReportCannotBeWritten) {
    // A folder where the Miss list goes: the report fails after the files have moved.
    std::filesystem::create_directories(bench.rom("NESMiss.txt"));
    auto run = bench.run({"rename"});
    // The moves are done by the time the report fails, so the status differs from the 1 given when
    // a run stops before it changes anything.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_THAT(run.err, HasSubstr("4 files were moved, but a report could not be written; the moves are in"));
    // The journal tells the changes in the order they were made: the original zip is removed
    // once the batch of new zips is durable, after the moves that came later in the plan.
    EXPECT_EQ(bench.report("Log.txt"),
              "alpha.nes -> NESRen/Alpha Quest (U) [!].nes\r\n"
              "beta with header.nes -> NESRen/Beta Run (J).nes\r\n"
              "delta.zip -> NESRen/Delta (U).zip\r\n"
              "hack.nes -> NESRen/Gamma (E) [h1].nes\r\n"
              "delta.zip -> (removed)\r\n");
    // A run that writes its reports and no Log leaves none behind.
    std::filesystem::remove(bench.rom("NESMiss.txt"));
    std::filesystem::remove(bench.rom("NESLog.txt"));
    // Putting the archive back gives the second run one real move, so the absence of a log
    // afterwards is not just the result of an idle run.
    std::filesystem::rename(bench.rom("NESRen/Delta (U).zip"), bench.rom("delta.zip"));
    run = bench.run({"rename"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(bench.rom("NESLog.txt")));
    EXPECT_TRUE(std::filesystem::exists(bench.rom("NESRen/Delta (U).zip")));
    // The help text has to describe the same exit codes the runs return.
    EXPECT_THAT(usageText("DaviNES.exe"), HasSubstr("  3  files were moved, but a report could not be written"));
    EXPECT_THAT(usageText("DaviNES.exe"), HasSubstr("  4  done, but some steps failed; nothing lost; see SHORTLog.txt"));
}

// Checks the rule at two levels: a link in place of a category folder, then a link in place of
// NESRen itself.
TEST_F(NesCollection, NothingMovesThroughAFolderThatIsASymbolicLink) {
    const fs::path outside = bench.home() / "elsewhere";
    fs::create_directories(outside / "Maze");
    // "Run" occurs in "Beta Run (J)", so that dump is headed for NESRen/Adventure, which is the
    // link.
    sw::test::writeBytes(bench.tool() / "Daviinfo.cfg", "[Nes]\nRun:Adventure\n");
    fs::create_directories(bench.rom("NESRen"));
    fs::create_directory_symlink(outside / "Maze", bench.rom("NESRen/Adventure"));  // a category folder
    auto run = bench.run({"rename", "dirs"});
    EXPECT_EQ(run.status, kSomeStepsFailed) << run.err;  // done, but steps failed
    EXPECT_TRUE(fs::is_empty(outside / "Maze"));
    EXPECT_TRUE(fs::exists(bench.rom("beta with header.nes")));
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("Adventure is a symbolic link; nothing is moved through it"));

    fs::remove(bench.rom("NESRen/Adventure"));
    // The real NESRen is moved aside so that a link can take its name. The dumps filed by the
    // first run go with it into "old", and the headered Beta dump is still at the top to be moved.
    fs::rename(bench.rom("NESRen"), bench.rom("old"));
    fs::create_directory_symlink(outside, bench.rom("NESRen"));  // the tool's own folder
    run = bench.run({"rename"});
    EXPECT_EQ(run.status, kSomeStepsFailed) << run.err;  // done, but steps failed
    EXPECT_TRUE(fs::is_empty(outside / "Maze"));
    // The outside folder started with just Maze in it, so a count of 1 means that no file and no
    // new folder came through the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("NESRen is a symbolic link"));
}

TEST(AuditRun, ARomThatLinksOutsideIsReportedNotHashed) {
    AuditBench bench;
    const GameSpec game{"Linked (U)", test::romBytes(1, 64)};
    bench.writeDat({game});
    // The target holds the exact bytes of the known game. If the link were followed, the game
    // would count as had and drop out of the Miss list.
    sw::test::writeBytes(bench.home() / "secret.nes", game.bytes);
    fs::create_symlink(bench.home() / "secret.nes", bench.rom("link.nes"));
    const auto run = bench.run({"list"});
    // The link gives a message on the error stream but does not fail the run.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("link.nes: a symbolic link to a file outside the folder"));
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr("Linked (U)"));
}

TEST(AuditRun, ASymbolicLinkIsNeverMovedAndNeverMakesTheRealCopyRemovable) {
    const GameSpec game{"Alpha (U)", test::romBytes(1, 64)};
    const struct Case {
        // Label for the failure trace, so a failing check tells which case it belongs to.
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        std::vector<std::pair<std::string, std::string>> links;  // name, relative target
        const char* moved;                                       // where the real copy is after the run, or ""
        const char* kept;                                        // the copy Dupes keeps, or "" for no Dupes
    } cases[] = {
        {"a link to a file beside it", {{"real.nes", game.bytes}}, {{"link.nes", "real.nes"}}, "NESRen/Alpha (U).nes", ""},
        {"a link sorted before the file", {{"z real.nes", game.bytes}}, {{"a link.nes", "z real.nes"}}, "NESRen/Alpha (U).nes", ""},
        {"a link to a file the scan does not list", {{"sub/real.nes", game.bytes}}, {{"link.nes", "sub/real.nes"}}, "", ""},
        {"a link and a real copy", {{"sub/real.nes", game.bytes}, {"z copy.nes", game.bytes}}, {{"a link.nes", "sub/real.nes"}},
         "NESRen/Alpha (U).nes", "NESRen/Alpha (U).nes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh bench per case keeps links and moved files of one case out of the next.
        AuditBench bench;
        bench.writeDat({game});
        for (const auto& [name, bytes] : c.files) {
            fs::create_directories(bench.rom(name).parent_path());
            bench.put(name, bytes);
        }
        // Targets are relative to the link's own folder and are stored as given, which lets the
        // check below compare them as text.
        for (const auto& [name, target] : c.links) fs::create_symlink(target, bench.rom(name));
        const auto run = bench.run({"rename"});
        ASSERT_EQ(run.status, 0) << run.err;
        // In the first case real.nes moves away and link.nes is left pointing at nothing.
        // is_symlink and read_symlink look at the link itself, so both checks work on such a link
        // too.
        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(bench.rom(name))) << name;
            EXPECT_EQ(fs::read_symlink(bench.rom(name)), target);
        }
        // An empty path means the real file lies in "sub", which a plain rename does not list. The
        // link alone must then cause no move and not even create NESRen.
        if (*c.moved) {
            EXPECT_FALSE(fs::is_symlink(bench.rom(c.moved)));
            EXPECT_EQ(sw::test::readBytes(bench.rom(c.moved)), game.bytes);
        } else {
            EXPECT_FALSE(fs::exists(bench.rom("NESRen")));
        }
        // A link still counts as having the game, also where the real file is not listed.
        EXPECT_THAT(bench.report("Have.txt"), HasSubstr("Alpha (U)"));
        if (*c.kept) {
            // The link sorts first, yet the real copy has to be the one kept: keeping the link
            // would mark the real bytes as the spare. The link's name is fixed here because just
            // the last case expects duplicates.
            EXPECT_THAT(bench.report("Dupes.txt"), HasSubstr(std::string("kept: ") + c.kept + "\r\n    copy: a link.nes"));
        } else {
            EXPECT_FALSE(fs::exists(bench.rom("NESDupes.txt")));
        }
    }
}

// "move" files known dumps in NESRen under the names they already have; an unknown file stays
// where it is.
TEST_F(NesCollection, MoveKeepsNames) {
    ASSERT_EQ(bench.run({"move"}).status, 0);
    EXPECT_TRUE(fs::exists(bench.rom("NESRen/alpha.nes")));
    EXPECT_TRUE(fs::exists(bench.rom("NESRen/delta.zip")));
    EXPECT_TRUE(fs::exists(bench.rom("unknown.bin")));
}

TEST_F(NesCollection, DirsFilesIntoCategoryFoldersAndRefusesOnesLeadingOut) {
    // The file name is in lower case here and capitalised in other tests, and both are found. The
    // SNES section must not apply, the # line is skipped, the backslash separates folders, and the
    // text from the semicolon on is no part of the path.
    sw::test::writeBytes(bench.tool() / "daviinfo.cfg",
                         "[SNES]\nQuest:Wrong\n[Nes]\n# comment\nQuest:Adventure\\Maze;old\nRun:..\\..\\outside\n");
    const auto run = bench.run({"rename", "dirs"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(bench.rom("NESRen/Adventure/Maze/Alpha Quest (U) [!].nes")));
    // A refused category leaves the dump in place; it does not fall back to NESRen.
    EXPECT_TRUE(fs::exists(bench.rom("beta with header.nes")));
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("beta with header.nes"));
    // From NESRen, two steps up lead to the bench folder, so the search starts there and not in
    // the ROM folder, where an escaped file would go unseen.
    EXPECT_THAT(test::filesBelow(bench.roms().parent_path()), Not(::testing::Contains(HasSubstr("outside"))));
}

TEST_F(NesCollection, DirsWithoutCategoryFileChangesNothing) {
    const auto before = romFiles();
    const auto run = bench.run({"rename", "dirs"});
    // Status 1 comes with no reports and no moves: the category file is needed before the first
    // change.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Daviinfo.cfg"));
    EXPECT_EQ(romFiles(), before);
}

TEST_F(NesCollection, DryRunPrintsMovesAndChangesNothing) {
    const auto before = romFiles();
    const auto run = bench.run({"rename", "changes", "--dry-run"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The planned moves go to standard output, and no log file appears even though "changes" was
    // given.
    EXPECT_THAT(run.out, HasSubstr("alpha.nes -> NESRen/Alpha Quest (U) [!].nes\n"));
    EXPECT_THAT(run.out, HasSubstr("dry run: 4 files would move; nothing was changed"));
    EXPECT_EQ(romFiles(), before);
}

// A read-only medium is an expected case: status 0, with the reports diverted to the home folder.
TEST_F(NesCollection, ReadOnlyFolderGetsItsReportsInHomeAndNothingMoves) {
    const auto before = romFiles();
    const auto run = bench.run({"rename"}, /*readOnly=*/true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(romFiles(), before);
    EXPECT_TRUE(fs::exists(bench.home() / "NESMiss.txt"));
    EXPECT_TRUE(fs::exists(bench.home() / "NESHave.txt"));
}

// Unlike the read-only case, lacking permission gets no fallback: the run stops with 1 and writes
// no report in the home folder either.
TEST_F(NesCollection, FolderTheUserCannotWriteToIsAnErrorNamingIt) {
    const auto before = romFiles();
    const auto run = bench.run({"rename"}, /*readOnly=*/false, /*writable=*/false);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("cannot write in " + bench.roms().string()));
    EXPECT_EQ(romFiles(), before);
    EXPECT_FALSE(fs::exists(bench.home() / "NESMiss.txt"));
}

TEST_F(NesCollection, ScanLogsEveryDumpAndScannewOnlyUnknownOnes) {
    ASSERT_EQ(bench.run({"scan", "deep"}).status, 0);
    const std::string scan = bench.report("Scan.txt");
    EXPECT_THAT(scan, HasSubstr(" Scanned 5 files: 4 known dumps, 1 unknown"));
    // Eight hex digits and the terminating zero.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", test::crcOf(games[3].bytes));
    // A line gives CRC32, size, path and match, with an archive's member written as if the archive
    // were a folder. The size is that of the unpacked member, 1030 bytes.
    EXPECT_THAT(scan, HasSubstr(std::string(crc) + " 1030 delta.zip/whatever.nes = Delta (U) sha1 " +
                                test::sha1HexOf(games[3].bytes)));
    EXPECT_THAT(scan, HasSubstr("= Beta Run (J) (without its 16-byte header)"));

    // The second scan replaces the first report, so Delta's absence shows that known dumps were
    // left out.
    ASSERT_EQ(bench.run({"scannew"}).status, 0);
    const std::string fresh = bench.report("Scan.txt");
    EXPECT_THAT(fresh, HasSubstr("unknown.bin = unknown"));
    EXPECT_THAT(fresh, Not(HasSubstr("Delta")));
}

// Alpha goes into an ordinary subfolder and Gamma deep into NESRen. Plain list reaches just the
// latter and misses Alpha and Zeta, 2 of 5; listd reaches both, leaving Zeta.
TEST_F(NesCollection, RecursionReachesSubfoldersWhileOwnFoldersAlwaysCount) {
    fs::create_directories(bench.rom("sub"));
    fs::rename(bench.rom("alpha.nes"), bench.rom("sub/alpha.nes"));
    fs::create_directories(bench.rom("NESRen/deeper"));
    fs::rename(bench.rom("hack.nes"), bench.rom("NESRen/deeper/hack.nes"));
    ASSERT_EQ(bench.run({"list"}).status, 0);
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" You are missing 2 of 5"));
    ASSERT_EQ(bench.run({"listd"}).status, 0);
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" You are missing 1 of 5"));
}

TEST(AuditRun, Sha1DisagreeingWithTheDatIsNoMatch) {
    AuditBench bench;
    // Size and CRC32 agree with the DAT and the SHA-1 does not, so a match on the first two alone
    // would wrongly rename the file.
    const GameSpec forged{"Forged (U)", test::romBytes(1, 64), {}, true, /*wrongSha1=*/true};
    bench.writeDat({forged});
    bench.put("f.nes", forged.bytes);
    ASSERT_EQ(bench.run({"rename"}).status, 0);
    EXPECT_TRUE(fs::exists(bench.rom("f.nes")));
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr("Forged (U)"));
}

TEST(AuditRun, DatNamesNeverReachOutsideTheTargetFolder) {
    AuditBench bench;
    // Slashes become underscores and then a leading dot does: "../../escaped" turns into
    // ".._.._escaped" and then "_._.._escaped". For ".." the extension is added first, so "...nes"
    // ends as "_..nes".
    const std::vector<GameSpec> games{{"../../escaped", test::romBytes(1, 64)}, {"sub/dir", test::romBytes(2, 64)},
                                      {"..", test::romBytes(3, 64)}};
    bench.writeDat(games);
    for (std::size_t i = 0; i < games.size(); ++i) bench.put("f" + std::to_string(i) + ".nes", games[i].bytes);
    ASSERT_EQ(bench.run({"rename"}).status, 0);
    // Lists the whole bench folder, where "../../escaped" would land when taken from NESRen. The
    // cache and the DAT appear because they live there too.
    EXPECT_THAT(test::filesBelow(bench.roms().parent_path()),
                ElementsAre("cache/digests.sqlite", "roms/NESHave.txt", "roms/NESMiss.txt", "roms/NESRen/_..nes", "roms/NESRen/_._.._escaped.nes",
                            "roms/NESRen/sub_dir.nes", "tool/NES.dat"));
}

TEST(AuditRun, NamesStartingWithADotStayVisibleToTheNextRun) {
    AuditBench bench;
    const std::vector<GameSpec> games{{".hidden", test::romBytes(1, 64)}, {".", test::romBytes(2, 64)},
                                      {"../x", test::romBytes(3, 64)}, {"In Hid (U)", test::romBytes(4, 64)}};
    bench.writeDat(games);
    // "Hid" matches "In Hid (U)", so a category folder with a leading dot is put to the same rule
    // as file names.
    sw::test::writeBytes(bench.tool() / "Daviinfo.cfg", "[Nes]\nHid:.hid\n");
    for (std::size_t i = 0; i < games.size(); ++i) bench.put("f" + std::to_string(i) + ".nes", games[i].bytes);
    auto run = bench.run({"rename", "dirs"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(test::filesBelow(bench.rom("NESRen")),
                ElementsAre("_._x.nes", "_.nes", "_hid/In Hid (U).nes", "_hidden.nes"));
    EXPECT_THAT(run.err, HasSubstr("\".hidden.nes\" is named \"_hidden.nes\""));
    EXPECT_THAT(run.err, HasSubstr("the category folder \".hid/\" is made \"_hid/\""));
    // If the dots had been kept, the next scan could pass over those files as hidden; 0 missing
    // shows that all four are found again.
    run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" You are missing 0 of 4 known"));
}

// For NES a plain rename files an [h1] dump like the others. For SNES it is left in place until
// renamebad, which moves it to SNESChk and leaves the good dump in SNESRen alone.
TEST(AuditRun, SnesKeepsHackedDumpsForRenamebad) {
    AuditBench bench("SNES");
    const std::vector<GameSpec> games{{"Good (U)", test::romBytes(1, 64), {}, true, false, ".sfc"},
                                      {"Good (U) [h1]", test::romBytes(2, 64), {}, true, false, ".sfc"}};
    bench.writeDat(games);
    bench.put("good.sfc", games[0].bytes);
    bench.put("hacked.sfc", games[1].bytes);
    ASSERT_EQ(bench.run({"rename"}).status, 0);
    EXPECT_TRUE(fs::exists(bench.rom("SNESRen/Good (U).sfc")));
    EXPECT_TRUE(fs::exists(bench.rom("hacked.sfc")));
    ASSERT_EQ(bench.run({"renamebad"}).status, 0);
    EXPECT_TRUE(fs::exists(bench.rom("SNESChk/Good (U) [h1].sfc")));
    EXPECT_TRUE(fs::exists(bench.rom("SNESRen/Good (U).sfc")));
    // A dump in SNESChk counts as had, so none of the two is missing.
    EXPECT_EQ(sw::test::readBytes(bench.rom("SNESMiss.txt")), " You are missing 0 of 2 known Super NES/Famicom\r\n\r\n");
}

// One archive with two games becomes one archive per game, and the old one goes once both exist,
// so no game is lost from the count.
TEST(AuditRun, ZipOfSeveralGamesIsCountedAndSplit) {
    AuditBench bench;
    const std::vector<GameSpec> games{{"One", test::romBytes(1, 64)}, {"Two", test::romBytes(2, 64)}};
    bench.writeDat(games);
    test::writeZip(bench.rom("both.zip"), {{"1.nes", games[0].bytes}, {"2.nes", games[1].bytes}});
    ASSERT_EQ(bench.run({"rename"}).status, 0);
    EXPECT_FALSE(fs::exists(bench.rom("both.zip")));
    EXPECT_TRUE(fs::exists(bench.rom("NESRen/One.zip")));
    EXPECT_TRUE(fs::exists(bench.rom("NESRen/Two.zip")));
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" You are missing 0 of 2"));
}

TEST(AuditRun, HeaderedNesDumpInsideZipIsFound) {
    AuditBench bench;
    const GameSpec game{"Inside (U)", test::romBytes(1, 4096)};
    bench.writeDat({game});
    // The header has to be left out of the unpacked member, not of the archive file.
    test::writeZip(bench.rom("in.zip"), {{"in.nes", kHeader + game.bytes}});
    ASSERT_EQ(bench.run({"rename"}).status, 0);
    EXPECT_TRUE(fs::exists(bench.rom("NESRen/Inside (U).zip")));
}

TEST(AuditRun, MissingOrBrokenDatStopsBeforeAnything) {
    struct Case {
        // No value means that no DAT is written at all.
        std::optional<std::string> dat;
        std::string expected;
    } cases[] = {
        {std::nullopt, "no DAT of NES found. Install one (Logiqx XML or clrmamepro, or a zip of them) with --import-dat FILE"},
        {std::string("<datafile>\n<game name=\"x\">\n</datafile>"), "NES.dat:3: not a well-formed XML"},
        {std::string("\x00\x01\x02 binary", 10), "NES.dat:1:"},
    };
    for (const Case& c : cases) {
        AuditBench bench;
        if (c.dat) bench.writeDatText(*c.dat);
        bench.put("a.nes", test::romBytes(1, 10));
        const auto run = bench.run({"rename"});
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.expected));
        // Not even a report may appear: a list made without a usable DAT would call every game
        // missing.
        EXPECT_THAT(test::filesBelow(bench.roms()), ElementsAre("a.nes"));
    }
}

TEST(AuditRun, DatIsFoundInTheUserDataDirectory) {
    AuditBench bench;
    const GameSpec game{"Found (U)", test::romBytes(1, 64)};
    fs::create_directories(bench.home().parent_path() / "data/shelfwarden/dats");
    // No DAT lies beside the tool here, so the run can succeed only by finding this one. Its name
    // also shows that letter case does not matter.
    sw::test::writeBytes(bench.home().parent_path() / "data/shelfwarden/dats/nes.DAT", test::datXml({game}));
    ASSERT_EQ(bench.run({"list"}).status, 0);
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr("Found (U)"));
}

TEST(AuditRun, ReportsNameAFileMovedInTheRunWhereItNowIs) {
    AuditBench bench;
    const std::vector<GameSpec> games{{"Alpha (U)", test::romBytes(1, 2000)}};
    bench.writeDat(games);
    bench.put("a.nes", games[0].bytes);
    bench.put("b.nes", games[0].bytes);
    ASSERT_EQ(bench.run({"rename"}).status, 0);
    // a.nes was the copy kept, but it has moved by the time the report is written, so its new path
    // must be shown.
    EXPECT_THAT(bench.report("Dupes.txt"), HasSubstr("    kept: NESRen/Alpha (U).nes\r\n    copy: b.nes\r\n"));
}

TEST(AuditRun, ClonesGiveGroupInformation) {
    AuditBench bench;
    // The third field ties Parent (J) to its parent by name; a game without one, such as Alone
    // (E), forms a group of its own.
    const std::vector<GameSpec> games{{"Parent (U)", test::romBytes(1, 64)}, {"Parent (J)", test::romBytes(2, 64), "Parent (U)"},
                                      {"Alone (E)", test::romBytes(3, 64)}};
    bench.writeDat(games);
    bench.put("p.nes", games[0].bytes);
    ASSERT_EQ(bench.run({"list"}).status, 0);
    // With one of two Parent dumps and none of Alone, both groups lack something, hence 2 of 2.
    // Below each group stand just the games that are missing, so Parent (U) is not repeated.
    EXPECT_EQ(bench.report("Miss-groupinfo.txt"),
              " 2 of 2 groups have missing games\r\n\r\nParent (U): you have 1 of 2\r\n    Parent (J)\r\n"
              "Alone (E): you have 0 of 1\r\n    Alone (E)\r\n");
}

}  // namespace
}  // namespace sw::audit
