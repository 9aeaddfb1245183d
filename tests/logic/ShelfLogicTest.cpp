// SPDX-License-Identifier: GPL-3.0-or-later
// The shelf window's logic: the records in memory, the reports where the tool wrote them, and the
// main window's count of the changes the shelf follows.
#include "logic/ShelfLogic.h"

#include "MainFormFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

constexpr int kNes = 10;

struct ShelfWindowLogic : MainFormFixture {
    ShelfLogic shelf{state, desktop};

    ShelfWindowLogic() {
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
    EXPECT_EQ(shelf.rowDblClick(kSystemCount), std::nullopt);
    EXPECT_EQ(shelf.rowDblClick(-1), std::nullopt);
}

TEST_F(ShelfWindowLogic, RunEndAndDatImportMoveTheMainWindowsCount) {
    choose(kNes, tool(kNes));
    form.setDirectory(roms);
    std::uint64_t seen = form.shelfchanges;
    form.Button3Click();
    EXPECT_GT(form.shelfchanges, seen);

    seen = form.shelfchanges;
    fs::create_directories(root / "downloads");
    writeBytes(root / "downloads/nes.dat", "<datafile><header><name>Nintendo - Nintendo Entertainment System</name>"
                                           "</header><game name=\"A\"><rom name=\"a\" size=\"1\" crc=\"00000001\"/></game></datafile>");
    desktop.setNextOpenFile(root / "downloads/nes.dat");
    form.importdatClick();
    EXPECT_GT(form.shelfchanges, seen);
}

}  // namespace
}  // namespace sw::test
