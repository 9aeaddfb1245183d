// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/MissCompareLogic.h"

#include "logic/ExpBpftpLogic.h"
#include "logic/HeNeedCopyOptionLogic.h"

#include "FakeDesktop.h"
#include "TestSupport.h"

#include "core/MissCompare.h"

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

/** Keeps the work to run it when the test says, so the window's state meanwhile can be seen. */
struct DeferredRunner : WorkRunner {
    std::vector<LongWork> pending;
    // Takes over the work without running it, so the window stays in its busy state after the
    // click returns.
    void start(LongWork work) override { pending.push_back(std::move(work)); }
    // Runs the kept work in the order it was started, then forgets it so that a second call does
    // not repeat it. The work must not start more work on this runner while the loop walks through
    // pending.
    void runAll() {
        for (LongWork& work : pending) immediateRunner().start(std::move(work));
        pending.clear();
    }
};

// Sets up the comparison window with a category loader, which exporters in the tests share. The
// window is constructed with desktop and categories, and categories with state, so these must stay
// declared in this order.
struct MissCompare : testing::Test {
    TempDir root;
    FakeDesktop desktop;
    curator state;
    CategoryLoader categories{state};
    MissCompareLogic window{desktop, categories};

    MissCompare() {
        state.setProgdir(root / "prog");
        // Created here because tests place the known ROM list in this directory.
        fs::create_directories(state.bindir);
    }

    // Queues the answer to the file prompt and then clicks the open command for your side or his.
    // An empty path counts as a cancelled prompt.
    void open(bool yours, const fs::path& file) {
        desktop.setNextOpenFile(file);
        yours ? window.OpenYourMissingList1Click() : window.OpentheirMissingList1Click();
    }
    // Loads two lists of the same database version. No runner is set, so both are loaded by the
    // time the clicks return.
    void openBoth() {
        open(true, dataFile("windows/mine.txt"));
        open(false, dataFile("windows/his.txt"));
    }
    /** The four commands a comparison enables: save yours, export, save his, copy. */
    std::array<bool, 4> resultCommands() const {
        // The order matters to the tests: the first two depend on what you need, the last two on
        // what he needs.
        return {window.SaveTheromsyouneedfromthemtxt1.enabled, window.ExportaBulletProofFtpDownloadFile1.enabled,
                window.SaveTheromstheyneedfromyoutxt1.enabled, window.CopytheFilesHeneedtoafolder1.enabled};
    }
};

}  // namespace

TEST_F(MissCompare, StartsWithEmptySidesAndOnlyTheOpenCommands) {
    // -1 means that no list has been opened on that side. It differs from any count a header can
    // give.
    EXPECT_EQ(window.youknown, -1);
    EXPECT_EQ(window.heknown, -1);
    for (const Control* label : {&window.youmisslb, &window.hemisslb, &window.youneedlb, &window.heneedlb})
        EXPECT_EQ(label->caption, "0");
    EXPECT_FALSE(window.Button1.enabled);
    EXPECT_EQ(window.Button1.caption, "Co&mpare Miss Files");
    EXPECT_FALSE(window.ProgressBar1.visible);
    EXPECT_EQ(resultCommands(), (std::array<bool, 4>{false, false, false, false}));
    EXPECT_TRUE(window.OpenYourMissingList1.enabled);
    EXPECT_TRUE(window.OpentheirMissingList1.enabled);
    EXPECT_TRUE(window.Close1.enabled);
    EXPECT_FALSE(window.N1.enabled);
    EXPECT_EQ(window.N1.caption, "");
    EXPECT_TRUE(window.OriginalIdeaby1.enabled);
}

TEST_F(MissCompare, OpeningBothSidesWithOneVersionEnablesCompare) {
    open(true, dataFile("windows/mine.txt"));
    ASSERT_EQ(desktop.openRequests.size(), 1u);
    EXPECT_EQ(desktop.openRequests[0].title, "Open Missing File");
    EXPECT_EQ(desktop.openRequests[0].filter, "*Miss.txt|*.txt");
    EXPECT_EQ(desktop.openRequests[0].defaultExt, "txt");
    // The list is kept as read, in file order and with both spellings of Blocky Quest, so the
    // label says 5. Duplicates are merged later, by the comparison.
    EXPECT_EQ(window.youmiss, (Lines{"Zeta Run (U)", "Blocky Quest (E) [!]", "blocky quest (e) [!]", "Race Day (J)",
                                     "Kart Fever (E)"}));
    EXPECT_EQ(window.youmisslb.caption, "5");
    // Taken from the "of 120 known" part of the header. Two lists can be compared when this number
    // is the same on both sides.
    EXPECT_EQ(window.youknown, 120);
    EXPECT_FALSE(window.Button1.enabled);

    open(true, dataFile("windows/mine.txt"));  // yours again: his count is still -1
    EXPECT_FALSE(window.Button1.enabled);
    EXPECT_EQ(window.Button1.hint, "Open his Miss list too to compare the two.");
    // The dialog remembers the file opened last.
    EXPECT_EQ(desktop.openRequests[1].initialName, "mine.txt");
    EXPECT_EQ(desktop.openRequests[1].initialDir, dataFile("windows/mine.txt").parent_path());

    open(false, dataFile("windows/his.txt"));
    EXPECT_EQ(window.hemisslb.caption, "3");
    EXPECT_EQ(window.hemiss.size(), 3u);
    EXPECT_TRUE(window.Button1.enabled);
    EXPECT_EQ(window.Button1.hint, "");

    open(false, dataFile("windows/newer.txt"));  // another database version
    EXPECT_EQ(window.heknown, 121);
    // 121 against 120 disables the button, and its hint gives both numbers. No message box
    // appears, because nothing has been asked of the window yet.
    EXPECT_FALSE(window.Button1.enabled);
    EXPECT_NE(window.Button1.hint.find("yours knows 120 ROMs, his 121"), std::string::npos) << window.Button1.hint;
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(MissCompare, RefusedFilesLeaveTheSideAsItWas) {
    struct Case {
        fs::path file;
        bool fixedText;  // the fixed error text; otherwise an error naming the file
    };
    const TempDir tmp;
    // A text that is no Miss list gets the fixed message. The other two cases, including a file
    // that does not exist, get an error with the file's name.
    const Case cases[] = {{dataFile("windows/plainlist.txt"), true},
                          {dataFile("windows/nocount.txt"), false},
                          {tmp / "gone.txt", false}};
    // Loads a good list first, so that each refused file has something it could wrongly overwrite.
    open(true, dataFile("windows/mine.txt"));
    for (const Case& c : cases) {
        desktop.messages.clear();
        desktop.errors.clear();
        open(true, c.file);
        EXPECT_TRUE(desktop.messages.empty()) << c.file;
        if (c.fixedText) {
            EXPECT_EQ(desktop.errors, Lines{std::string(kNotMissList)}) << c.file;
        } else {
            ASSERT_EQ(desktop.errors.size(), 1u) << c.file;
            EXPECT_NE(desktop.errors[0].find(c.file.filename().string()), std::string::npos) << desktop.errors[0];
        }
        EXPECT_EQ(window.youmisslb.caption, "5");
        EXPECT_EQ(window.youknown, 120);
        EXPECT_EQ(window.youmiss.size(), 5u);
        // The bar must give way to the button again after a failed load too, otherwise the window
        // would be left without its compare button.
        EXPECT_FALSE(window.ProgressBar1.visible);
        EXPECT_TRUE(window.Button1.visible);
    }
    open(true, {});  // cancelled
    EXPECT_EQ(window.youmiss.size(), 5u);
}

TEST_F(MissCompare, ComparisonGivesBothSetsInCollationOrder) {
    openBoth();
    window.Button1Click();
    // Names count as equal whatever their case. Race Day matches his RACE DAY and Kart Fever is on
    // both lists, so these two drop out. The two spellings of Blocky Quest become one, which
    // leaves two sorted names. On his side Alpha Maze alone is not on yours.
    EXPECT_EQ(window.youneed, (Lines{"Blocky Quest (E) [!]", "Zeta Run (U)"}));
    EXPECT_EQ(window.heneed, (Lines{"Alpha Maze (U)"}));
    EXPECT_EQ(window.youneedlb.caption, "2");
    EXPECT_EQ(window.heneedlb.caption, "1");
    EXPECT_EQ(resultCommands(), (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(window.ProgressBar1.position, window.ProgressBar1.maximum);
    // Without this, a bar that was never set up would pass the check above with 0 equal to 0.
    EXPECT_GT(window.ProgressBar1.maximum, 0u);
}

TEST_F(MissCompare, OneSidedResultEnablesOnlyItsCommands) {
    // A list compared with itself leaves nothing on either side, so none of the four commands is
    // enabled.
    open(true, dataFile("windows/his.txt"));
    open(false, dataFile("windows/his.txt"));
    window.Button1Click();
    EXPECT_TRUE(window.youneed.empty());
    EXPECT_TRUE(window.heneed.empty());
    EXPECT_EQ(resultCommands(), (std::array<bool, 4>{false, false, false, false}));

    const TempDir tmp;
    // Missing nothing is a valid list, provided the header has the same known count as the other
    // side.
    writeBytes(tmp / "empty.txt", " You are missing 0 of 120 known NES/Famicom\r\n\r\n");
    open(true, tmp / "empty.txt");
    window.Button1Click();
    EXPECT_TRUE(window.youneed.empty());
    // With your side empty, his whole list is what he needs, in his own spelling.
    EXPECT_EQ(window.heneed, (Lines{"Alpha Maze (U)", "Kart Fever (E)", "RACE DAY (J)"}));
    EXPECT_EQ(window.youneedlb.caption, "0");
    EXPECT_EQ(resultCommands(), (std::array<bool, 4>{false, false, true, true}));
}

TEST_F(MissCompare, ProgressBarStandsInForTheButtonWhileWorkRuns) {
    DeferredRunner runner;
    // From here on each load or comparison waits for runAll, so the state between click and result
    // can be checked.
    window.setRunner(runner);
    desktop.setNextOpenFile(dataFile("windows/mine.txt"));
    window.OpenYourMissingList1Click();
    EXPECT_FALSE(window.Button1.visible);
    EXPECT_TRUE(window.ProgressBar1.visible);
    EXPECT_TRUE(window.youmiss.empty());
    runner.runAll();
    EXPECT_EQ(window.youmiss.size(), 5u);
    desktop.setNextOpenFile(dataFile("windows/his.txt"));
    window.OpentheirMissingList1Click();
    // His list has to be loaded before the comparison is started, since both are deferred.
    runner.runAll();

    window.Button1Click();
    EXPECT_FALSE(window.Button1.visible);
    EXPECT_TRUE(window.ProgressBar1.visible);
    // The range is set when the work starts, before any of it has run: 5 for the names in your
    // list, with the position still at 0.
    EXPECT_EQ(window.ProgressBar1.maximum, 5u);  // your missing count
    EXPECT_EQ(window.ProgressBar1.position, 0u);
    runner.runAll();
    EXPECT_TRUE(window.Button1.visible);
    EXPECT_FALSE(window.ProgressBar1.visible);
    EXPECT_EQ(window.youneed.size(), 2u);
}

TEST_F(MissCompare, DifferentVersionsEmptyTheResultsAndCancel) {
    openBoth();
    window.Button1Click();
    open(false, dataFile("windows/newer.txt"));
    EXPECT_EQ(window.youneed.size(), 2u);  // opening touches no result
    // Calls the handler although the button is disabled. The handler compares the versions itself,
    // tells the user, empties both results and starts no comparison.
    window.Button1Click();
    EXPECT_EQ(desktop.messages, Lines{std::string(kNotSameVersion)});
    EXPECT_TRUE(window.youneed.empty());
    EXPECT_TRUE(window.heneed.empty());
    EXPECT_TRUE(window.Button1.visible);
}

TEST_F(MissCompare, SavesWriteTheirPaneWithCrLf) {
    openBoth();
    window.Button1Click();
    struct Case {
        // A pointer to the save command, so that one loop can check both panes.
        void (MissCompareLogic::*command)();
        const char* proposed;
        const char* bytes;
    };
    const Case cases[] = {{&MissCompareLogic::SaveTheromsyouneedfromthemtxt1Click, "INeed.txt",
                           "Blocky Quest (E) [!]\r\nZeta Run (U)\r\n"},
                          {&MissCompareLogic::SaveTheromstheyneedfromyoutxt1Click, "HeNeed.txt", "Alpha Maze (U)\r\n"}};
    for (const Case& c : cases) {
        const fs::path out = root / c.proposed;
        // Cancels the prompt first: the command must not create the file. The same command is then
        // run again with a path.
        desktop.setNextSaveFile(std::nullopt);
        (window.*c.command)();
        EXPECT_FALSE(fs::exists(out));
        desktop.setNextSaveFile(out);
        (window.*c.command)();
        // Compares raw bytes, so the line ends count. The last line ends with CR LF as well.
        EXPECT_EQ(readBytes(out), c.bytes);
        const FileRequest& asked = desktop.saveRequests.back();
        EXPECT_EQ(asked.title, "Save File");
        EXPECT_EQ(asked.filter, "*.txt|*.txt");
        EXPECT_EQ(asked.initialName, c.proposed);
    }
    // The directory does not exist, so the save fails and the error names the file.
    desktop.setNextSaveFile(root / "missing-dir" / "x.txt");
    window.SaveTheromsyouneedfromthemtxt1Click();
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find("x.txt"), std::string::npos);
}

TEST_F(MissCompare, ExportHandsOverTheNamesAndSparesTheKnownRomList) {
    openBoth();
    window.Button1Click();
    state.tempfile = state.bindir / "temp.txt";
    // The known ROM list must come through the export unchanged, which is checked below by its
    // bytes.
    writeBytes(state.tempfile, "Known Rom (U)\r\n");

    ExpBpftpLogic exporter(state, desktop, categories);
    const fs::path out = root / "list.txt";
    Lines seen;
    ExportSource shown;
    // Takes the place of the modal dialog: notes the names it was given, queues the save path,
    // then presses its button. The path must be queued before the click that asks for it.
    exporter.showModal = [&] {
        seen = exporter.source().names;
        desktop.setNextSaveFile(out);
        exporter.Button1Click();
    };
    // Connects the two windows as the program would and keeps a copy of what was handed over.
    window.showExport = [&](const ExportSource& source) {
        shown = source;
        exporter.open(source);
    };
    window.ExportaBulletProofFtpDownloadFile1Click();
    EXPECT_EQ(seen, (Lines{"Blocky Quest (E) [!]", "Zeta Run (U)"}));
    EXPECT_EQ(shown.shortname, "Nes");
    EXPECT_FALSE(shown.misslist);
    // No list is written anywhere for the dialog to read back.
    EXPECT_EQ(std::distance(fs::directory_iterator(state.bindir), fs::directory_iterator()), 1);
    EXPECT_EQ(readBytes(state.tempfile), "Known Rom (U)\r\n");
    EXPECT_EQ(desktop.saveRequests.back().initialName, "Comparemissingsroms.txt");
    // Every line of the list, the first included.
    EXPECT_EQ(readBytes(out), "/Blocky Quest (E) [!].zip\r\n/Zeta Run (U).zip\r\n");
}

TEST_F(MissCompare, ExportOfAResultThatReadsLikeAMissListHeaderKeepsEveryName) {
    const std::string header = " You are missing 1 of 120 known Game Gear";
    // The first name in this list has the form of a header. Once it is a result it must be treated
    // as a name, not as the start of another list.
    const fs::path mine = root / "mine.txt", his = root / "his.txt";
    writeBytes(mine, " You are missing 3 of 120 known NES/Famicom\r\n\r\n" + header + "\r\nZeta Run (U)\r\n");
    writeBytes(his, " You are missing 0 of 120 known NES/Famicom\r\n\r\n");
    open(true, mine);
    open(false, his);
    window.Button1Click();
    ASSERT_EQ(window.youneed.size(), 2u);

    ExpBpftpLogic exporter(state, desktop, categories);
    const fs::path out = root / "list.txt";
    exporter.showModal = [&] {
        desktop.setNextSaveFile(out);
        exporter.Button1Click();
    };
    window.showExport = [&](const ExportSource& source) { exporter.open(source); };
    window.ExportaBulletProofFtpDownloadFile1Click();
    EXPECT_EQ(desktop.saveRequests.back().initialName, "Comparemissingsroms.txt");
    std::string expected;
    // Built from the result itself, so the test does not depend on where sorting puts the odd
    // name.
    for (const std::string& name : window.youneed) expected += "/" + name + ".zip\r\n";
    EXPECT_EQ(readBytes(out), expected);
    // Makes sure that the odd name, with its leading blank, really was among the expected lines.
    EXPECT_NE(expected.find(header), std::string::npos);
}

TEST_F(MissCompare, ExportOfTheComparisonUsesItsOwnSystemAfterAnotherExport) {
    // Category folders need this file in the program directory. Without it the export shows a
    // message, which the assertion further down would catch.
    fs::copy_file(dataFile("windows/Daviinfo.cfg"), state.progdir / "Daviinfo.cfg");
    openBoth();
    window.Button1Click();

    ExpBpftpLogic exporter(state, desktop, categories);
    // Turns on the layout with category folders, so the section that was used can be seen in the
    // written paths.
    exporter.checkDirrd();
    // The main window's export of another system's list comes in between.
    exporter.open(ExportSource{{"Kart Fever (E)"}, "SNES", false});
    const fs::path out = root / "list.txt";
    exporter.showModal = [&] {
        desktop.setNextSaveFile(out);
        exporter.Button1Click();
    };
    window.showExport = [&](const ExportSource& source) { exporter.open(source); };
    window.ExportaBulletProofFtpDownloadFile1Click();
    ASSERT_TRUE(desktop.messages.empty()) << desktop.messages[0];
    // The NES section files the quest under its category folder.
    EXPECT_NE(readBytes(out).find("Maze/Blocky Quest (E) [!].zip"), std::string::npos) << readBytes(out);
}

namespace {

// Adds the copy dialog, with both folders already picked, and a function that answers it by
// opening it and pressing Copy Files. A test changes options beforehand to vary the copy, as the
// settings survive the opening.
struct MissCompareCopy : MissCompare {
    HeNeedCopyOptionLogic options{desktop};
    fs::path from = root / "roms";
    fs::path to = root / "out";

    MissCompareCopy() {
        fs::create_directories(from);
        fs::create_directories(to);
        options.DirectoryListBox1Change(from);
        options.DirectoryListBox2Change(to);
        // Returns the dialog's optional choice, and an empty one means cancelled. Tests can
        // replace this function to answer differently.
        window.askCopyOptions = [this] {
            options.FormShow();
            options.Button1Click();
            return options.choice();
        };
    }
};

}  // namespace

TEST_F(MissCompareCopy, CopyReplacesHisPaneWithTheLogAndDisablesItself) {
    openBoth();
    window.Button1Click();
    writeBytes(from / "Alpha Maze (U).zip", "rom");
    window.CopytheFilesHeneedtoafolder1Click();
    EXPECT_EQ(readBytes(to / "Alpha Maze (U).zip"), "rom");
    // The pane now holds the outcome of the copy instead of names. Copying from it again would
    // take log lines for ROMs, so the command is disabled.
    EXPECT_EQ(window.heneed, Lines{"No error"});
    EXPECT_EQ(window.heneedlb.caption, "1");
    EXPECT_FALSE(window.CopytheFilesHeneedtoafolder1.enabled);
    EXPECT_TRUE(window.SaveTheromstheyneedfromyoutxt1.enabled);  // now saves the log

    window.Button1Click();  // a new comparison allows a new copy
    EXPECT_TRUE(window.CopytheFilesHeneedtoafolder1.enabled);
    // The file from the first copy is still in the destination, so the second log names it instead
    // of saying "No error".
    window.CopytheFilesHeneedtoafolder1Click();
    EXPECT_EQ(window.heneed, Lines{"Already exist in destination directory : " + (to / "Alpha Maze (U).zip").string()});
}

TEST_F(MissCompareCopy, CancelledDialogCopiesNothing) {
    openBoth();
    window.Button1Click();
    writeBytes(from / "Alpha Maze (U).zip", "rom");
    // Closes the dialog without pressing Copy Files, so the choice is empty. The pane then keeps
    // its names and the command stays available for another try.
    window.askCopyOptions = [this] {
        options.FormShow();
        options.FormClose();
        return options.choice();
    };
    window.CopytheFilesHeneedtoafolder1Click();
    EXPECT_FALSE(fs::exists(to / "Alpha Maze (U).zip"));
    EXPECT_EQ(window.heneed, Lines{"Alpha Maze (U)"});
    EXPECT_TRUE(window.CopytheFilesHeneedtoafolder1.enabled);
}

TEST_F(MissCompareCopy, CategoryLayoutFindsFilesInTheSectionOfTheListsSystem) {
    fs::copy_file(dataFile("windows/Daviinfo.cfg"), state.progdir / "Daviinfo.cfg");
    openBoth();
    window.Button1Click();
    // The file lies in the category folder and not directly in the source folder. It is found
    // because the NES section puts Alpha Maze under Puzzle, and it arrives directly in the
    // destination folder.
    fs::create_directories(from / "Puzzle");
    writeBytes(from / "Puzzle" / "Alpha Maze (U).zip", "rom");
    options.setCheckBox1(true);
    window.CopytheFilesHeneedtoafolder1Click();
    EXPECT_EQ(window.heneed, Lines{"No error"});
    EXPECT_TRUE(fs::exists(to / "Alpha Maze (U).zip"));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(MissCompareCopy, MissingCategoryFileIsToldAndTheCopyGoesOn) {
    openBoth();
    window.Button1Click();
    // The file lies directly in the source folder. Without category data the copy still finds it
    // there, after telling the user what is missing.
    writeBytes(from / "Alpha Maze (U).zip", "rom");
    options.setCheckBox1(true);
    window.CopytheFilesHeneedtoafolder1Click();
    EXPECT_EQ(desktop.messages, Lines{"Please put the latest Daviinfo.cfg in the shelfwarden directory"});
    EXPECT_EQ(window.heneed, Lines{"No error"});
}

TEST_F(MissCompareCopy, CopyGoesOnWithTheTableTheExportLoaded) {
    // The export loads the NES section; the category file is gone when the copy asks for it.
    fs::copy_file(dataFile("windows/Daviinfo.cfg"), state.progdir / "Daviinfo.cfg");
    openBoth();
    window.Button1Click();
    ExpBpftpLogic exporter(state, desktop, categories);
    exporter.checkDirrd();
    exporter.showModal = [&] {
        desktop.setNextSaveFile(root / "list.txt");
        exporter.Button1Click();
    };
    window.showExport = [&](const ExportSource& source) { exporter.open(source); };
    window.ExportaBulletProofFtpDownloadFile1Click();
    ASSERT_TRUE(desktop.messages.empty()) << desktop.messages[0];
    // Removed after the export has loaded it, so the categories for the copy can come from memory
    // alone.
    fs::remove(state.progdir / "Daviinfo.cfg");

    // Placed in the category folder on purpose: the copy succeeds here because the table is still
    // known, even though the message about the missing file appears.
    fs::create_directories(from / "Puzzle");
    writeBytes(from / "Puzzle" / "Alpha Maze (U).zip", "rom");
    options.setCheckBox1(true);
    window.CopytheFilesHeneedtoafolder1Click();
    EXPECT_EQ(desktop.messages, Lines{"Please put the latest Daviinfo.cfg in the shelfwarden directory"});
    EXPECT_EQ(window.heneed, Lines{"No error"});
    EXPECT_TRUE(fs::exists(to / "Alpha Maze (U).zip"));
}

TEST_F(MissCompareCopy, TheCopyCountsItsFilesOnTheBarAndCancelStopsItBetweenTwo) {
    openBoth();
    window.Button1Click();
    // Replaces the result by hand to get three files. Each file's content is its own name, so the
    // copied one can be recognised.
    window.heneed = {"Alpha (U)", "Beta (U)", "Gamma (U)"};
    for (const std::string& name : window.heneed) writeBytes(from / (name + ".zip"), name);
    // Runs the copy at once, and presses Cancel once the first file is reported done.
    struct CancellingRunner : WorkRunner {
        MissCompareLogic* window = nullptr;
        std::vector<std::string> shown;
        bool cancelOffered = true;
        // Wraps the progress call: the real report goes first, so the bar's text is up to date
        // when it is noted. Cancel is then pressed from inside the work, after one file is done
        // and before the second begins.
        void start(LongWork work) override {
            work.run([&](std::size_t done, std::size_t total) {
                work.report(done, total);
                shown.push_back(window->ProgressBar1.text);
                // Stays false after a single report without a usable Cancel, so one check at the
                // end covers the whole copy.
                cancelOffered = cancelOffered && window->CancelCopy.visible && window->CancelCopy.enabled;
                if (done == 1) window->CancelCopyClick();
            });
            // Must follow the run even when it was cancelled, as it brings the window out of its
            // busy state and shows the log.
            work.finish();
        }
    } runner;
    // The runner reads the window during the copy, so the pointer has to be set before the click.
    runner.window = &window;
    window.setRunner(runner);
    window.CopytheFilesHeneedtoafolder1Click();
    // Searches for the text instead of comparing the whole list, so the test does not depend on
    // how many reports come.
    EXPECT_NE(std::find(runner.shown.begin(), runner.shown.end(), "1 of 3"), runner.shown.end());
    EXPECT_TRUE(runner.cancelOffered);
    EXPECT_FALSE(window.CancelCopy.visible);
    EXPECT_EQ(window.heneed, Lines{"Stopped on request: 1 of 3 files copied, the others were not."});
    EXPECT_EQ(readBytes(to / "Alpha (U).zip"), "Alpha (U)");
    EXPECT_EQ(std::distance(fs::directory_iterator(to), fs::directory_iterator()), 1);  // nothing half copied
    EXPECT_FALSE(window.CopytheFilesHeneedtoafolder1.enabled);  // one copy per comparison
}
