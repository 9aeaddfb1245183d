// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/MissingTotals.h"

#include "FakeDesktop.h"
#include "TestSupport.h"

#include "core/Totals.h"

#include <gtest/gtest.h>

using namespace sw;
using sw::test::FakeDesktop;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Checks the two commands that work on the Miss reports: one adds up their counts and shows the
// sums, the other joins the reports into one text file. A test plants reports under a temporary
// root, scripts the desktop fake where a file has to be chosen, runs a command and then reads the
// fake's messages, errors and save requests. The commands receive just the state and the desktop,
// so a report counts through the ROM directory set in its system record.
struct MissingTotals : testing::Test {
    TempDir root;
    FakeDesktop desktop;
    curator state;

    MissingTotals() { state.setProgdir(root / "prog"); }

    /** Gives a record a ROM directory holding a Miss report with these bytes. */
    fs::path report(int record, std::string_view bytes) {
        // The record is a zero-based index into state.systems, so 9 is the tenth entry.
        SystemRecord& r = state.systems[static_cast<std::size_t>(record)];
        const fs::path dir = root / r.shortnameText();
        fs::create_directories(dir);
        // The directory exists before the record gets it. A refusal is reported here instead of
        // showing up later as a wrong sum.
        EXPECT_TRUE(r.setRomdir(dir.string()));
        const fs::path file = dir / (r.shortnameText() + "Miss.txt");
        writeBytes(file, bytes);
        return file;
    }
    // Each record gets the same count line, so the sums are the number of records and ten times
    // that number.
    void reportEverySystem() {
        for (int i = 0; i < static_cast<int>(state.systems.size()); ++i)
            report(i, " You are missing 1 of 10 known Something\r\n\r\nA Rom (U)\r\n");
    }
};

// This report ends with a line break and kSnes does not, so the listing test covers both endings.
constexpr std::string_view kNes = " You are missing 2 of 120 known NES/Famicom\r\n\r\nAlpha (U)\r\nBeta (E)\r\n";
constexpr std::string_view kSnes = " You are missing 1 of 30 known Super NES\r\n\r\nGamma (J)";

}  // namespace

TEST_F(MissingTotals, TotalWarnsOnceThenShowsTheSums) {
    report(9, kNes);
    report(10, kSnes);
    Totalofromsmissing1Click(state, desktop);
    // 2 + 1 missing and 120 + 30 known give 3 of 150. The other records have no report, and
    // together they cause a single warning.
    EXPECT_EQ(desktop.messages, (Lines{std::string(kTotalWarning), "You are missing 3 of 150 known roms"}));

    desktop.messages.clear();
    // The new curator has lost the ROM directories, so the reports still on disk no longer count.
    // The program directory must be set again because the constructor set it on the old value.
    state = curator();
    state.setProgdir(root / "prog");
    Totalofromsmissing1Click(state, desktop);  // no report at all
    EXPECT_EQ(desktop.messages, (Lines{std::string(kTotalWarning), "You are missing 0 of 0 known roms"}));
}

TEST_F(MissingTotals, EverySystemReportedMeansNoWarning) {
    reportEverySystem();
    Totalofromsmissing1Click(state, desktop);
    // 19 records with 1 of 10 each. Adding or removing a system record changes both numbers.
    EXPECT_EQ(desktop.messages, Lines{"You are missing 19 of 190 known roms"});
}

TEST_F(MissingTotals, ListingJoinsTheReportsUnderOneHeader) {
    report(9, kNes);
    report(10, kSnes);
    const fs::path out = root / "all.txt";
    desktop.setNextSaveFile(out);
    AllRomsMissinginoneTxt1Click(state, desktop);
    EXPECT_EQ(desktop.messages, Lines{std::string(kListingWarning)});
    ASSERT_EQ(desktop.saveRequests.size(), 1u);
    EXPECT_EQ(desktop.saveRequests[0].title, "Listing of all Missing Roms");
    EXPECT_EQ(desktop.saveRequests[0].initialName, "DaviMiss.txt");
    EXPECT_EQ(desktop.saveRequests[0].filter, "");
    // Each report is copied unchanged and followed by two line breaks, whatever its own ending, so
    // kNes is followed by three in a row.
    EXPECT_EQ(readBytes(out), "You are missing 3 of 150 known roms\r\n\r\n" + std::string(kNes) + "\r\n\r\n" +
                                  std::string(kSnes) + "\r\n\r\n");
}

TEST_F(MissingTotals, CancelledListingWritesNothing) {
    report(9, kNes);
    // No save file was set, so the request gets no path, which is how the fake cancels.
    AllRomsMissinginoneTxt1Click(state, desktop);
    ASSERT_EQ(desktop.saveRequests.size(), 1u);
    EXPECT_TRUE(desktop.errors.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);  // only NES/
}

TEST_F(MissingTotals, UnreadableCountEndsBothCommandsNamingTheReport) {
    report(9, kNes);
    const fs::path bad = report(10, " You are missing lots\r\n\r\n");
    Totalofromsmissing1Click(state, desktop);
    AllRomsMissinginoneTxt1Click(state, desktop);
    // Each command gives its warning before the bad count stops it. No sums follow, and the
    // listing never gets as far as asking for a file.
    EXPECT_EQ(desktop.messages, (Lines{std::string(kTotalWarning), std::string(kListingWarning)}));
    ASSERT_EQ(desktop.errors.size(), 2u);
    for (const std::string& e : desktop.errors) EXPECT_NE(e.find(bad.string()), std::string::npos) << e;
    EXPECT_TRUE(desktop.saveRequests.empty());
}

TEST_F(MissingTotals, UnwritableListingIsNamed) {
    reportEverySystem();
    // The parent directory does not exist, so the file cannot be created although the path was
    // chosen.
    const fs::path out = root / "no-such-dir" / "DaviMiss.txt";
    desktop.setNextSaveFile(out);
    AllRomsMissinginoneTxt1Click(state, desktop);
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find("DaviMiss.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
}
