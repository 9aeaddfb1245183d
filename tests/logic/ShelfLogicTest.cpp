// SPDX-License-Identifier: GPL-3.0-or-later
// The shelf window's logic: the records in memory, the reports where the tool wrote them, and the
// main window's count of the changes the shelf follows.
#include "logic/ShelfLogic.h"

#include "MainFormFixture.h"

#include "core/Catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

// Checks what the shelf shows for a system against Miss reports written with known counts and
// times. The main window's logic and the shelf work on the same state and fake desktop, so a
// folder set through the form is seen by the shelf. Rows are a snapshot: a test changes files or
// records, calls refresh and then reads rows and totals. Where times matter, the clock and the
// local format are replaced to make the expected texts fixed.
constexpr int kNes = 10;

struct ShelfWindowLogic : MainFormFixture {
    ShelfLogic shelf{state, desktop};

    ShelfWindowLogic() {
        // Form and shelf get the same three folders, so both look for DATs in the same places; the
        // form needs them before FormCreate.
        form.datenvironment = {(root / "data").string(), (root / "nosys").string(), desktop.home.string()};
        shelf.datenvironment = form.datenvironment;
        form.FormCreate(prog);
    }
};

TEST_F(ShelfWindowLogic, ReadsTheRecordsInMemoryAndLooksWhereTheToolWrote) {
    desktop.readOnlyDirs.insert(roms);
    choose(kNes, tool(kNes));
    form.setDirectory(roms);
    // On a read-only medium the tool writes its reports into the home folder.
    writeBytes(desktop.home / "NESMiss.txt", " You are missing 1 of 4 known NES/Famicom\r\n\r\nA\r\n");
    // Disagrees with the report at home on purpose. That one, 1 of 4 missing, gives 3 had and 3 *
    // 1000 / 4 = 750 permille; this one would give 0, so the numbers tell which file was read.
    writeBytes(roms / "NESMiss.txt", " You are missing 4 of 4 known NES/Famicom\r\n\r\n");
    shelf.refresh();
    ASSERT_EQ(shelf.rows.size(), static_cast<std::size_t>(kSystemCount));
    const ShelfLine& nes = shelf.rows[kNes];
    EXPECT_EQ(nes.system, "Nintendo NES/Famicom");
    EXPECT_EQ(nes.tool, "located");
    EXPECT_EQ(nes.romdir, roms.string());
    EXPECT_EQ(nes.cells.dat, "DAT unknown");
    EXPECT_EQ(nes.cells.had, "3");
    EXPECT_EQ(nes.cells.known, "4");
    EXPECT_EQ(nes.permille, 750);
    EXPECT_EQ(shelf.totals.cells.had, "3");
    EXPECT_EQ(shelf.rows[0].tool, "not located");
    EXPECT_FALSE(shelf.rows[0].permille);
    EXPECT_THAT(shelf.watched, Contains(desktop.home / "NESMiss.txt"));

    EXPECT_EQ(shelf.rowDblClick(kNes), kNes);
    // Rows run from 0 to kSystemCount - 1; a position on either side of that yields no system.
    EXPECT_EQ(shelf.rowDblClick(kSystemCount), std::nullopt);
    EXPECT_EQ(shelf.rowDblClick(-1), std::nullopt);
}

TEST_F(ShelfWindowLogic, RunEndAndDatImportMoveTheMainWindowsCount) {
    choose(kNes, tool(kNes));
    form.setDirectory(roms);
    // Taken after the system and folder are set, so their changes are not credited to the run. A
    // higher count is enough, as one action may count several changes.
    std::uint64_t seen = form.shelfchanges;
    form.Button3Click();
    EXPECT_GT(form.shelfchanges, seen);

    seen = form.shelfchanges;
    fs::create_directories(root / "downloads");
    writeBytes(root / "downloads/nes.dat", "<datafile><header><name>Nintendo - Nintendo Entertainment System</name>"
                                           "</header><game name=\"A\"><rom name=\"a\" size=\"1\" crc=\"00000001\"/></game></datafile>");
    // The answer has to be ready before importdatClick asks for a file.
    desktop.setNextOpenFile(root / "downloads/nes.dat");
    form.importdatClick();
    EXPECT_GT(form.shelfchanges, seen);
}

using Clock = std::chrono::system_clock;
using namespace std::chrono_literals;

/** A locale's formatting as the fake desktop would have it: plain seconds, easy to check. */
std::string fakeLocal(Clock::time_point time) {
    // The cast gives whole seconds whatever the tick of system_clock is.
    return "local " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

TEST(ShelfTimeText, RelativeWithinADayElseTheLocalTime) {
    const Clock::time_point now = Clock::time_point(std::chrono::seconds(1'800'000'000));
    // Units are cut, not rounded: 119 s is 119 / 60 = 1 minute. From 24 h on the local time takes
    // over: 1800000000 - 86400 = 1799913600.
    const struct {
        std::chrono::seconds age;
        const char* text;
    } cases[] = {
        {0s, "just now"},
        {59s, "just now"},
        {60s, "1 minute ago"},
        {119s, "1 minute ago"},
        {59min + 59s, "59 minutes ago"},
        {1h, "1 hour ago"},
        {2h + 30min, "2 hours ago"},
        {23h + 59min, "23 hours ago"},
        {24h, "local 1799913600"},
        {72h, "local 1799740800"},
        // A clock set back: the time in full, never "-1 hours ago".
        {-1h, "local 1800003600"},
    };
    for (const auto& c : cases) {
        const ShelfTimeText text = shelfTimeText(now, now - c.age, fakeLocal);
        EXPECT_EQ(text.text, c.text) << c.age.count();
        // The tooltip gives the full time even where the text is relative.
        EXPECT_EQ(text.tooltip, fakeLocal(now - c.age)) << c.age.count();
    }
}

TEST_F(ShelfWindowLogic, LastRunInTheUsersTimeToneOfEachLineAndTheFolderUnderHome) {
    constexpr int kSnes = 11, kGbx = 9;
    const Clock::time_point now = Clock::time_point(std::chrono::seconds(1'800'000'000));
    shelf.clock = [now] { return now; };
    shelf.formatTime = fakeLocal;
    const fs::path nes = desktop.home / "roms" / "nes";
    const fs::path snes = root / "snes";
    const fs::path gbx = root / "gbx";
    for (const fs::path& dir : {nes, snes, gbx}) fs::create_directories(dir);
    // kNes and the others are positions in the catalogue, while systems is indexed by record,
    // hence the step through catalogue().
    ASSERT_TRUE(state.systems[static_cast<std::size_t>(catalogue()[kNes].record)].setRomdir(nes.string()));
    ASSERT_TRUE(state.systems[static_cast<std::size_t>(catalogue()[kSnes].record)].setRomdir(snes.string()));
    ASSERT_TRUE(state.systems[static_cast<std::size_t>(catalogue()[kGbx].record)].setRomdir(gbx.string()));
    writeBytes(nes / "NESMiss.txt", " You are missing 1 of 4 known NES/Famicom\r\n\r\nA\r\n");
    // The report's modification time counts as the last run. from_sys converts it, since the file
    // clock may have another epoch than system_clock.
    fs::last_write_time(nes / "NESMiss.txt", fs::file_time_type::clock::from_sys(now - 2h - 5min));
    writeBytes(snes / "SNESMiss.txt", " You are missing 0 of 5 known Super NES/Famicom\r\n\r\n");
    fs::last_write_time(snes / "SNESMiss.txt", fs::file_time_type::clock::from_sys(now - 72h));
    // A Miss list that is not one: the row's problem, in full in the tooltip.
    writeBytes(gbx / "GBxMiss.txt", "these are my notes, not a list\r\n");
    shelf.refresh();

    // n, s and g refer into rows, which the second refresh may replace, so they are used before it
    // and rows is indexed again afterwards.
    const ShelfLine& n = shelf.rows[kNes];
    EXPECT_EQ(n.tone, ShelfLine::Tone::normal);
    EXPECT_EQ(n.lastrun.text, "2 hours ago");
    EXPECT_EQ(n.lastrun.tooltip, fakeLocal(now - 2h - 5min));
    EXPECT_EQ(n.lastrunSeconds, 1'800'000'000 - 2 * 3600 - 5 * 60);
    // A folder under home is shortened for display while romdir keeps the full path; snes lies
    // outside home and is displayed in full.
    EXPECT_EQ(n.romdirShown, (fs::path("~") / "roms" / "nes").string());
    EXPECT_EQ(n.romdir, nes.string());
    // The command-line companion's cell stays ISO 8601.
    EXPECT_EQ(n.cells.lastrun, isoTime(now - 2h - 5min));

    const ShelfLine& s = shelf.rows[kSnes];
    EXPECT_EQ(s.lastrun.text, fakeLocal(now - 72h));
    EXPECT_EQ(s.romdirShown, snes.string());

    const ShelfLine& g = shelf.rows[kGbx];
    EXPECT_EQ(g.tone, ShelfLine::Tone::error);
    EXPECT_TRUE(g.broken);
    EXPECT_NE(g.completeTip.find("GBxMiss.txt is not a Miss list"), std::string::npos) << g.completeTip;
    EXPECT_EQ(g.completeTip, g.cells.state);
    EXPECT_TRUE(g.lastrun.text.empty());
    EXPECT_FALSE(g.lastrunSeconds);

    // Never run, and no folder at all: both without a run.
    EXPECT_EQ(shelf.rows[0].tone, ShelfLine::Tone::notRun);
    EXPECT_EQ(shelf.rows[0].completeTip, "no ROM folder");
    fs::remove(snes / "SNESMiss.txt");
    shelf.refresh();
    EXPECT_EQ(shelf.rows[kSnes].tone, ShelfLine::Tone::notRun);
    EXPECT_EQ(shelf.rows[kSnes].completeTip, "never run");
    // NES alone counts: the SNES report has just been removed, and the GBx file is no Miss list.
    EXPECT_EQ(shelf.totals.lastrun.text, "1 of 19 systems run");
}

}  // namespace
}  // namespace sw::test
