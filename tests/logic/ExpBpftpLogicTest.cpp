// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/ExpBpftpLogic.h"

#include "FakeDesktop.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sw;
using sw::test::dataFile;
using sw::test::FakeDesktop;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Runs the export dialog's logic without a window, over one temporary directory that holds a
// two-name Miss list. A test opens the dialog through the menu handler, sets its fields, queues
// the answer of the save dialog and presses the export button; it then compares the bytes written,
// or what the fake desktop recorded. The list is loaded on opening, so a test that needs another
// one must write it before openFromMenu.
constexpr int kNesRecord = 9;

// Members are built in the order declared: dialog takes state, desktop and categories, and out is
// made from root, so none of these may move below its user.
struct ExpBpftp : testing::Test {
    TempDir root;
    FakeDesktop desktop;
    curator state;
    CategoryLoader categories{state};
    ExpBpftpLogic dialog{state, desktop, categories};
    fs::path out = root / "out.txt";

    ExpBpftp() {
        state.setProgdir(root / "prog");
        fs::create_directories(state.progdir);
        state.current = kNesRecord;
        state.missfile = root / "NESMiss.txt";
        // The heading and the blank line are not names. Blocky stands before Alpha on purpose of
        // the checks: an export that sorted the names would fail them.
        writeBytes(state.missfile,
                   " You are missing 2 of 120 known NES/Famicom\r\n\r\nBlocky Quest (E) [!]\r\nAlpha Maze (U)\r\n");
    }
    /** Opens the dialog from the main window's menu item. */
    void openFromMenu() {
        // FormShow runs inside the click and returns at once, so the dialog is filled and nothing
        // blocks when openFromMenu returns. The hook must be set before the click.
        dialog.showModal = [this] { dialog.FormShow(); };
        dialog.BPFTPDownloadFile1Click();
    }
    void exportTo(const fs::path& file) {
        // Queued before the click, because the fake desktop treats a dialog without a queued
        // answer as cancelled.
        desktop.setNextSaveFile(file);
        dialog.Button1Click();
    }
};

}  // namespace

// The dialog is not opened here, so these are the values it has from construction alone.
TEST_F(ExpBpftp, StartsWithBulletProofAndTheFlatLayout) {
    EXPECT_EQ(ExpBpftpLogic::caption, "Export Download List");
    EXPECT_TRUE(dialog.bpftprb.checked);
    EXPECT_FALSE(dialog.leapftprb.checked);
    EXPECT_TRUE(dialog.RadioButton2.checked);
    EXPECT_FALSE(dialog.dirrd.checked);
    EXPECT_EQ(dialog.romsdir, "/");
    EXPECT_EQ(dialog.localdir, "c:\\");
    EXPECT_EQ(dialog.ext, "zip");
    EXPECT_FALSE(dialog.spacech.enabled);
    EXPECT_TRUE(dialog.bpftppn.visible);
    EXPECT_FALSE(dialog.leapftppn.visible);
    EXPECT_FALSE(dialog.localdirpn.visible);
    EXPECT_EQ(dialog.SaveDialog1.title, "Please choose where to save the download list");
    EXPECT_EQ(dialog.SaveDialog1.filter, "Text file|*.txt");
    EXPECT_EQ(dialog.SaveDialog1.defaultExt, "txt");
}

TEST_F(ExpBpftp, ClientButtonsSwitchPanelsAndTheSaveDialog) {
    dialog.checkLeapftprb();
    EXPECT_FALSE(dialog.bpftprb.checked);
    EXPECT_TRUE(dialog.leapftppn.visible);
    EXPECT_TRUE(dialog.localdirpn.visible);
    EXPECT_FALSE(dialog.bpftppn.visible);
    EXPECT_EQ(dialog.SaveDialog1.filter, "LeapFtp Queue File|*.lqf");
    EXPECT_EQ(dialog.SaveDialog1.defaultExt, "lqf");
    // Switching back must undo each change of the first switch: the radio buttons, the three
    // panels, and both the filter and the extension of the save dialog.
    dialog.checkBpftprb();
    EXPECT_FALSE(dialog.leapftprb.checked);
    EXPECT_FALSE(dialog.leapftppn.visible);
    EXPECT_FALSE(dialog.localdirpn.visible);
    EXPECT_TRUE(dialog.bpftppn.visible);
    EXPECT_EQ(dialog.SaveDialog1.filter, "Text file|*.txt");
    EXPECT_EQ(dialog.SaveDialog1.defaultExt, "txt");

    dialog.setCheckBox1(true);
    EXPECT_TRUE(dialog.spacech.enabled);
    dialog.setCheckBox1(false);
    EXPECT_FALSE(dialog.spacech.enabled);
    dialog.checkDirrd();
    EXPECT_FALSE(dialog.RadioButton2.checked);
    dialog.checkRadioButton2();
    EXPECT_FALSE(dialog.dirrd.checked);
}

TEST_F(ExpBpftp, MenuItemExportsTheCurrentMissList) {
    openFromMenu();
    EXPECT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.source().names, (Lines{"Blocky Quest (E) [!]", "Alpha Maze (U)"}));
    EXPECT_EQ(dialog.source().shortname, "Nes");
    EXPECT_TRUE(dialog.source().misslist);
    struct Case {
        bool leap;
        const char* proposed;
    };
    for (const Case c : {Case{false, "NESmissingsroms.txt"}, Case{true, "NESmissingsroms.lqf"}}) {
        c.leap ? dialog.checkLeapftprb() : dialog.checkBpftprb();
        // The export is cancelled, yet its proposal can still be checked: the fake records the
        // request before it takes the answer.
        desktop.setNextSaveFile(std::nullopt);
        dialog.Button1Click();
        EXPECT_EQ(desktop.saveRequests.back().initialName, c.proposed);
        EXPECT_EQ(desktop.saveRequests.back().defaultExt, c.leap ? "lqf" : "txt");
    }
    dialog.checkBpftprb();
    // Same short name, but misslist is false: the proposed name then starts with "Compare" instead
    // of "NES".
    dialog.open(ExportSource{{"Blocky Quest (E) [!]"}, "Nes", false});
    EXPECT_EQ(dialog.proposedName(), "Comparemissingsroms.txt");
    dialog.Button2Click();
    EXPECT_FALSE(dialog.shown);
}

TEST_F(ExpBpftp, ExportWritesOneLinePerName) {
    openFromMenu();
    // Copied after the dialog has opened, so the exports with directories pass only if the file is
    // looked up later than that.
    fs::copy_file(dataFile("windows/Daviinfo.cfg"), state.progdir / "Daviinfo.cfg");
    struct Case {
        bool leap, dirs, usesep;
        // Replaces the spaces of the name when usesep is set: with "_", "Alpha Maze (U)" becomes
        // "Alpha_Maze_(U)". An empty text leaves the spaces in place rather than removing them.
        const char* sep;
        const char* bytes;
    };
    // A LeapFtp line has four fields divided by byte 1: "1", the remote path, "0" and the local
    // path. Category folders go into the remote path only. The literals are split before the 0
    // because "\x010" would be read as one longer hex escape.
    const Case cases[] = {
        {false, false, false, "_", "/roms/Blocky Quest (E) [!].7z\r\n/roms/Alpha Maze (U).7z\r\n"},
        {false, false, true, "_", "/roms/Blocky_Quest_(E)_[!].7z\r\n/roms/Alpha_Maze_(U).7z\r\n"},
        {false, false, true, "", "/roms/Blocky Quest (E) [!].7z\r\n/roms/Alpha Maze (U).7z\r\n"},
        {false, true, false, "", "/roms/Adventure/Maze/Blocky Quest (E) [!].7z\r\n/roms/Puzzle/Alpha Maze (U).7z\r\n"},
        {true, true, false, "",
         "1\x01/roms/Adventure/Maze/Blocky Quest (E) [!].7z\x01" "0\x01" "d:\\Blocky Quest (E) [!].7z\r\n"
         "1\x01/roms/Puzzle/Alpha Maze (U).7z\x01" "0\x01" "d:\\Alpha Maze (U).7z\r\n"},
    };
    dialog.romsdir = "/roms/";
    dialog.localdir = "d:\\";
    dialog.ext = "7z";
    for (const Case& c : cases) {
        // The same dialog serves all cases, so each one sets both radio pairs and the check box,
        // or the choice of the case before would carry over.
        c.leap ? dialog.checkLeapftprb() : dialog.checkBpftprb();
        c.dirs ? dialog.checkDirrd() : dialog.checkRadioButton2();
        dialog.setCheckBox1(c.usesep);
        dialog.spacechText = c.sep;
        // Each case writes to the same file, so the exact comparison also shows that an export
        // replaces the old contents and does not append.
        exportTo(out);
        EXPECT_EQ(readBytes(out), c.bytes);
        EXPECT_EQ(dialog.ProgressBar1.position, dialog.ProgressBar1.maximum);
        EXPECT_EQ(dialog.ProgressBar1.maximum, 2u);
    }
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(desktop.errors.empty());
    EXPECT_EQ(desktop.saveRequests.back().initialDir, root.path());  // the dialog remembers where it saved
}

TEST_F(ExpBpftp, CancelWritesNothing) {
    openFromMenu();
    desktop.setNextSaveFile(std::nullopt);
    dialog.Button1Click();
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(ExpBpftp, MissingCategoryFileCreatesAnEmptyOutputButKeepsAnExistingOne) {
    openFromMenu();
    // Only this layout needs the category file, which the fixture does not put in progdir.
    dialog.checkDirrd();
    exportTo(out);
    EXPECT_EQ(desktop.messages, Lines{"Please put the latest Daviinfo.cfg in the shelfwarden directory"});
    EXPECT_TRUE(fs::is_regular_file(out));
    EXPECT_EQ(readBytes(out), "");
    // An existing file, the Miss list itself included, is left as it was.
    const std::string list = readBytes(state.missfile);
    writeBytes(out, "old list\r\n");
    for (const fs::path& existing : {out, state.missfile}) exportTo(existing);
    // One message from the first export and one for each of the two existing files.
    EXPECT_EQ(desktop.messages.size(), 3u);
    EXPECT_EQ(readBytes(out), "old list\r\n");
    EXPECT_EQ(readBytes(state.missfile), list);
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(ExpBpftp, SeparatorMayBeAnyUtf8Character) {
    openFromMenu();
    dialog.setCheckBox1(true);
    // One character but two bytes in UTF-8, so a check that counted bytes would refuse it.
    dialog.spacechText = "\u00e9";
    exportTo(out);
    EXPECT_TRUE(desktop.errors.empty());
    EXPECT_EQ(readBytes(out), "/Blocky\u00e9Quest\u00e9(E)\u00e9[!].zip\r\n/Alpha\u00e9Maze\u00e9(U).zip\r\n");
}

TEST_F(ExpBpftp, BadInputIsNamedAndNothingIsWritten) {
    openFromMenu();
    dialog.setCheckBox1(true);
    dialog.spacechText = "*";
    exportTo(out);
    // Stops the test here if no error came, since the next lines index into the list.
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find("'*'"), std::string::npos) << desktop.errors[0];
    EXPECT_NE(desktop.errors[0].find(out.string()), std::string::npos) << desktop.errors[0];
    EXPECT_FALSE(fs::exists(out));

    // The text is still "*", but with the box off it no longer matters, so the next error can only
    // concern the path.
    dialog.setCheckBox1(false);
    exportTo(root / "no-such-dir" / "out.txt");
    ASSERT_EQ(desktop.errors.size(), 2u);
    EXPECT_NE(desktop.errors[1].find("out.txt"), std::string::npos) << desktop.errors[1];
    // The export does not create missing parent directories.
    EXPECT_FALSE(fs::exists(root / "no-such-dir"));

    // The list is read when the dialog opens: what it shows is what it writes, even once the file is gone.
    fs::remove(state.missfile);
    exportTo(out);
    EXPECT_EQ(desktop.errors.size(), 2u);
    EXPECT_EQ(readBytes(out), "/Blocky Quest (E) [!].zip\r\n/Alpha Maze (U).zip\r\n");
}

TEST_F(ExpBpftp, BothListsLeaveOutNamesThatAreNotPlainFileNamesAndSaySo) {
    // Replaces the fixture's list before the dialog opens: one name with a tab, one with a path in
    // it and one plain.
    writeBytes(state.missfile, " You are missing 3 of 120 known NES/Famicom\r\n\r\nTab\there\r\n..\\..\\evil\r\nFine (U)\r\n");
    openFromMenu();
    dialog.checkLeapftprb();
    exportTo(out);
    EXPECT_EQ(readBytes(out), "1\x01/Fine (U).zip\x01" "0\x01" "c:\\Fine (U).zip\r\n");
    dialog.checkBpftprb();
    exportTo(out);
    EXPECT_EQ(readBytes(out), "/Fine (U).zip\r\n");
    // One message per export, although the remaining name was written both times.
    ASSERT_EQ(desktop.messages.size(), 2u);
    for (const std::string& message : desktop.messages) {
        // Each name left out stands on its own line, with the tab shown as "?".
        EXPECT_NE(message.find("\nTab?here"), std::string::npos);
        EXPECT_NE(message.find("\n..\\..\\evil"), std::string::npos);
    }
}

TEST_F(ExpBpftp, UnreadableMissListOpensNoDialog) {
    fs::remove(state.missfile);
    bool opened = false;
    // Set here instead of through openFromMenu, whose hook would not tell whether the dialog was
    // asked to open.
    dialog.showModal = [&] { opened = true; };
    dialog.BPFTPDownloadFile1Click();
    EXPECT_FALSE(opened);
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find("NESMiss.txt"), std::string::npos);
}
