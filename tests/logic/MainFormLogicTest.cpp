// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/MainFormLogic.h"

#include "core/ToolCommand.h"
#include "core/ToolRequest.h"

#include "MainFormFixture.h"

#include "core/SettingsFile.h"

#include <gtest/gtest.h>

using namespace sw;
using sw::test::FakeDesktop;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;
namespace fs = std::filesystem;

namespace {

// Positions in the system selector, not indices into state.systems. The two differ: position 10
// selects record 9, and position 7 selects record 18. The catalogue is indexed by position.
constexpr int kNes = 10, kSnes = 11, kIntv = 7, kPce = 18, k7800 = 3, kLynx = 5;

// Adds shortcuts to the shared fixture. The tool and choose declared here hide the base versions
// of the same names, which is why the calls below spell out MainFormFixture.
struct MainForm : test::MainFormFixture {
    // Finds the selector position whose catalogue entry has this file name and lets the base
    // fixture create the file for it. An unknown name gives an empty path and creates nothing.
    fs::path tool(std::string_view exe) {
        for (int p = 0; p < kSystemCount; ++p)
            if (catalogue()[static_cast<std::size_t>(p)].exe == exe) return MainFormFixture::tool(p);
        return {};
    }

    /** Starts the program and picks a system, answering the tool prompt when one comes. */
    void startWith(int position) {
        // FormCreate has to come first: it sets up the program directory and settings.ini, into
        // which the located tool is then written.
        form.FormCreate(prog);
        choose(position);
    }
    // Writes the tool file anew, starting with "MZ", even if the system was chosen before. If the
    // form does not ask for the tool, the base version discards the queued answer, so it cannot be
    // taken by a later file prompt.
    void choose(int position) { MainFormFixture::choose(position, MainFormFixture::tool(position)); }
    std::string params() const { return form.composeparams(); }
};

}  // namespace

// --- Start-up and close ---------------------------------------------------------------------

TEST_F(MainForm, FirstStartWritesBothFilesAndBinSilently) {
    form.FormCreate(prog);
    EXPECT_TRUE(fs::is_directory(prog / "bin"));
    // The exact sizes pin the layout of both files. A change to a stored record shows up here
    // first.
    EXPECT_EQ(fs::file_size(prog / "sw.dat"), 263u);
    EXPECT_EQ(fs::file_size(prog / "settings.ini"), 10360u);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(desktop.errors.empty());
    EXPECT_EQ(form.ComboBox1, -1);
    // One enabled control among the four is enough to fail this check.
    EXPECT_FALSE(form.Button3.enabled || form.Button1.enabled || form.deletemenu.enabled || form.changepath.enabled);
    EXPECT_FALSE(form.rename.enabled);
    EXPECT_TRUE(form.rename.checked);
    // The saved window state names the directory the program started in.
    EXPECT_EQ(state.windowstate.lastdirText(), prog.string());
    EXPECT_EQ(state.windowstate.drive, '/');
}

TEST_F(MainForm, ForeignSettingsAreReplacedAfterTheMessage) {
    // The file starts with a version line but is not in the current format. The user is told once,
    // and a full-size settings file takes its place.
    writeBytes(prog / "settings.ini", "V1.3\nolder");
    form.FormCreate(prog);
    EXPECT_EQ(desktop.messages, std::vector<std::string>{std::string(kUpgradeMessage)});
    EXPECT_EQ(fs::file_size(prog / "settings.ini"), 10360u);
}

TEST_F(MainForm, SavedWindowStateIsRestored) {
    // The program directory must be known before saving, as the state file is written there.
    state.setProgdir(prog);
    state.windowstate.showconsole = 1;
    state.windowstate.autodeletedupes = 1;
    state.windowstate.setLastdir(roms.string());
    ASSERT_TRUE(savewindowstate(state).ok());
    // A new curator holds nothing from the first one, so the values checked below must have been
    // read from disk.
    curator fresh;
    MainFormLogic again(fresh, desktop);
    again.FormCreate(prog);
    EXPECT_TRUE(again.ShowDosWindows1.checked);
    EXPECT_TRUE(again.deletedupe.checked);
    EXPECT_EQ(again.dirtoscan, roms);
    EXPECT_EQ(fresh.workdir, roms);
    EXPECT_FALSE(fresh.current);  // no system yet: the directory is nobody's romdir

    // A last directory that is gone is not restored; the other values are.
    fs::remove(roms);
    // The same saved state is loaded a third time, now with its directory removed. The list falls
    // back to the program directory, while the console option is still restored.
    curator third;
    MainFormLogic once_more(third, desktop);
    once_more.FormCreate(prog);
    EXPECT_EQ(once_more.dirtoscan, prog);
    EXPECT_TRUE(once_more.ShowDosWindows1.checked);
}

TEST_F(MainForm, CloseSavesBothFilesAndRemovesTheKnownRomList) {
    startWith(kNes);
    form.setDirectory(roms);
    form.ShowDosWindows1Click();
    // Closing deletes the file that state.tempfile names, so the test has to supply both the path
    // and a real file.
    state.tempfile = state.bindir / "temp.txt";
    writeBytes(state.tempfile, "list");
    form.FormClose();
    EXPECT_FALSE(fs::exists(state.tempfile));
    // Reading back through another curator shows what reached the disk rather than what the form
    // holds in memory.
    curator saved;
    saved.setProgdir(prog);
    ASSERT_TRUE(*loadwindowstate(saved));
    EXPECT_EQ(saved.windowstate.showconsole, 1);
    EXPECT_EQ(saved.windowstate.lastdirText(), roms.string());
    auto image = readsettings(saved.settingsfile, saved.systems);
    EXPECT_EQ(image->systems[9].romdirText(), roms.string());
}

// --- System selection -----------------------------------------------------------------------

TEST_F(MainForm, ChoosingTheNesLocatesItsToolAndCaptionsTheWindow) {
    form.FormCreate(prog);
    const fs::path exe = tool("DaviNES.exe");
    // The answer must be queued before the selection changes, because the prompt appears inside
    // ComboBox1Change.
    desktop.setNextOpenFile(exe);
    form.ComboBox1Change(kNes);

    ASSERT_EQ(desktop.openRequests.size(), 1u);
    EXPECT_EQ(desktop.openRequests[0].title, "Please Find the Nintendo NES/Famicom Davi Proggy");
    EXPECT_EQ(desktop.openRequests[0].filter, "DaviNES.exe|DaviNES.exe");
    EXPECT_EQ(desktop.openRequests[0].initialName, "DaviNES.exe");
    EXPECT_EQ(state.current, 9);
    // settings.ini holds the tool at once.
    auto image = readsettings(prog / "settings.ini", curator().systems);
    EXPECT_EQ(image->systems[9].toolpathText(), exe.string());

    EXPECT_EQ(form.rename.hint, "Renames known roms into 'NESRen' folder");
    EXPECT_EQ(form.movebad.hint, "Move known hacked roms into 'NESChk' folder without renaming");
    EXPECT_EQ(form.changes.hint, "Log ALL filename changes to 'NESLog.txt'");
    // deleteClick takes the position in this menu counted from 1: 1 is the Have report, 2 the Miss
    // report and 8 the last entry, which covers all of them. Reordering the items changes what
    // those numbers delete.
    std::vector<std::string> deletes;
    for (const auto& item : form.deleteitems) deletes.push_back(item.caption);
    EXPECT_EQ(deletes, (std::vector<std::string>{"NES&Have.txt", "NES&Miss.txt", "NES&Log.txt", "NES&Dupes.txt",
                                                 "Davi_&ZIP.txt", "NESMiss-&groupinfo.txt", "NES&Scan.txt",
                                                 "*.txt (&All of the above)"}));
    EXPECT_EQ(form.changepath.caption, "&Change Path to DaviNES.exe ");
    EXPECT_EQ(form.panes.misstxt.caption, "NESMiss.txt");
    EXPECT_EQ(form.panes.grouptxt.caption, "NESMiss-groupinfo.txt");
    EXPECT_TRUE(form.Button1.enabled && form.Button3.enabled && form.deletemenu.enabled && form.changepath.enabled);
    EXPECT_TRUE(form.rename.enabled && form.rename.checked && form.dirs.enabled && form.spacepanel.visible);
    EXPECT_FALSE(form.renamebad.enabled);

    // Located once: choosing it again asks nothing.
    form.ComboBox1Change(kNes);
    EXPECT_EQ(desktop.openRequests.size(), 1u);
}

TEST_F(MainForm, CancelledPromptLeavesTheToolNotLocated) {
    // Starting with a located system enables controls first, so the cancelled prompt has something
    // to disable.
    startWith(kSnes);
    form.panes.RichEdit3.lines = {"a"};
    form.ComboBox1Change(kNes);  // no answer queued: the prompt is cancelled
    // The selector and the state part ways here: nothing is selected any more, but state.current
    // still names record 9 until the next directory change clears it.
    EXPECT_EQ(form.ComboBox1, -1);
    EXPECT_EQ(state.current, 9);
    for (const Control* c : {&form.rename, &form.renamebad, &form.list, &form.move, &form.movebad, &form.scan,
                             &form.scannew, &form.changes, &form.changesnew, &form.recursive, &form.dirs, &form.deep,
                             &form.reverse, &form.Button1, &form.Button3, &form.deletemenu, &form.changepath,
                             &form.panes.havetxt, &form.panes.misstxt, &form.panes.dupestxt})
        EXPECT_FALSE(c->enabled) << c->caption;
    EXPECT_FALSE(form.spacepanel.visible);
    EXPECT_TRUE(form.panes.RichEdit3.lines.empty());
    EXPECT_EQ(state.systems[9].toolpathText(), "unset");

    form.setDirectory(roms);  // the next directory change finds no selection
    // Clearing current before the directory is stored keeps roms from being remembered for a
    // system the user did not get.
    EXPECT_FALSE(state.current);
    EXPECT_EQ(state.systems[9].romdirText(), "unset");
}

TEST_F(MainForm, IntellivisionIsRecordEighteen) {
    startWith(kIntv);
    EXPECT_EQ(state.current, 18);
    EXPECT_EQ(desktop.openRequests.back().filter, "DaviINTV.exe|DaviINTV.exe");
    EXPECT_EQ(form.rename.hint, "Renames known roms into 'INTVRen' folder");
    // After the Intellivision's position, the positions tested here are one above their record: 8
    // gives 7, and 10 gives 9.
    choose(8);
    EXPECT_EQ(state.current, 7);
    EXPECT_EQ(form.rename.hint, "Renames known roms into 'N64Ren' folder");
}

TEST_F(MainForm, SnesOnlyOperationsFallBackToRename) {
    startWith(kSnes);
    // Renamebad is offered for the SNES tool but not for the NES one, so the next change of system
    // takes the selected operation away.
    form.checkOperation(Operation::renamebad);
    EXPECT_TRUE(form.renamebad.enabled && form.renamebad.checked);
    EXPECT_FALSE(form.dirs.enabled);
    choose(kNes);
    EXPECT_TRUE(form.rename.checked);
    EXPECT_FALSE(form.renamebad.checked || form.renamebad.enabled);
    EXPECT_TRUE(form.dirs.enabled);  // Rename's handler ran
    choose(kSnes);
    // The fallback is lasting: returning to the SNES does not bring the earlier operation back.
    EXPECT_TRUE(form.rename.checked);
    EXPECT_FALSE(form.renamebad.checked);
}

TEST_F(MainForm, DirsAndDeepRulesPerTool) {
    startWith(kPce);
    EXPECT_TRUE(form.rename.checked);
    EXPECT_FALSE(form.dirs.enabled);
    form.checkOperation(Operation::scan);
    EXPECT_TRUE(form.deep.enabled);

    // The operation survives the change of system, but the options that go with it are worked out
    // again for the new tool. Scan allows Deep on the tool before and not on this one.
    choose(k7800);
    EXPECT_FALSE(form.deep.enabled);  // Scan still selected
    form.checkOperation(Operation::rename);
    EXPECT_TRUE(form.dirs.enabled);

    // A checked but disabled option stays checked and is left out of the string.
    choose(kLynx);
    form.checkOperation(Operation::scan);
    // Sets the field directly, since a user could not tick the disabled box. composeparams has to
    // look at enabled as well as checked, otherwise "deep" would appear in the string.
    form.deep.checked = true;
    EXPECT_FALSE(form.deep.enabled);
    EXPECT_EQ(params(), "scan");
}

TEST_F(MainForm, RemembersTheRomDirectoryPerSystem) {
    startWith(kNes);
    EXPECT_EQ(form.dirtoscan, prog);  // an unset romdir does not move the list,
    EXPECT_EQ(state.systems[9].romdirText(), "unset");  // and nothing is stored until the next change
    const fs::path nes = roms / "nes";
    fs::create_directories(nes);
    form.setDirectory(nes);
    EXPECT_EQ(state.systems[9].romdirText(), nes.string());
    choose(kSnes);
    // Gives the SNES a different directory, so that coming back to the NES can be seen to restore
    // its own instead of keeping the latest one.
    form.setDirectory(roms);
    choose(kNes);
    EXPECT_EQ(form.dirtoscan, nes);
    EXPECT_EQ(state.workdir, nes);
    // The report paths must move together with the restored directory.
    EXPECT_EQ(state.missfile, nes / "NESMiss.txt");
}

TEST_F(MainForm, TooLongPathsAreRefusedNotCut) {
    form.FormCreate(prog);
    std::string deep = root.path().string();
    while (deep.size() < 300) deep += "/abcdefghijklmnopqrstuvwxyz";
    // The loop adds 27 characters at a time until the path has at least 300. Each added name is 26
    // long, so the file system accepts the directories even though the path does not fit into a
    // settings record.
    fs::create_directories(deep);
    const fs::path longTool = fs::path(deep) / "DaviNES.exe";
    writeBytes(longTool, "MZ");
    desktop.setNextOpenFile(longTool);
    form.ComboBox1Change(kNes);
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find("too long"), std::string::npos);
    // The message carries the whole path, not a shortened one.
    EXPECT_NE(desktop.errors[0].find(longTool.string()), std::string::npos);
    EXPECT_EQ(state.systems[9].toolpathText(), "unset");
    EXPECT_EQ(form.ComboBox1, -1);  // not located

    // Locates the tool with a normal path, so that the next error can come from the long directory
    // alone.
    choose(kNes);
    desktop.errors.clear();
    form.setDirectory(deep);
    EXPECT_EQ(state.workdir, fs::path(deep));  // the directory is worked on,
    EXPECT_EQ(desktop.errors.size(), 1u);       // but not remembered
    EXPECT_NE(state.systems[9].romdirText(), deep);
}

// --- Working directory ----------------------------------------------------------------------

TEST_F(MainForm, ReadOnlyMediumSendsReportsHomeAndAllowsOnlyListAndScans) {
    startWith(kNes);
    const fs::path cd = root / "cdrom";
    fs::create_directories(cd);
    // The fake desktop declares the directory read-only. Its real permissions stay as they are,
    // which lets the test write a report there further down.
    desktop.readOnlyDirs.insert(cd);
    form.setDirectory(cd);
    // Rename was selected until now and cannot work on this medium, so the selection moves to
    // List.
    EXPECT_TRUE(form.list.checked);
    EXPECT_TRUE(form.recursive.enabled);  // List's handler ran
    for (const Control* c : {&form.rename, &form.renamebad, &form.move, &form.movebad}) {
        EXPECT_FALSE(c->enabled);
        EXPECT_FALSE(c->checked);
    }
    EXPECT_FALSE(form.changes.enabled || form.changesnew.enabled || form.spacepanel.visible);
    // Reports cannot be written beside the ROMs, so outdir leaves workdir and the report paths
    // follow it.
    EXPECT_EQ(state.outdir, desktop.home);
    EXPECT_EQ(state.missfile, desktop.home / "NESMiss.txt");

    // Deletes act on the reports in the home directory.
    writeBytes(desktop.home / "NESHave.txt", "x");
    // A decoy with the same name in the ROM directory shows which of the two directories the
    // delete uses.
    writeBytes(cd / "NESHave.txt", "x");
    form.deleteClick(1);
    EXPECT_FALSE(fs::exists(desktop.home / "NESHave.txt"));
    EXPECT_TRUE(fs::exists(cd / "NESHave.txt"));

    // Back on a writable directory the operations return as the tool allows them, so renamebad
    // stays disabled for the NES. The selection is not switched back from List to Rename.
    form.setDirectory(roms);
    EXPECT_TRUE(form.rename.enabled && form.move.enabled);
    EXPECT_FALSE(form.renamebad.enabled);
    EXPECT_TRUE(form.list.checked);
    EXPECT_EQ(state.outdir, state.workdir);
}

TEST_F(MainForm, ViewsFollowTheReportsThatExist) {
    startWith(kNes);
    writeBytes(roms / "nesmiss.TXT", " You are missing 1 of 2 known NES/Famicom\r\n\r\nA\r\n");  // any case
    writeBytes(roms / "NESScan.txt", "scan");
    form.setDirectory(roms);
    // No Have report exists at this point. The Miss report alone enables both views and the
    // export.
    EXPECT_TRUE(form.panes.havetxt.enabled && form.panes.misstxt.enabled && form.BPFTPDownloadFile1.enabled);
    EXPECT_TRUE(form.panes.scantxt.enabled);
    EXPECT_FALSE(form.panes.logtxt.enabled || form.panes.grouptxt.enabled || form.panes.dupestxt.enabled);

    // Deleting the Miss report disables both views and the export even with a Have report.
    writeBytes(roms / "NESHave.txt", "have");
    form.deleteClick(2);
    EXPECT_FALSE(fs::exists(roms / "nesmiss.TXT"));
    EXPECT_FALSE(form.panes.havetxt.enabled || form.panes.misstxt.enabled || form.BPFTPDownloadFile1.enabled);
    EXPECT_TRUE(fs::exists(roms / "NESHave.txt"));

    // The last menu entry removes the Have and Scan reports in one go, and the Scan view is
    // disabled with them.
    form.deleteClick(8);
    EXPECT_FALSE(fs::exists(roms / "NESHave.txt") || fs::exists(roms / "NESScan.txt"));
    EXPECT_FALSE(form.panes.scantxt.enabled);
    form.deleteClick(8);  // nothing left: nothing happens, nothing is reported
    EXPECT_TRUE(desktop.errors.empty() && desktop.messages.empty());
}

TEST_F(MainForm, WithoutASystemTheReportPathsStay) {
    startWith(kNes);
    writeBytes(roms / "NESMiss.txt", " You are missing 1 of 2 known NES/Famicom\r\n");
    form.setDirectory(roms);
    // Checks a view so that there is something for the directory change to uncheck.
    form.panes.checkView(ViewButton::misstxt);
    const fs::path miss = state.missfile;
    desktop.setNextOpenFile(std::nullopt);
    form.ComboBox1Change(kSnes);  // cancelled: no selection now
    // Set by hand after the cancelled prompt disabled it. It must still be enabled after the
    // directory change, which shows that the views are not worked out again without a system.
    form.panes.misstxt.enabled = true;
    form.setDirectory(prog);
    EXPECT_EQ(state.workdir, prog);
    EXPECT_EQ(state.outdir, prog);
    // The two directories move on, but the report path keeps pointing at the folder of the last
    // system. Its file name depends on a system, and none is selected.
    EXPECT_EQ(state.missfile, miss);
    EXPECT_TRUE(form.panes.misstxt.enabled);
    EXPECT_FALSE(form.panes.misstxt.checked);
}

TEST_F(MainForm, UnreadableVolumeKeepsTheDirectory) {
    startWith(kNes);
    form.setDirectory(roms);
    // This folder is neither created nor listed among the volumes. The form asks for a disk, puts
    // the selector back to the volume in use and leaves both directories alone.
    form.DriveComboBox1Change(root / "no-medium");
    EXPECT_EQ(desktop.messages, std::vector<std::string>{"Please Insert a Disk in the Drive and Retry After"});
    EXPECT_EQ(form.DriveComboBox1, fs::path("/"));
    EXPECT_EQ(form.dirtoscan, roms);
    EXPECT_EQ(state.workdir, roms);

    // The folder has to be a listed volume and also exist before the form will move to it.
    desktop.volumes.push_back(root / "usb");
    fs::create_directories(root / "usb");
    form.DriveComboBox1Change(root / "usb");
    EXPECT_EQ(form.dirtoscan, root / "usb");
}

// --- Operations, options and the parameter string -------------------------------------------

TEST_F(MainForm, ParameterStrings) {
    startWith(kNes);
    form.spacecharKeyPress("_");
    form.setChanges(true);
    form.reverse.checked = true;
    form.dirs.checked = true;
    // The order is fixed: operation, separator, log option, dirs. Reverse has no word of its own
    // and adds "-" to the log option it belongs to.
    EXPECT_EQ(params(), "rename SEP_ changes- dirs");

    form.setChangesnew(true);  // unchecks Changes; Reverse stays enabled
    EXPECT_FALSE(form.changes.checked);
    EXPECT_TRUE(form.reverse.enabled);
    EXPECT_EQ(params(), "rename SEP_ changesnew- dirs");
    form.setChangesnew(false);  // the only checked one: Reverse is disabled and left out
    EXPECT_FALSE(form.reverse.enabled);
    EXPECT_EQ(params(), "rename SEP_ dirs");

    form.checkOperation(Operation::list);
    form.recursive.checked = true;
    // Recursive is written as a "d" attached to the operation, so list becomes "listd". The
    // separator and dirs, still set from before, are left out because List does not take them.
    EXPECT_EQ(params(), "listd");
    form.checkOperation(Operation::move);
    EXPECT_EQ(params(), "move");
    form.checkOperation(Operation::scannew);
    form.deep.checked = true;
    // Both options show here: the attached "d" for recursive and a separate word for deep.
    EXPECT_EQ(params(), "scannewd deep");

    // The separator stays in its field but the SNES tool takes none.
    choose(kSnes);
    form.checkOperation(Operation::rename);
    // Recursive and dirs stay set across operations and systems, so they are cleared before the
    // next strings are checked.
    form.recursive.checked = false;
    form.dirs.checked = false;
    EXPECT_EQ(form.spacechar, "_");
    EXPECT_FALSE(form.spacepanel.visible);
    EXPECT_EQ(params(), "rename");
    form.checkOperation(Operation::renamebad);
    form.setChangesnew(true);
    form.reverse.checked = true;
    EXPECT_EQ(params(), "renamebad changesnew-");
}

TEST_F(MainForm, EveryReachableOptionStateReadsBackAsTheSameRequest) {
    form.FormCreate(prog);
    std::size_t checked = 0;
    for (int position = 0; position < kSystemCount; ++position) {
        choose(position);
        // Casting the counter relies on the operations having the values 0 to 6 without gaps. A
        // new operation needs a higher limit to be covered.
        for (int op = 0; op < 7; ++op) {
            const auto operation = static_cast<Operation>(op);
            // Packs the options into one number: 3 states of the log options times 16 combinations
            // of four flags make 48. For 29, 29 % 3 is 2, which checks Changes New, and 29 / 3 is
            // 9, which sets recursive (1) and deep (8).
            for (int bits = 0; bits < 48; ++bits) {
                // The blank matters because blanks also divide the words of the string, so
                // splitting has to keep it as a separator. The last value takes more than one
                // byte.
                for (const std::string sep : {"", "_", " ", "\u00e9"}) {
                    form.spacechar = sep;
                    // Changes and Changes New go through their handlers, as clicks do.
                    form.setChanges(bits % 3 == 1);
                    form.setChangesnew(bits % 3 == 2);
                    form.recursive.checked = (bits / 3) & 1;
                    form.reverse.checked = (bits / 3) & 2;
                    form.dirs.checked = (bits / 3) & 4;
                    form.deep.checked = (bits / 3) & 8;
                    // Selects another operation first, so that the next call is a real change
                    // whatever was checked before.
                    form.checkOperation(operation == Operation::list ? Operation::move : Operation::list);
                    form.checkOperation(operation);
                    // Skips operations the chosen tool does not offer, such as renamebad on the
                    // NES.
                    if (!form.operationControl(operation).enabled) continue;
                    const auto request = form.toolrequest();
                    ASSERT_TRUE(request.has_value());
                    const std::string composed = params();
                    const auto parsed = parseToolRequest(splitParams(composed));
                    ASSERT_TRUE(parsed.ok()) << composed << ": " << parsed.error().message;
                    // The round trip is checked both ways: the parsed string equals the form's
                    // request, and that request writes the same string again.
                    EXPECT_EQ(*parsed, *request) << composed;
                    EXPECT_EQ(parsed->params(), composed);
                    ++checked;
                }
            }
        }
    }
    // Guards against a loop that passes because each state was skipped.
    EXPECT_GT(checked, 0u);
}

TEST_F(MainForm, ScanChosenThenADirectoryChangeKeepsThePanelHidden) {
    startWith(kNes);
    form.checkOperation(Operation::scan);
    form.setDirectory(roms);
    // A directory change works out the controls again and must not show the separator panel, which
    // Scan does not use.
    EXPECT_FALSE(form.spacepanel.visible);
    EXPECT_TRUE(form.recursive.enabled);
}

TEST_F(MainForm, SeparatorKeyFilter) {
    // Each row feeds its keys one after another into an empty field and gives what is left. An
    // accepted character replaces the one before, so "_" then "." leaves ".", while "_" then "*"
    // leaves "_".
    const struct {
        std::vector<std::string> keys;
        std::string field;
    } cases[] = {
        {{"?"}, ""},
        {{"_", "."}, "."},
        {{"_", "*"}, "_"},
        {{"-", "\b"}, ""},
        {{"-", "\x01"}, "-"},  // other control keys are ignored
        {{"\xc3\xa9"}, "\xc3\xa9"},
        {{"a", "\\", "/", ":", "\"", "<", ">"}, "a"},
        {{"\u00b7"}, "\u00b7"},
        {{"\u4e2d\u6587"}, "\u4e2d"},  // one character of what an input method hands over
        {{"a", "\xe9"}, "a"},           // not UTF-8
        {{"a", "\u0085"}, "a"},         // a control character outside ASCII
    };
    for (const auto& c : cases) {
        // The form is shared by the rows, so the field is emptied before each one.
        form.spacechar.clear();
        for (const auto& k : c.keys) form.spacecharKeyPress(k);
        EXPECT_EQ(form.spacechar, c.field) << testing::PrintToString(c.keys);
    }
}

TEST_F(MainForm, WindowsToolTakesOnlyWindows1252Separators) {
    startWith(kNes);  // the fixture's tool file starts with "MZ"
    ASSERT_EQ(form.separatorCharset(), SeparatorCharset::windows1252);
    form.spacecharKeyPress("\u00e9");
    // This character does not exist in Windows-1252 and is refused, leaving é in the field. The
    // euro sign in the next step does exist there and replaces it.
    form.spacecharKeyPress("\u4e2d");
    EXPECT_EQ(form.spacechar, "\u00e9");
    form.spacecharKeyPress("\u20ac");
    EXPECT_EQ(form.spacechar, "\u20ac");

    // The content changes in place, without choosing the tool again. The charset follows at once,
    // so it is worked out from the file when asked and not stored at selection.
    writeBytes(state.currentRecord()->toolpathText(), "#!/bin/sh\n");
    ASSERT_EQ(form.separatorCharset(), SeparatorCharset::utf8);
    form.spacecharKeyPress("\u4e2d");
    EXPECT_EQ(params(), "rename SEP\u4e2d");

    // A character typed for a native tool is not handed to a Windows one.
    writeBytes(state.currentRecord()->toolpathText(), "MZ");
    const auto runs = desktop.toolRuns.size();
    form.Button3Click();
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find("Windows-1252"), std::string::npos) << desktop.errors[0];
    // An error by itself is not enough: the number of runs must stay the same, which shows that
    // the tool was not started.
    EXPECT_EQ(desktop.toolRuns.size(), runs);
}

// --- Small commands -------------------------------------------------------------------------

TEST_F(MainForm, SmallCommands) {
    startWith(kNes);
    form.setDirectory(roms);
    form.Panel1DblClick();
    EXPECT_EQ(desktop.messages.back(), "V1.5 Official Release");
    form.Button2Click();
    EXPECT_EQ(desktop.explored, std::vector<fs::path>{roms});
    // Opening the folder adds no message. The single one is still the version text from the double
    // click.
    EXPECT_EQ(desktop.messages.size(), 1u);
    desktop.desktopOpens = false;  // no file manager
    form.Button2Click();
    ASSERT_EQ(desktop.warnings.size(), 1u);
    EXPECT_EQ(desktop.warnings.back(), "Cannot open " + roms.string() + ": no file manager is set up to open folders.");

    form.ShowLegend1Click();
    EXPECT_TRUE(form.ShowLegend1.checked);
    // Closing the legend window itself must uncheck the menu entry, or the next click would hide a
    // window that is already gone.
    form.legendClosed();
    EXPECT_FALSE(form.ShowLegend1.checked);
    form.ShowLegend1Click();
    form.ShowLegend1Click();
    EXPECT_FALSE(form.ShowLegend1.checked);

    form.deletedupeClick();
    EXPECT_TRUE(form.deletedupe.checked);
    EXPECT_FALSE(form.deletedupe.visible);

    const fs::path other = tool("DaviNES.exe");
    desktop.setNextOpenFile(other);
    form.changepathClick();
    EXPECT_EQ(state.systems[9].toolpathText(), other.string());

    EXPECT_FALSE(form.closeRequested());
    // Quit does not close anything here. It raises a flag that closeRequested reports.
    form.Quit1Click();
    EXPECT_TRUE(form.closeRequested());
}
