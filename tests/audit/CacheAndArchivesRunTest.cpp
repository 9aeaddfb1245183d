// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "digest/HashCache.h"

#include "dat/Dat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace sw::audit {

using namespace sw::dat;
namespace {

namespace fs = std::filesystem;
using test::AuditBench;
using test::GameSpec;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Members = std::vector<std::pair<std::string, std::string>>;


// A bench with three known games on disk, two as plain files and one inside a zip, so both kinds
// of row go through the cache. Tests compare cached runs with a run under --no-cache, which is the
// reference.
class CachedRuns : public ::testing::Test {
protected:
    // One test also calls this by hand to put altered files back, so it has to work on a bench
    // that is already filled. It writes over files and removes none.
    void SetUp() override {
        // The files are made just before the runs: the cache keeps them all the same.
        bench.cacheRecentWindow = {};
        bench.writeDat(games);
        bench.put("a.nes", games[0].bytes);
        test::writeZip(bench.rom("b.zip"), {{"b.nes", games[1].bytes}});
        bench.put("c.nes", games[2].bytes);
    }
    /** Have and Miss of a run, with the cache or without. */
    std::string lists(bool cached) {
        // The cache is on unless --no-cache is given. Both reports are joined into one string so
        // that a single comparison covers them.
        std::vector<std::string> args{"list"};
        if (!cached) args.push_back("--no-cache");
        const auto run = bench.run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return bench.report("Have.txt") + bench.report("Miss.txt");
    }
    // Opens the cache file separately from the runs and looks the file up under its present stamp,
    // so a row stored for an earlier state of the file does not count. The file must exist, as its
    // stamp is dereferenced unchecked.
    bool cacheKnows(std::string_view name) {
        std::ostringstream warnings;
        HashCache cache(bench.cacheFile(), warnings);
        cache.load(bench.roms());
        return cache.find(bench.rom(name), *FileStamp::of(bench.rom(name))).has_value();
    }

    // Tests rely on this order: game 0 is in a.nes, game 1 in b.zip, game 2 in c.nes.
    std::vector<GameSpec> games{{"Alpha (U)", test::romBytes(1, 4000)}, {"Beta (U)", test::romBytes(2, 4000)},
                                {"Gamma (U)", test::romBytes(3, 4000)}};
    AuditBench bench;
};

// Each case fills the cache, changes one file and then makes two cached runs: the first meets the
// outdated row, the second reads what the first left behind. Both must equal the uncached run made
// after the change.
TEST_F(CachedRuns, AChangedFileIsReadAgainAndTheReportsAreThoseOfARunWithoutTheCache) {
    const struct Case {
        const char* what;
        std::function<void(AuditBench&)> change;
    } cases[] = {
        {"touched", [](AuditBench& b) { ::utimensat(AT_FDCWD, b.rom("a.nes").c_str(), nullptr, 0); }},
        {"same size, modification time set back",
         [](AuditBench& b) {
             // The times are read before the write and put back after it, so size and modification
             // time both match the old file. What still moves is the status change time, which
             // utimensat updates and cannot set.
             struct stat st {};
             ::stat(b.rom("a.nes").c_str(), &st);
             sw::test::writeBytes(b.rom("a.nes"), test::romBytes(9, 4000));
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, b.rom("a.nes").c_str(), times, 0);
         }},
        {"zip replaced by another",
         [&](AuditBench& b) {
             // The new zip is built beside the old one and renamed over it, so b.zip becomes a
             // different file instead of the same one rewritten.
             test::writeZip(b.rom("new.zip"), {{"b.nes", test::romBytes(8, 4000)}});
             fs::rename(b.rom("new.zip"), b.rom("b.zip"));
         }},
        {"truncated", [](AuditBench& b) { fs::resize_file(b.rom("c.nes"), 2000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the change of the case before. For the first case it merely repeats the set-up
        // the framework has already done.
        SetUp();
        const std::string before = lists(true);
        // Without rows for all three files there would be nothing outdated to answer from, and the
        // comparisons below would prove nothing.
        ASSERT_TRUE(cacheKnows("a.nes") && cacheKnows("b.zip") && cacheKnows("c.nes"));
        EXPECT_EQ(lists(true), before);
        // A change within the same clock tick could leave the file with the times it had when its
        // row was stored.
        test::nextClockTick();
        c.change(bench);
        const std::string uncached = lists(false);
        EXPECT_EQ(lists(true), uncached);
        EXPECT_EQ(lists(true), uncached);
    }
}

TEST_F(CachedRuns, AZipOfManyMembersGetsTheSameAnswersFromTheCache) {
    // Members in the reverse of the DAT's order, a copy of one in a folder, bytes no DAT knows,
    // and two members of one name (a zip may hold such), one a dump, one not.
    std::vector<GameSpec> many = games;
    Members members;
    // The three base games keep indexes 0 to 2, so "Many i" sits at index 3 + i, up to 402.
    for (int i = 0; i < 400; ++i) many.push_back({"Many " + std::to_string(i) + " (U)", test::romBytes(1000 + i, 300)});
    // Member m1 holds many[3], which is "Many 0", and m400 holds many[402], which is "Many 399";
    // counting down gives the reversed order.
    for (int i = 400; i > 0; --i) members.emplace_back("m" + std::to_string(i) + ".nes", many[2 + i].bytes);
    // Index 9 is "Many 6", the same bytes as member m7.nes.
    members.emplace_back("copy/m7.nes", many[9].bytes);
    members.emplace_back("junk.bin", test::romBytes(5, 300));
    members.emplace_back("twinA.nes", many[5].bytes);
    members.emplace_back("twinB.nes", test::romBytes(6, 300));
    bench.writeDat(many);
    test::writeZip(bench.rom("many.zip"), members);
    std::string bytes = sw::test::readBytes(bench.rom("many.zip"));
    // A zip stores each name in the member's local header and again in the central directory, so
    // the loop runs until no twinB.nes is left. The new name has the same length, so no offset
    // shifts, and the checksums cover only the contents.
    for (std::size_t at; (at = bytes.find("twinB.nes")) != std::string::npos;) bytes[at + 4] = 'A';
    sw::test::writeBytes(bench.rom("many.zip"), bytes);

    const std::string uncached = lists(false);
    // 403 is the 400 games in this zip plus the three from the set-up; the copy and the first twin
    // repeat known games and the other two extra members match none.
    EXPECT_THAT(uncached, HasSubstr("You have 403 of 403 known"));
    EXPECT_EQ(lists(true), uncached);
    ASSERT_TRUE(cacheKnows("many.zip"));
    EXPECT_EQ(lists(true), uncached);
}

TEST_F(CachedRuns, ADamagedCacheGivesOneWarningAndTheSameReports) {
    const std::string expected = lists(false);
    // The only run so far was uncached, so the folder may not exist yet.
    fs::create_directories(bench.cacheFile().parent_path());
    sw::test::writeBytes(bench.cacheFile(), std::string(5000, '\x17'));
    const auto run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("was damaged"));
    EXPECT_EQ(bench.report("Have.txt") + bench.report("Miss.txt"), expected);
    // The run that met the damage must also have left a usable cache behind.
    EXPECT_TRUE(cacheKnows("a.nes"));
}

TEST_F(CachedRuns, ARowThatDoesNotReadBackIsDroppedWithOneWarningAndTheFileReadAgain) {
    // Rows whose bytes decode but whose entries name their streams in no form the tool reads.
    const struct Case {
        const char* what;
        const char* file;
        // Called on the variant of every digest in the row, it changes only those of the form it
        // looks for. A variant ending in "|w" becomes one ending in "|sx", "|s77" or
        // "|p4000000000", while one starting with "dir:" is replaced whole.
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"header kind not a number", "a.nes", [](std::string& v) { if (v.ends_with("|w")) v.back() = 's', v += "x"; }},
        {"header kind out of range", "a.nes", [](std::string& v) { if (v.ends_with("|w")) v.back() = 's', v += "77"; }},
        {"prefix index beyond any number", "a.nes", [](std::string& v) { if (v.ends_with("|w")) v.back() = 'p', v += "99999999999999999999999"; }},
        {"prefix index far too large", "a.nes", [](std::string& v) { if (v.ends_with("|w")) v.back() = 'p', v += "4000000000"; }},
        {"directory source empty", "b.zip", [](std::string& v) { if (v.starts_with("dir:")) v = "dir:"; }},
        {"directory source not a number", "b.zip", [](std::string& v) { if (v.starts_with("dir:")) v = "dir:1z"; }},
    };
    // One reference serves all cases, because only the cache is altered and never the files.
    const std::string uncached = lists(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fills the cache for the first case; for later ones it shows that the row damaged before
        // has been replaced.
        ASSERT_EQ(lists(true), uncached);
        {
            std::ostringstream warnings;
            HashCache cache(bench.cacheFile(), warnings, {});
            cache.load(bench.roms());
            // The damaged row goes back under the file's current stamp. Under any other it would
            // pass for outdated and its entries would never be looked at.
            const FileStamp stamp = *FileStamp::of(bench.rom(c.file));
            auto row = cache.find(bench.rom(c.file), stamp);
            ASSERT_TRUE(row.has_value());
            for (CachedDigest& d : *row) c.damage(d.variant);
            cache.store(bench.rom(c.file), stamp, *row);
            cache.flush(false);
        }
        const auto run = bench.run({"list"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(bench.report("Have.txt") + bench.report("Miss.txt"), uncached);
        // One line break means one warning, however many entries of the row were damaged.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr("has a damaged entry (for " + bench.rom(c.file).string()));
        // The row is written anew: the next run reads it without a word.
        const auto again = bench.run({"list"});
        EXPECT_EQ(again.err, "");
        EXPECT_TRUE(cacheKnows(c.file));
    }
}

// With a.nes and c.nes gone, Alpha and Gamma exist only inside 7z archives, so a full Have list
// depends on reading them.
TEST_F(CachedRuns, SevenZipArchivesAreIdentifiedAndRenamedOrWrittenOutAsZips) {
    fs::remove(bench.rom("a.nes"));
    fs::remove(bench.rom("c.nes"));
    test::write7z(bench.rom("right.7z"), {{"Alpha (U).nes", games[0].bytes}});
    // The game lies in a folder, under a wrong name and next to a text file, so renaming the
    // archive would not do: the game is written out as a zip and odd.7z remains. right.7z holds
    // just its game and is moved whole.
    test::write7z(bench.rom("odd.7z"), {{"x/odd.bin", games[2].bytes}, {"readme.txt", "hi"}});
    auto run = bench.run({"scan"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bench.report("Miss.txt"), " You are missing 0 of 3 known NES/Famicom\r\n\r\n");
    EXPECT_THAT(bench.report("Scan.txt"), HasSubstr("odd.7z/x/odd.bin"));
    EXPECT_THAT(bench.report("Scan.txt"), HasSubstr("right.7z/Alpha (U).nes"));

    run = bench.run({"rename"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(test::filesBelow(bench.roms()),
                ElementsAre("NESHave.txt", "NESMiss.txt", "NESRen/Alpha (U).7z", "NESRen/Beta (U).zip",
                            "NESRen/Gamma (U).zip", "NESScan.txt", "odd.7z"));
    EXPECT_EQ(test::zipMembers(bench.rom("NESRen/Gamma (U).zip")), (Members{{"Gamma (U).nes", games[2].bytes}}));
    EXPECT_THAT(run.err, HasSubstr("odd.7z: stays as it is"));
    // The cache answers the second run as the first.
    run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Kept before the uncached run below writes the same report again.
    const std::string cached = bench.report("Have.txt");
    ASSERT_EQ(bench.run({"list", "--no-cache"}).status, 0);
    EXPECT_EQ(bench.report("Have.txt"), cached);
}

TEST(ArchivesByContent, ADamagedSevenZipOrRarIsSaidSoAndAnArchiveIsReadAsWhatItsBytesAre) {
    const std::vector<GameSpec> two{{"Alpha (U)", test::romBytes(1, 4000)}, {"Beta (U)", test::romBytes(2, 4000)}};
    const Members both{{"Alpha (U).nes", two[0].bytes}, {"Beta (U).nes", two[1].bytes}};
    // The forged RAR has a genuine signature followed by noise; its length is given as 7 because
    // the signature ends in a null byte, which would otherwise end the string early.
    const struct Case {
        const char* file;
        std::function<void(const fs::path&)> make;
        const char* said;  // on standard error, "" for nothing
        // Only the first character is used: '2' expects 0 missing games, anything else expects 2.
        const char* found;
    } cases[] = {
        {"cut.7z",
         [&](const fs::path& p) {
             test::write7z(p, both);
             // A 7z file keeps the list of its members at the end, so the first half still begins
             // like an archive but cannot be listed.
             fs::resize_file(p, fs::file_size(p) / 2);
         },
         "cut.7z: not a readable 7z archive: ", "0 of 2"},
        {"garbage.7z", [](const fs::path& p) { sw::test::writeBytes(p, test::romBytes(7, 3000)); },
         "garbage.7z: not a readable 7z archive: ", "0 of 2"},
        {"garbage.rar", [](const fs::path& p) { sw::test::writeBytes(p, test::romBytes(8, 3000)); },
         "garbage.rar: not a readable RAR archive: ", "0 of 2"},
        {"forged.rar", [](const fs::path& p) { sw::test::writeBytes(p, std::string("Rar!\x1A\x07\x00", 7) + test::romBytes(9, 3000)); },
         "forged.rar: not a readable RAR archive: ", "0 of 2"},
        {"zip.7z", [&](const fs::path& p) { test::writeZip(p, both); }, "", "2 of 2"},
        {"zip.rar", [&](const fs::path& p) { test::writeZip(p, both); }, "", "2 of 2"},
        {"sevenzip.zip", [&](const fs::path& p) { test::write7z(p, both); },
         "sevenzip.zip: not a readable zip archive: it is a 7z archive (name it .7z to have it read); looked at as a plain file", "0 of 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new bench for each case leaves the archive as the only possible source of the two
        // games.
        AuditBench bench;
        bench.writeDat(two);
        c.make(bench.rom(c.file));
        const auto run = bench.run({"list", "--no-cache"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(std::string(" You are missing ") + (c.found[0] == '2' ? "0" : "2") + " of 2"));
        if (*c.said == 0) {
            EXPECT_THAT(run.err, Not(HasSubstr("not a readable")));
            // Written out as zips of their games, from the bytes the archive holds.
            ASSERT_EQ(bench.run({"rename"}).status, 0);
            EXPECT_EQ(test::zipMembers(bench.rom("NESRen/Beta (U).zip")), (Members{{"Beta (U).nes", two[1].bytes}}));
            continue;
        }
        EXPECT_THAT(run.err, HasSubstr(c.said));
        // Most expected texts stop before the detailed reason, so the end of the message is
        // checked on its own.
        EXPECT_THAT(run.err, HasSubstr("; looked at as a plain file"));
        // The same note in the Scan report, as for a damaged zip; the file itself is left as it is.
        ASSERT_EQ(bench.run({"scan", "--no-cache"}).status, 0);
        EXPECT_THAT(bench.report("Scan.txt"), HasSubstr(std::string("Note: ") + c.said));
        EXPECT_TRUE(fs::exists(bench.rom(c.file)));
    }
}

TEST_F(CachedRuns, FixdatListsTheMissingGames) {
    // c.nes was the only file holding Gamma, so exactly that game goes missing.
    fs::remove(bench.rom("c.nes"));
    const auto run = bench.run({"list", "--fixdat", "missing.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The bare file name given to --fixdat ends up in the ROM folder. Loading it with the
    // program's own DAT reader shows that the output is usable as a DAT.
    const auto dat = Dat::load(bench.rom("missing.dat"));
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    ASSERT_EQ(dat->games().size(), 1u);
    EXPECT_EQ(dat->games()[0].name, "Gamma (U)");
}

}  // namespace
}  // namespace sw::audit
