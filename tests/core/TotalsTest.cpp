// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Totals.h"

#include "core/Curator.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sw;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;

namespace {

// Checks how the systems' miss reports are summed and joined into one listing. collecttotals looks
// for a report in each ROM directory that is set, adds up the two counts of its header and keeps
// its path; writelisting opens those paths again later and puts their text under the line from
// totalsmessage. Files can change between the two calls, and the later tests play that through.
// RecordingNotice keeps the warnings in the order they come, so their number and text can both be
// checked.
struct RecordingNotice : TotalsNotice {
    std::vector<std::string> warnings;
    void warning(std::string_view text) override { warnings.emplace_back(text); }
};

// Positions in SystemRecords; the short names that go with them are GBx and NES.
constexpr int kGbx = 8, kNes = 9;

/** Every record at its defaults ("unset" ROM directories). */
SystemRecords defaults() { return curator().systems; }

// ASSERT_TRUE needs a function that returns void. When it fails it leaves only this helper, and
// the calling test goes on with the directory not set.
void setRomdir(SystemRecords& systems, int record, const std::filesystem::path& dir) {
    ASSERT_TRUE(systems[static_cast<std::size_t>(record)].setRomdir(dir.string()));
}

}  // namespace

TEST(Totals, SumsTheReportsThatExistAndWarnOnce) {
    TempDir dir;
    std::filesystem::create_directories(dir / "nes");
    std::filesystem::create_directories(dir / "gb");
    // This report has CRLF line ends and a final one, the next has bare LF and none, so the
    // listing can show that each is copied byte for byte.
    const std::string nes = " You are missing 12 of 345 known NES/Famicom\r\n\r\nBlocky Quest (E)\r\n";
    const std::string gbx = " You are missing 7 of 99 known Gameboy\n\nA\nB";  // no final line end
    writeBytes(dir / "nes" / "NESMiss.txt", nes);
    // The case differs from GBxMiss.txt on purpose: the report must be found even where the file
    // system tells upper and lower case apart.
    writeBytes(dir / "gb" / "gbxMISS.TXT", gbx);
    SystemRecords systems = defaults();
    setRomdir(systems, kNes, dir / "nes");
    setRomdir(systems, kGbx, "gb");  // relative: taken from the base directory
    // This folder is never created, so the record has a directory but no report, which must not be
    // an error.
    setRomdir(systems, 0, dir / "empty");

    // Both commands take the same sums, 12 + 7 = 19 missing and 345 + 99 = 444 known; they differ
    // in the warning they give.
    for (const auto command : {TotalsCommand::total, TotalsCommand::listing}) {
        // A new notice for each round, so that the single warning counted below belongs to this
        // command alone.
        RecordingNotice notice;
        auto totals = collecttotals(systems, dir.path(), command, notice);
        ASSERT_TRUE(totals.ok()) << totals.error().message;
        EXPECT_EQ(totals->missing, 19);
        EXPECT_EQ(totals->known, 444);
        // Three records have a directory and the others have none, yet one warning covers them
        // all.
        ASSERT_EQ(notice.warnings.size(), 1u);
        EXPECT_EQ(notice.warnings[0], command == TotalsCommand::total ? kTotalWarning : kListingWarning);
        EXPECT_EQ(totalsmessage(*totals), "You are missing 19 of 444 known roms");
        if (command == TotalsCommand::listing) {
            // Each report is followed by two line ends whatever it ends with itself, so the one
            // without a final line end still gets an empty line after it.
            ASSERT_TRUE(writelisting(*totals, dir / "DaviMiss.txt").ok());
            // Record order: GBx (8) before NES (9).
            EXPECT_EQ(readBytes(dir / "DaviMiss.txt"),
                      "You are missing 19 of 444 known roms\r\n\r\n" + gbx + "\r\n\r\n" + nes + "\r\n\r\n");
        }
    }
    // The checks above use the constants themselves and would pass with any wording, so the
    // wording is pinned here.
    EXPECT_EQ(std::string(kTotalWarning),
              "Since you haven't set all ROM directories and/or haven't installed all davixxx.exe files, the total "
              "number of known ROMs and the total number of missings ROMs will be reflected only by directories you "
              "have set.");
    EXPECT_EQ(std::string(kListingWarning),
              "Since you haven't set all ROM directories and/or haven't installed all davixxx.exe files, the total "
              "number of known ROMs and the listing of missings ROMs will be reflected only by directories you have "
              "set.");
}

TEST(Totals, NoReportAtAllGivesZerosAndTheHeaderOnly) {
    TempDir dir;
    // A directory named "unset" must not be taken for a ROM directory that was never set.
    std::filesystem::create_directories(dir / "unset");
    // If the default value were resolved against the base directory like "gb" above, this report
    // would be found and give 1 of 2 instead of 0 of 0.
    writeBytes(dir / "unset" / "NESmiss.txt", " You are missing 1 of 2 known NES/Famicom\n\nX\n");
    RecordingNotice notice;
    auto totals = collecttotals(defaults(), dir.path(), TotalsCommand::listing, notice);
    ASSERT_TRUE(totals.ok());
    EXPECT_EQ(notice.warnings.size(), 1u);
    EXPECT_EQ(totalsmessage(*totals), "You are missing 0 of 0 known roms");
    ASSERT_TRUE(writelisting(*totals, dir / "out.txt").ok());
    EXPECT_EQ(readBytes(dir / "out.txt"), "You are missing 0 of 0 known roms\r\n\r\n");
}

TEST(Totals, EverySystemWithAReportGivesNoWarningAndNoOverflow) {
    TempDir dir;
    SystemRecords systems = defaults();
    for (int i = 0; i < kSystemCount; ++i) {
        const auto sub = dir / std::to_string(i);
        std::filesystem::create_directories(sub);
        // The name is built from the record's own short name, so a report is found only if the
        // search uses that same name.
        writeBytes(sub / (systems[static_cast<std::size_t>(i)].shortnameText() + "Miss.txt"),
                   " You are missing 2147483647 of 2147483647 known x\r\n\r\n");
        setRomdir(systems, i, sub);
    }
    RecordingNotice notice;
    auto totals = collecttotals(systems, dir.path(), TotalsCommand::total, notice);
    ASSERT_TRUE(totals.ok());
    EXPECT_TRUE(notice.warnings.empty());
    // The sum is 40,802,189,293, far beyond 32 bits, so the totals must be held in a wider type.
    // The LL suffixes keep the expected value from overflowing as well.
    EXPECT_EQ(totals->missing, 19LL * 2147483647LL);
    EXPECT_EQ(totals->reports.size(), 19u);
}

TEST(Totals, AReportWithoutUsableCountEndsTheCommandAndWritesNothing) {
    TempDir dir;
    SystemRecords systems = defaults();
    setRomdir(systems, kNes, dir.path());
    // The second text is the count the error must name. "many" is no number, "5 roms" gives no
    // known count, and 99999999999 is more than a 32-bit integer holds.
    const std::pair<const char*, const char*> headers[] = {
        {" You are missing many roms\r\n", "missing"},
        {" You are missing 5 roms\r\n", "known"},
        {"\x01\x02\xff garbage 99999999999 of 3\r\n", "missing"},
    };
    for (const auto& [header, what] : headers) {
        writeBytes(dir / "NESmiss.txt", header);
        RecordingNotice notice;
        auto totals = collecttotals(systems, dir.path(), TotalsCommand::listing, notice);
        // A record without a directory costs only a warning, but a report whose header cannot be
        // read ends the whole collection; counted as zero it would give a wrong total unnoticed.
        ASSERT_FALSE(totals.ok()) << header;
        EXPECT_NE(totals.error().message.find((dir / "NESmiss.txt").string()), std::string::npos);
        EXPECT_NE(totals.error().message.find(what), std::string::npos) << totals.error().message;
    }
}

TEST(Totals, AListingThatCannotBeWrittenLeavesTheOldFile) {
    TempDir dir;
    // Filled by hand instead of by collecttotals, so that paths can be put in that no longer fit;
    // the sums stay at their default of 0.
    MissTotals totals;
    totals.reports.push_back(dir / "gone.txt");  // removed since the sums: left out
    writeBytes(dir / "out.txt", "old");
    ASSERT_TRUE(writelisting(totals, dir / "out.txt").ok());
    EXPECT_EQ(readBytes(dir / "out.txt"), "You are missing 0 of 0 known roms\r\n\r\n");
    // Put back after the successful write, so that the check below can tell an untouched file from
    // a rewritten one.
    writeBytes(dir / "out.txt", "old");
    totals.reports = {dir.path()};  // exists but cannot be read as a file
    EXPECT_FALSE(writelisting(totals, dir / "out.txt").ok());
    EXPECT_EQ(readBytes(dir / "out.txt"), "old");
    // The folder "no" does not exist, and writelisting reports the failure instead of creating it.
    EXPECT_FALSE(writelisting(MissTotals{}, dir / "no" / "out.txt").ok());
}

TEST(Totals, AReportThatIsNotARegularFileIsLeftOutAndNamed) {
    TempDir dir;
    for (const char* sub : {"nes", "gb"}) std::filesystem::create_directories(dir / sub);
    writeBytes(dir / "nes" / "NESMiss.txt", " You are missing 12 of 345 known NES/Famicom\r\n\r\nBlocky Quest (E)\r\n");
    ASSERT_EQ(::mkfifo((dir / "gb" / "GBxMiss.txt").c_str(), 0600), 0);  // opened, it would block forever
    SystemRecords systems = defaults();
    setRomdir(systems, kGbx, dir / "gb");
    setRomdir(systems, kNes, dir / "nes");
    RecordingNotice notice;
    auto totals = collecttotals(systems, dir.path(), TotalsCommand::listing, notice);
    ASSERT_TRUE(totals.ok()) << totals.error().message;
    EXPECT_EQ(totals->missing, 12);
    // One warning for the records without a directory, then one for the file that was left out, in
    // that order.
    ASSERT_EQ(notice.warnings.size(), 2u);
    EXPECT_EQ(notice.warnings[0], kListingWarning);  // record 0 has no ROM directory
    EXPECT_EQ(notice.warnings[1], (dir / "gb" / "GBxMiss.txt").string() + " is not a regular file; it was left out");
    // This succeeds although the FIFO still lies in "gb", so collecttotals did not keep its path
    // among the reports.
    ASSERT_TRUE(writelisting(*totals, dir / "DaviMiss.txt").ok());

    // One put in a report's place after the sums were taken fails the listing, and the old one stays.
    std::filesystem::remove(dir / "nes" / "NESMiss.txt");
    // totals still holds this path from the collection, so writelisting has to look at the kind of
    // file again before it opens it.
    ASSERT_EQ(::mkfifo((dir / "nes" / "NESMiss.txt").c_str(), 0600), 0);
    const std::string old = readBytes(dir / "DaviMiss.txt");
    const auto written = writelisting(*totals, dir / "DaviMiss.txt");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find("NESMiss.txt: not a regular file"), std::string::npos);
    EXPECT_EQ(readBytes(dir / "DaviMiss.txt"), old);
}
