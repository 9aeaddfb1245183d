// SPDX-License-Identifier: GPL-3.0-or-later
// The shelf: every system's state from its settings record and its Miss list's first line.
#include "core/Catalogue.h"
#include "core/Shelf.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace sw {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeBytes;
using ::testing::HasSubstr;

/** The record index of a short name. */
int recordOf(std::string_view shortname) {
    // Searches the catalogue, whose rows carry the record index, so tests can name systems without
    // relying on the order of the records.
    for (const CatalogueRow& row : catalogue())
        if (row.shortname == shortname) return row.record;
    // A wrong name is recorded as a failure but does not stop the test, because the fatal checks
    // cannot be used in a function that returns a value. Record 0 keeps the caller's indexing in
    // range.
    ADD_FAILURE() << "no system " << shortname;
    return 0;
}

// The table's rows follow the shelf's positions, not the record indexes, so the record is
// translated first. The result refers into the table and is valid only while that table lives.
const ShelfRow& rowOf(const ShelfTable& table, std::string_view shortname) {
    return table.rows[static_cast<std::size_t>(positionOfRecord(recordOf(shortname)))];
}

// Builds a shelf in a temporary folder: default records without ROM folders, a home folder for
// reports, and one path that counts as a read-only medium. Tests change the records and files
// first and then call computeShelf, which is handed both. The member order matters, since readOnly
// is built from root.
struct ShelfFixture : ::testing::Test {
    TempDir root;
    SystemRecords systems;
    fs::path readOnly = root / "cdrom";
    ShelfSources sources;

    ShelfFixture() {
        for (int i = 0; i < kSystemCount; ++i) systems[static_cast<std::size_t>(i)] = SystemRecord::defaults(i);
        sources.base = root.path();
        sources.home = root / "home";
        fs::create_directories(sources.home);
        // No real medium is needed: just this one path is reported as read-only. The function
        // holds the fixture's address and reads readOnly at the time of the call.
        sources.isReadOnlyMedium = [this](const fs::path& dir) { return dir == readOnly; };
    }

    /** Gives a system a ROM folder (relative ones are taken from the base) and makes it. */
    fs::path folder(std::string_view shortname, const std::string& dir) {
        // The record receives the text as given, relative or not, while the caller gets the full
        // path for writing files. Joining an absolute path to root would give that path itself.
        EXPECT_TRUE(systems[static_cast<std::size_t>(recordOf(shortname))].setRomdir(dir));
        fs::create_directories(root / dir);
        return root / dir;
    }
};

TEST_F(ShelfFixture, EachRowTellsItsStateAndTheTotalsCountOnlyRunSystems) {
    struct Case {
        std::string_view shortname;
        std::string_view report;  // file name in the folder, its first line; empty: none
        std::string_view firstLine;
        ShelfRow::State state;
        std::int64_t had, known;
        std::string_view problem;
    };
    // The lists tell what is missing, the rows what is had: 10 missing of 20 gives 10. The name of
    // a list is matched whatever its case. A list that cannot be used leaves both counts at 0 and
    // names its problem, which includes more missing than known.
    const Case cases[] = {
        {"NES", "NESMiss.txt", " You are missing 0 of 40 known NES/Famicom", ShelfRow::State::run, 40, 40, ""},
        {"SNES", "snesmiss.TXT", " You are missing 10 of 20 known Super NES/Famicom", ShelfRow::State::run, 10, 20, ""},
        {"GBx", "", "", ShelfRow::State::neverRun, 0, 0, ""},
        {"Gen", "GenMiss.txt", "Dear collector, hello", ShelfRow::State::broken, 0, 0, "GenMiss.txt is not a Miss list"},
        {"Jag", "JagMiss.txt", " You are missing lots", ShelfRow::State::broken, 0, 0, "no usable count"},
        {"7800", "7800Miss.txt", " You are missing 9 of 5 known Atari 7800", ShelfRow::State::broken, 0, 0,
         "more are missing than known"},
    };
    // All folders are prepared before the one computeShelf call, because the totals below are sums
    // over the whole table.
    for (const Case& c : cases) {
        const fs::path dir = folder(c.shortname, "roms/" + std::string(c.shortname));
        // Lines after the first are never looked at, whatever they hold.
        if (!c.report.empty()) writeBytes(dir / c.report, std::string(c.firstLine) + "\r\n\r\n\x01\xff garbage\r\n");
    }
    const ShelfTable table = computeShelf(systems, sources);
    ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(kSystemCount));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortname);
        const ShelfRow& row = rowOf(table, c.shortname);
        EXPECT_EQ(row.state, c.state) << row.problem;
        EXPECT_EQ(row.had(), c.had);
        EXPECT_EQ(row.known, c.known);
        EXPECT_THAT(row.problem, HasSubstr(std::string(c.problem)));
        // Only a row with a usable list has a time of its last run; a broken list gives none
        // although its file exists.
        EXPECT_EQ(row.lastrun.has_value(), c.state == ShelfRow::State::run);
        EXPECT_EQ(row.romdir, root / "roms" / std::string(c.shortname));
    }
    // CPC was given no folder, which is a state apart from GBx, whose folder exists without a
    // list.
    EXPECT_EQ(rowOf(table, "CPC").state, ShelfRow::State::noFolder);
    EXPECT_EQ(shelfStateText(rowOf(table, "GBx")), "never run");
    // Only NES and SNES add to the totals: 40 + 10 had and 40 + 20 known. 50 of 60 is 83.33
    // percent, shown as 83.3.
    EXPECT_EQ(table.had, 50);
    EXPECT_EQ(table.known, 60);
    EXPECT_EQ(table.runCount, 2);
    EXPECT_EQ(shelfTotalCells(table).state, "2 of 19 systems run");
    EXPECT_EQ(shelfTotalCells(table).percent, "83.3 %");
}

TEST_F(ShelfFixture, BetterCountsTheLinesOfTheBetterListWhereTheReportsAre) {
    const fs::path nes = folder("NES", "nes"), snes = folder("SNES", "snes");
    folder("GBx", "gbx");
    writeBytes(nes / "NESMiss.txt", " You are missing 1 of 3 known NES/Famicom\r\n");
    // The blank line is not counted, and the last line is, although no line end follows it: three
    // in all.
    writeBytes(nes / "NESBetter.txt", "A (Japan) -> A (USA)\r\nB (Europe) -> B (USA)\r\n\r\nC (Beta) -> C (World)");
    // Found whatever the case of its name, and counted even before the first Miss list.
    writeBytes(snes / "snesbetter.TXT", "D (Japan) -> D (USA)\r\n");
    const ShelfTable table = computeShelf(systems, sources);
    EXPECT_EQ(rowOf(table, "NES").better, 3);
    EXPECT_EQ(shelfCells(rowOf(table, "NES")).better, "3");
    EXPECT_EQ(rowOf(table, "SNES").better, 1);
    // Without a list the count is absent, not 0, and its cell stays empty.
    EXPECT_FALSE(rowOf(table, "GBx").better.has_value());
    EXPECT_EQ(shelfCells(rowOf(table, "GBx")).better, "");
}

TEST_F(ShelfFixture, TheLastRunIsTheMissListsModificationTime) {
    const fs::path dir = folder("NES", "nes");
    writeBytes(dir / "NESMiss.txt", " You are missing 1 of 2 known NES/Famicom\r\n\r\nA\r\n");
    const std::time_t when = 1'700'000'123;
    // The first entry is the access time and the second the modification time. A moment long past
    // cannot be mistaken for the time at which the test wrote the file.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "NESMiss.txt").c_str(), times, 0), 0);
    const ShelfTable table = computeShelf(systems, sources);
    const ShelfRow& row = rowOf(table, "NES");
    ASSERT_TRUE(row.lastrun);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*row.lastrun), when);
}

TEST_F(ShelfFixture, AReadOnlyMediumsReportsAreReadFromHome) {
    ASSERT_TRUE(systems[static_cast<std::size_t>(recordOf("PCE"))].setRomdir(readOnly.string()));
    fs::create_directories(readOnly);
    // A list left on the disc by someone else is not the one the tool wrote for this run.
    writeBytes(readOnly / "PCEMiss.txt", " You are missing 1 of 9 known PC Engine\r\n");
    writeBytes(sources.home / "PCEMiss.txt", " You are missing 5 of 8 known PC Engine\r\n");
    // The two lists give different numbers, so the result shows which one was read: home gives 8 -
    // 5 = 3 of 8, the disc would give 8 of 9.
    const ShelfTable table = computeShelf(systems, sources);
    const ShelfRow& row = rowOf(table, "PCE");
    EXPECT_EQ(row.state, ShelfRow::State::run);
    // The ROM folder shown remains the one on the disc; only the report folder moves to home.
    EXPECT_EQ(row.romdir, readOnly);
    EXPECT_EQ(row.reportdir, sources.home);
    EXPECT_EQ(row.had(), 3);
    EXPECT_EQ(row.known, 8);
}

TEST_F(ShelfFixture, FoldersAndReportsThatCannotBeReadGetTheirOwnWords) {
    // This folder is not created, so it stands for one that was deleted or is not mounted.
    ASSERT_TRUE(systems[static_cast<std::size_t>(recordOf("N64"))].setRomdir((root / "gone").string()));
    ASSERT_TRUE(systems[static_cast<std::size_t>(recordOf("SMS"))].setRomdir((root / "loop").string()));
    // A link to itself cannot be resolved. The lookup fails with an error other than "not found",
    // which needs different words from the missing folder above.
    fs::create_symlink(root / "loop", root / "loop");
    ASSERT_TRUE(systems[static_cast<std::size_t>(recordOf("GG"))].setRomdir((root / "afile").string()));
    writeBytes(root / "afile", "x");
    // A FIFO in the report's place is never opened: the shelf would wait forever.
    const fs::path col = folder("Col", "col");
    ASSERT_EQ(::mkfifo((col / "ColMiss.txt").c_str(), 0600), 0);

    const ShelfTable table = computeShelf(systems, sources);
    EXPECT_EQ(rowOf(table, "N64").problem, "ROM folder not found");
    EXPECT_THAT(rowOf(table, "SMS").problem, HasSubstr("cannot read the ROM folder"));
    EXPECT_EQ(rowOf(table, "GG").problem, "the ROM folder is not a folder");
    EXPECT_EQ(rowOf(table, "Col").problem, "ColMiss.txt is not a regular file");
    for (std::string_view s : {"N64", "SMS", "GG", "Col"}) EXPECT_EQ(rowOf(table, s).state, ShelfRow::State::broken) << s;
    EXPECT_EQ(table.runCount, 0);
}

TEST_F(ShelfFixture, ToolAndDatComeFromTheRecordAndTheCallersAnswer) {
    SystemRecord& nes = systems[static_cast<std::size_t>(recordOf("NES"))];
    // The path is set but no file is made there, so the row reports the tool as missing. The DAT
    // is asked for all the same, since that depends on the path being set.
    ASSERT_TRUE(nes.setToolpath((root / "DaviNES.exe").string()));
    // Answers for whichever record it is asked about, so a system without a DAT below shows that
    // the question was not put for it.
    sources.datsOf = [](const SystemRecord& record) {
        return ShelfDat{ShelfDat::Kind::found, {{"/d/" + record.shortnameText() + ".dat", "Nintendo - NES", "7", ""}}};
    };
    const ShelfTable table = computeShelf(systems, sources);
    const ShelfRow& row = rowOf(table, "NES");
    EXPECT_EQ(row.toolpath, root / "DaviNES.exe");
    EXPECT_TRUE(row.toolMissing);
    EXPECT_EQ(shelfDatText(row.dat), "Nintendo - NES (7)");
    // Without a located tool nothing reads a DAT, and nothing is asked.
    EXPECT_EQ(rowOf(table, "SNES").dat.kind, ShelfDat::Kind::noTool);
    EXPECT_EQ(shelfDatText(rowOf(table, "SNES").dat), "");
}

TEST(ShelfText, DatCellNamesEveryDatOrWhyThereIsNone) {
    // The three kinds of DAT file: one with name and version, one with neither, which is shown by
    // its file name, and one with a problem, whose text takes the place of the name.
    const ShelfDatFile xml{"/d/GBx.dat", "Nintendo - Game Boy", "20240101", ""};
    const ShelfDatFile bare{"/d/GBC.dat", "", "", ""};
    const ShelfDatFile broken{"/d/odd.dat", "", "", "/d/odd.dat: the DAT's header cannot be read"};
    // No DAT and an unknown DAT have different words. Several files are joined with "; " in their
    // given order, and a broken one does not hide the others.
    const struct {
        ShelfDat dat;
        std::string_view text;
    } cases[] = {
        {{ShelfDat::Kind::none, {}}, "no DAT"},
        {{ShelfDat::Kind::foreign, {}}, "DAT unknown"},
        {{ShelfDat::Kind::found, {xml}}, "Nintendo - Game Boy (20240101)"},
        {{ShelfDat::Kind::found, {xml, bare, broken}},
         "Nintendo - Game Boy (20240101); GBC.dat; /d/odd.dat: the DAT's header cannot be read"},
    };
    for (const auto& c : cases) EXPECT_EQ(shelfDatText(c.dat), c.text);
}

TEST(ShelfText, PercentIsRoundedDownSoOnlyACompleteSetShowsAHundred) {
    // 19999 of 20000 is 99.995 percent, which ordinary rounding would show as 100.0; cutting it
    // off gives 99.9. With nothing known there is no percentage, so the text is empty instead of a
    // division by zero.
    const struct {
        std::int64_t had, known;
        std::string_view text;
    } cases[] = {
        {0, 0, ""}, {40, 40, "100.0 %"}, {10, 20, "50.0 %"}, {999, 1000, "99.9 %"},
        {19999, 20000, "99.9 %"}, {1, 3, "33.3 %"}, {0, 7, "0.0 %"},
    };
    for (const auto& c : cases) EXPECT_EQ(shelfPercentText(c.had, c.known), c.text) << c.had << "/" << c.known;
}

TEST(ShelfText, IsoTimeCarriesTheLocalOffset) {
    // The value is copied because a later setenv may invalidate the pointer getenv returned. The
    // flag beside it tells an unset variable from an empty one, which the copy alone cannot.
    const std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    const bool had = std::getenv("TZ") != nullptr;
    const auto when = std::chrono::system_clock::from_time_t(1'000'000'000);
    // POSIX zone strings count hours west of Greenwich as positive, so "XYZ-2" is +02:00 and
    // "ABC+5:30" is -05:30, which moves 01:46:40 back to 20:16:40 of the day before. Such strings
    // need no time zone database.
    const struct {
        const char* tz;
        std::string_view text;
    } cases[] = {{"UTC0", "2001-09-09T01:46:40+00:00"}, {"XYZ-2", "2001-09-09T03:46:40+02:00"},
                 {"ABC+5:30", "2001-09-08T20:16:40-05:30"}};
    // The C library takes up a changed TZ when tzset is called, so each case sets the variable and
    // calls it before formatting.
    for (const auto& c : cases) {
        ::setenv("TZ", c.tz, 1);
        ::tzset();
        // A non-fatal check, so that a failing case still reaches the code that restores the zone.
        EXPECT_EQ(isoTime(when), c.text) << c.tz;
    }
    // TZ belongs to the whole process, so it is put back, or removed if it was not set, for the
    // tests that run afterwards.
    if (had)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace sw
