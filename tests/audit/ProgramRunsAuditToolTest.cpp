// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's window logic running the installed audit tool for real: the user
// locates DaviNES.exe, starts "rename changes" on a collection, reads the Have and Miss lists
// in the panes, and hands the Miss list the tool wrote to the comparison and the export.
#include "AuditFixture.h"
#include "core/Categories.h"
#include "logic/ExpBpftpLogic.h"
#include "logic/GamesLogic.h"
#include "core/FtpExport.h"
#include "MainFormFixture.h"
#include "core/MissCompare.h"
#include "core/MissList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Counts from one, while state.systems counts from zero: choosing position 10 fills
// state.systems[9], as the first test checks.
constexpr int kNesPosition = 10;

/** The window logic in a fresh program folder, running tools for real. */
struct ProgramRunsAuditTool : sw::test::MainFormFixture {
    fs::path prefix = root / "prefix";

    // Set in the constructor, so both tests start real processes and read the reports those
    // processes leave on disk.
    ProgramRunsAuditTool() { desktop.executeTools = true; }

    /**
     * The layout "cmake --install --prefix" leaves: the binary in PREFIX/bin and the tool names
     * in PREFIX/lib/shelfwarden/tools as relative links to it; the DAT goes beside them.
     */
    fs::path install(const std::vector<test::GameSpec>& games) {
        const fs::path bin = prefix / "bin";
        const fs::path tools = prefix / "lib/shelfwarden/tools";
        fs::create_directories(bin);
        fs::create_directories(tools);
        fs::copy_file(SW_AUDIT, bin / "shelfwarden-audit");
        // The target is stored as text and resolved from the folder holding the link, not from the
        // working directory: three steps up from lib/shelfwarden/tools reach the prefix, then bin.
        // A change in the depth of either folder has to change this path too.
        fs::create_symlink("../../../bin/shelfwarden-audit", tools / "DaviNES.exe");
        sw::test::writeBytes(tools / "NES.dat", test::datXml(games));
        return tools / "DaviNES.exe";
    }
};

// The length 6 is passed explicitly and the zeros come from a count, so the header is exactly 16
// bytes; a 4096-byte ROM becomes a 4112-byte file.
std::string withNesHeader(const std::string& bytes) { return std::string("NES\x1a\x02\x01", 6) + std::string(10, '\0') + bytes; }

TEST_F(ProgramRunsAuditTool, RenameChangesFillsThePanesAndItsMissListServesCompareAndExport) {
    // The first three games are placed in the collection below and the last three are not, which
    // gives the "3 of 6" in the summary and in both lists.
    const std::vector<test::GameSpec> games{
        {"Good (U) [!]", test::romBytes(11, 4096)},   {"Renamed (E)", test::romBytes(12, 4096)},
        {"Zipped (J)", test::romBytes(13, 2048)},     {"Wanted (U)", test::romBytes(14, 2048)},
        {"Also Wanted (E) [b1]", test::romBytes(15, 1024)}, {"Quest Wanted (U)", test::romBytes(16, 1024)}};
    const fs::path link = install(games);
    sw::test::writeBytes(roms / "Good (U) [!].nes", games[0].bytes);            // already named
    // The DAT describes the bytes without the header, so this file is found only if the tool
    // leaves the 16 header bytes out when it matches.
    sw::test::writeBytes(roms / "my copy.nes", withNesHeader(games[1].bytes));  // misnamed, with a header
    test::writeZip(roms / "z.zip", {{"z.nes", games[2].bytes}});               // zipped under another name
    sw::test::writeBytes(roms / "homebrew.nes", test::romBytes(99, 4096));      // unknown
    sw::test::writeBytes(roms / "readme.txt", "not a dump");

    form.FormCreate(prog);
    choose(kNesPosition, link);
    ASSERT_EQ(desktop.openRequests.size(), 1u);
    EXPECT_EQ(desktop.openRequests[0].title, "Please Find the Nintendo NES/Famicom Davi Proggy");
    EXPECT_EQ(state.systems[9].toolpathText(), link.string());
    form.setDirectory(roms);
    form.setChanges(true);
    form.Button3Click();

    ASSERT_EQ(desktop.toolRuns.size(), 1u);
    EXPECT_EQ(desktop.toolRuns[0].caption, "DaviNES.exe rename changes");
    EXPECT_THAT(desktop.errors, IsEmpty());
    // The tool ended with status 0: its summary line.
    EXPECT_EQ(form.statusbar.caption, "DaviNES.exe: 3 of 6 known games found, 3 missing; 3 files renamed or moved; reports in " +
                                          roms.string());
    // All three known files count as moved, even the one already named correctly, because each
    // ends up in NESRen. The archive takes the game's name and stays a zip, while the unknown dump
    // and the text file keep their places. Capitals sort before small letters here, so the reports
    // come first.
    EXPECT_THAT(test::filesBelow(roms),
                ElementsAre("NESHave.txt", "NESLog.txt", "NESMiss.txt", "NESRen/Good (U) [!].nes", "NESRen/Renamed (E).nes",
                            "NESRen/Zipped (J).zip", "homebrew.nes", "readme.txt"));
    EXPECT_EQ(sw::test::readBytes(roms / "NESRen/Renamed (E).nes"), withNesHeader(games[1].bytes));  // moved as it was

    ASSERT_TRUE(form.panes.havetxt.enabled && form.panes.misstxt.enabled && form.panes.logtxt.enabled);
    form.panes.checkView(sw::ViewButton::havetxt);
    form.panes.checkView(sw::ViewButton::misstxt);
    EXPECT_THAT(form.panes.RichEdit2.lines,
                ElementsAre(" You have 3 of 6 known NES/Famicom", "", "Good (U) [!]", "Renamed (E)", "Zipped (J)"));
    // The missing games stand in the order of the DAT, not of the alphabet: "Wanted (U)" precedes
    // "Also Wanted (E) [b1]".
    EXPECT_THAT(form.panes.RichEdit3.lines, ElementsAre(" You are missing 3 of 6 known NES/Famicom", "", "Wanted (U)",
                                                        "Also Wanted (E) [b1]", "Quest Wanted (U)"));
    EXPECT_THAT(desktop.errors, IsEmpty());

    // Another collector's list from the same DAT: names are compared with case ignored.
    const fs::path his = root / "his.txt";
    sw::test::writeBytes(his, " You are missing 3 of 6 known NES/Famicom\r\n\r\nWanted (U)\r\nGood (U) [!]\r\nquest wanted (u)\r\n");
    auto mine = loadmissside(state.missfile);
    auto theirs = loadmissside(his);
    ASSERT_TRUE(mine.ok()) << mine.error().message;
    ASSERT_TRUE(theirs.ok()) << theirs.error().message;
    EXPECT_EQ(mine->system, "Nes");
    const auto compared = comparemisslists(*mine, *theirs, Collation::forLocale(""));
    ASSERT_TRUE(compared.ok()) << compared.error().message;
    // Names on both lists cancel out. "Wanted (U)" and "Quest Wanted (U)" are missing on both
    // sides, the latter despite its small letters in his list, so each side keeps one name the
    // other collector does not miss.
    EXPECT_THAT(compared->youneed, ElementsAre("Also Wanted (E) [b1]"));
    EXPECT_THAT(compared->heneed, ElementsAre("Good (U) [!]"));
    // Only the total changes, from 6 to 7, while the names stay as they were; the refusal
    // therefore comes from the differing totals alone.
    theirs->known = 7;
    const auto otherDat = comparemisslists(*mine, *theirs, Collation::forLocale(""));
    ASSERT_FALSE(otherDat.ok());
    EXPECT_EQ(otherDat.error().message, kNotSameVersion);

    // The download list as the export dialog writes it, in the category layout of the program folder.
    sw::test::writeBytes(prog / "Daviinfo.cfg", "[Nes]\r\nQuest:Adventure\r\n");
    auto list = readexportsource(state.missfile);
    ASSERT_TRUE(list.ok()) << list.error().message;
    const fs::path out = root / "Nesmissingsroms.txt";
    CategoryLoader categories(state);
    ExpBpftpLogic exportDialog(state, desktop, categories);
    exportDialog.setSource(std::move(*list));
    exportDialog.romsdir = "/roms/";
    exportDialog.checkDirrd();
    // The answer to the save dialog has to be in place before the click, which asks for the file
    // while it runs.
    desktop.setNextSaveFile(out);
    exportDialog.Button1Click();
    EXPECT_THAT(desktop.errors, IsEmpty());
    // The two heading lines of the Miss list are gone, and each remaining name gets the directory,
    // its category folder if it has one, ".zip" and a CRLF.
    EXPECT_EQ(sw::test::readBytes(out),
              "/roms/Wanted (U).zip\r\n/roms/Also Wanted (E) [b1].zip\r\n/roms/Adventure/Quest Wanted (U).zip\r\n");
}

TEST_F(ProgramRunsAuditTool, TheGamesWindowReadsTheToolsCsvReportFromTheCacheFolder) {
    // The comma and quotes in the third name would break a CSV row into wrong fields if writer and
    // reader disagreed on quoting. The last game names "Better (U)" as its relative, which the
    // one-game columns depend on.
    const std::vector<test::GameSpec> games{{"Good (U) [!]", test::romBytes(21, 4096)},
                                            {"Renamed (E)", test::romBytes(22, 4096)},
                                            {"Wanted, \"Really\" (U)", test::romBytes(23, 2048)},
                                            {"Better (U)", test::romBytes(24, 2048)},
                                            {"Better (J)", test::romBytes(25, 2048), "Better (U)"}};
    const fs::path link = install(games);
    sw::test::writeBytes(roms / "Good (U) [!].nes", games[0].bytes);
    // Same bytes as the file before it, so the game gets a second line as a duplicate and is not
    // counted as had twice.
    sw::test::writeBytes(roms / "copy.nes", games[0].bytes);
    test::writeZip(roms / "mine.zip", {{"r.nes", games[1].bytes}});
    sw::test::writeBytes(roms / "Better (J).nes", games[4].bytes);
    const std::vector<std::string> before = test::filesBelow(roms);
    form.FormCreate(prog);
    choose(kNesPosition, link);
    form.setDirectory(roms);

    GamesLogic window(state, desktop);
    window.cachedir = root / "cache/shelfwarden";
    // Chosen before open, since the run started there has to deliver the chosen and better
    // columns.
    window.onegame.onegame = true;
    int shown = 0;
    window.open(kNesPosition, [&] { ++shown; });
    ASSERT_EQ(shown, 1) << testing::PrintToString(desktop.errors) << testing::PrintToString(desktop.messages);
    EXPECT_TRUE(fs::is_regular_file(window.cachedir / "games-NES.csv"));
    // The collection is as it was; only the lists a List run writes are new.
    std::vector<std::string> after;
    // None of the collection's own files starts with "NES", so the filter drops reports only. A
    // file wrongly moved into NESRen would be filtered too, but its old path would then be absent
    // and the comparison would still fail.
    for (const std::string& file : test::filesBelow(roms))
        if (!file.starts_with("NES")) after.push_back(file);
    EXPECT_EQ(after, before);

    std::vector<std::tuple<std::string, std::string, std::string, std::string, std::string>> lines;
    for (const GameLine& line : window.table.lines)
        lines.emplace_back(line.game, gameStatusText(line.status), line.path, line.chosen, line.better);
    using T = std::tuple<std::string, std::string, std::string, std::string, std::string>;
    // "Better (J)" is chosen although "Better (U)" is preferred, because the preferred one is
    // missing; the last column names it. A dump inside an archive is shown as the archive's path
    // followed by the member's name.
    EXPECT_THAT(lines, ElementsAre(T{"Good (U) [!]", "had", "Good (U) [!].nes", "yes", ""},
                                   T{"Good (U) [!]", "duplicate", "copy.nes", "yes", ""},
                                   T{"Renamed (E)", "misnamed", "mine.zip/r.nes", "yes", ""},
                                   T{"Wanted, \"Really\" (U)", "missing", "", "yes", ""},
                                   T{"Better (U)", "missing", "", "no", ""},
                                   T{"Better (J)", "had", "Better (J).nes", "yes", "Better (U)"}));
    EXPECT_TRUE(window.onegameColumns);
    // Had includes the misnamed game, so 3 had and 2 missing make up the 5 games; the duplicate
    // adds a line but no game, hence 6 shown.
    EXPECT_EQ(window.countsText(), "5 games: 3 had (1 misnamed), 0 incomplete, 2 missing \u00b7 1 duplicate \u00b7 6 shown");
}

}  // namespace
}  // namespace sw::audit
