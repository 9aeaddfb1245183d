// SPDX-License-Identifier: GPL-3.0-or-later
// The installed tool as the program runs it: a link named after the catalogue tool, started in
// the ROM folder with the parameter words, and the Miss list it leaves fed to the comparison
// and the download list export.
#include "AuditFixture.h"
#include "core/FtpExport.h"
#include "core/MissCompare.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using test::runProgram;

// Starts the audit tool as a child process in temporary folders and judges it by its exit status,
// its error text and the files it leaves. Where a system is audited, a symlink named after it, a
// DAT beside the link and made-up ROM bytes must be in place before the run. The first test then
// passes the Miss list from that run to the comparison and the download list export. The others
// cover separators outside ASCII and the messages for a missing system name, a missing DAT and bad
// arguments.
TEST(ToolEndToEnd, LinkNamedAfterTheToolAuditsItsSystemAndItsMissListServesCompareAndExport) {
    sw::test::TempDir dir;
    const fs::path tool = dir / "tool", roms = dir / "roms";
    fs::create_directories(tool);
    fs::create_directories(roms);
    fs::create_symlink(SW_AUDIT, tool / "DaviNES.exe");
    const std::vector<test::GameSpec> games{{"Good (U) [!]", test::romBytes(1, 2048)}, {"Renamed (E)", test::romBytes(2, 2048)},
                                            {"Zipped (J)", test::romBytes(3, 2048)},   {"Wanted (U)", test::romBytes(4, 2048)},
                                            {"Also Wanted (E)", test::romBytes(5, 2048)}};
    sw::test::writeBytes(tool / "NES.dat", test::datXml(games));
    sw::test::writeBytes(roms / "Good (U) [!].nes", games[0].bytes);
    sw::test::writeBytes(roms / "my copy.nes", games[1].bytes);
    test::writeZip(roms / "z.zip", {{"z.nes", games[2].bytes}});
    sw::test::writeBytes(roms / "readme.txt", "not a dump");

    const auto run = runProgram(tool / "DaviNES.exe", {"rename", "changes"}, roms, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no terminal, no progress line
    EXPECT_THAT(test::filesBelow(roms), ElementsAre("NESHave.txt", "NESLog.txt", "NESMiss.txt", "NESRen/Good (U) [!].nes",
                                                    "NESRen/Renamed (E).nes", "NESRen/Zipped (J).zip", "readme.txt"));

    auto mine = loadmissside(roms / "NESMiss.txt");
    ASSERT_TRUE(mine.ok()) << mine.error().message;
    EXPECT_EQ(mine->system, "Nes");
    EXPECT_EQ(mine->known, 5);
    EXPECT_THAT(mine->names, ElementsAre("Wanted (U)", "Also Wanted (E)"));

    sw::test::writeBytes(dir / "his.txt", " You are missing 2 of 5 known NES/Famicom\r\n\r\nWanted (U)\r\nGood (U) [!]\r\n");
    auto his = loadmissside(dir / "his.txt");
    ASSERT_TRUE(his.ok());
    const auto compared = comparemisslists(*mine, *his, Collation::forLocale(""));
    ASSERT_TRUE(compared.ok()) << compared.error().message;
    EXPECT_THAT(compared->youneed, ElementsAre("Also Wanted (E)"));
    EXPECT_THAT(compared->heneed, ElementsAre("Good (U) [!]"));

    DownloadListOptions options;
    const auto exported = writedownloadlist(mine->names, options, nullptr, dir / "list.txt");
    ASSERT_TRUE(exported.ok()) << exported.error().message;
    EXPECT_EQ(exported->written, 2u);
    EXPECT_THAT(sw::test::readBytes(dir / "list.txt"), HasSubstr("Also Wanted (E)"));
}

TEST(ToolEndToEnd, SeparatorMayBeAnyUtf8CharacterAFileNameTakes) {
    // Both characters take two bytes in UTF-8, so code that treated the separator as a single char
    // would cut them. Each round gets a fresh folder, since the run moves a.nes into NESRen.
    for (const std::string sep : {"\u00e9", "\u00b7"}) {
        sw::test::TempDir dir;
        const fs::path tool = dir / "tool", roms = dir / "roms";
        fs::create_directories(tool);
        fs::create_directories(roms);
        fs::create_symlink(SW_AUDIT, tool / "DaviNES.exe");
        const std::vector<test::GameSpec> games{{"Good Game (U) [!]", test::romBytes(1, 2048)}};
        sw::test::writeBytes(tool / "NES.dat", test::datXml(games));
        sw::test::writeBytes(roms / "a.nes", games[0].bytes);
        // One parameter string, as the front end hands it over.
        const auto run = runProgram(tool / "DaviNES.exe", {"rename", "SEP" + sep}, roms, dir.path());
        ASSERT_EQ(run.status, 0) << sep << ": " << run.err;
        // Each of the three spaces in the catalogue name becomes the separator, and the extension
        // is left alone. NESLog.txt is not expected because this run lacks the "changes" word that
        // the first test passes.
        EXPECT_THAT(test::filesBelow(roms), ElementsAre("NESHave.txt", "NESMiss.txt",
                                                        "NESRen/Good" + sep + "Game" + sep + "(U)" + sep + "[!].nes"));
    }
}

TEST(ToolEndToEnd, WithoutASystemNameTheToolSaysHowToGiveOne) {
    sw::test::TempDir dir;
    const auto run = runProgram(SW_AUDIT, {"list"}, dir.path(), dir.path());
    // Status 2 stands for a wrong command line; the missing DAT in the next test gives 1 instead.
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("--system"));
    // The run must stop before it writes any list into the folder it was started in.
    EXPECT_TRUE(test::filesBelow(dir.path()).empty());
}

TEST(ToolEndToEnd, MissingDatIsNamedWithTheLinkFolderLookedInFirst) {
    // The user's imported DATs first, then the link's own folder before the real binary's: each
    // link may have its DAT beside it.
    sw::test::TempDir dir;
    fs::create_directories(dir / "bin");
    // The part of the link's name after "Davi" picks the DAT: DaviGBx.exe makes the tool look for
    // GBx.dat or a folder GBx.
    fs::create_symlink(SW_AUDIT, dir / "bin/DaviGBx.exe");
    const auto run = runProgram(dir / "bin/DaviGBx.exe", {"list"}, dir.path(), dir.path());
    EXPECT_EQ(run.status, 1);
    // The three folders form one unbroken string, so this checks their order as well as their
    // presence. bin holds only the link, which shows that the link's own folder is searched and
    // not just that of its target.
    EXPECT_THAT(run.err, HasSubstr("Looked for GBx.dat and the folder GBx in:\n  " + (dir / "data/shelfwarden/dats").string() +
                                   "\n  " + (dir / "bin").string() + "\n  " + fs::path(SW_AUDIT).parent_path().string()));
    EXPECT_THAT(run.err, HasSubstr("(Logiqx XML or clrmamepro, or a zip of them) with --import-dat FILE"));
}

TEST(ToolEndToEnd, UsageErrorsTakeOneLineAndListWhatWouldDo) {
    sw::test::TempDir dir;
    // Each case pairs an argument list with fragments its message must contain. The Toaster case
    // uses several fragments, so that systems can be added to the list of short names between them
    // without breaking the test.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> says;
    } cases[] = {
        {{"--system", "NES", "renme"}, {"'renme': not a verb (rename, renamebad, list, listd, move, movebad, scan, scand, scannew, scannewd)"}},
        {{"--system", "Toaster", "list"}, {"'Toaster' is not the short name of a system; the short names are: CPC, 2600", ", NES, ", ", GBx, "}},
        {{"--colour"}, {"'--colour': unknown option"}},
    };
    for (const auto& c : cases) {
        const auto run = runProgram(SW_AUDIT, c.args, dir.path(), dir.path());
        EXPECT_EQ(run.status, 2);
        for (const std::string& text : c.says) EXPECT_THAT(run.err, HasSubstr(text));
        // The full usage text would bury the message, so it must not be printed for a mere slip.
        EXPECT_THAT(run.err, ::testing::Not(HasSubstr("Usage:")));
        // The message, and for a bad argument the way to the help.
        EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    }
    // The closing newline is part of the match, so the hint has to be the last line of the error
    // text.
    EXPECT_THAT(runProgram(SW_AUDIT, {"--colour"}, dir.path(), dir.path()).err, ::testing::EndsWith("\nTry --help.\n"));
}

}  // namespace
}  // namespace sw::audit
