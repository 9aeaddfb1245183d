// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/ReportPanes.h"

#include "core/LineReader.h"

#include "FakeDesktop.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <deque>

using namespace sw;
using namespace sw::test;

namespace {

// Drives the three report panes without a window: tests call the handlers behind buttons and menu
// items, then look at lines, flags and check marks. A view button fills pane 2 or 3 from a file
// named in the shared state, a right click makes a filled pane the filter target, and the hide,
// show and reset items act on that target. Loading has to come first, because an empty pane is
// refused as target. Messages and questions go through the fake desktop, which records them and
// gives prepared answers.
std::string countLine(std::size_t n) { return "Number of roms matching Filter(s): " + std::to_string(n); }

/** Keeps each piece of work until the test lets it run, as a worker thread that is slow to end would. */
class HeldRunner final : public WorkRunner {
public:
    // Returns with the work neither run nor finished, so a test can look at the panes in between.
    void start(LongWork work) override { held.push_back(std::move(work)); }
    /** Runs the oldest held work and its finish. */
    void runOne() {
        // Taken off the queue before it runs, because its finish may start the next work: held
        // then contains just what is still to do. The queue must not be empty, since front() on an
        // empty deque is undefined.
        LongWork work = std::move(held.front());
        held.pop_front();
        work.run([](std::size_t, std::size_t) {});
        work.finish();
    }
    std::deque<LongWork> held;
};

// panes is built before the constructor body fills in the paths of state; that works because a
// path is looked up when a report is loaded.
class ReportPanesTest : public ::testing::Test {
protected:
    ReportPanesTest() {
        state.current = 9;  // NES
        // Only the Miss and Log reports are put on disk. The paths for Have and Scan lead to no
        // file, which the tests of missing reports rely on.
        state.havefile = dir / "NESHave.txt";
        state.missfile = dir / "NESMiss.txt";
        state.logfile = dir / "NESLog.txt";
        state.scanfile = dir / "NESScan.txt";
        state.groupinfofile = dir / "NESMiss-groupinfo.txt";
        state.dupesfile = dir / "NESDupes.txt";
        state.tempfile = dir / "temp.txt";
        std::filesystem::copy_file(dataFile("filter/miss.txt"), state.missfile);
        // The tool's own reports are found whatever the case of their names.
        writeBytes(dir / "neslog.TXT", "Log of changes\r\n\r\nA (U) [b1] -> B (U) [b1]\r\nC (J) -> D (J)\r\n");
        missLines = *readLines(state.missfile);
    }

    /** Pane 3 loaded with the Miss report and made the filter target. */
    void targetMissPane() {
        // An empty pane cannot become the target, so the load comes first. The helper returns void
        // because ASSERT_TRUE needs that.
        panes.checkView(ViewButton::misstxt);
        ASSERT_TRUE(panes.RichEdit3ContextPopup());
        panes.PopupMenu1Popup();
    }

    TempDir dir;
    curator state;
    FakeDesktop desktop;
    ReportPanes panes{state, desktop};
    Lines missLines;
};

}  // namespace

TEST_F(ReportPanesTest, ViewButtonsLoadTheirReportAndDesignateIt) {
    panes.checkView(ViewButton::misstxt);
    EXPECT_EQ(panes.RichEdit3.lines, missLines);
    EXPECT_EQ(panes.pane3file, ReportField::missfile);
    EXPECT_EQ(panes.pane3radio, ViewButton::misstxt);

    panes.checkView(ViewButton::logtxt);
    EXPECT_EQ(panes.RichEdit2.lines, (Lines{"Log of changes", "", "A (U) [b1] -> B (U) [b1]", "C (J) -> D (J)"}));
    EXPECT_EQ(panes.pane2file, ReportField::logfile);
    EXPECT_TRUE(panes.logtxt.checked);
    EXPECT_TRUE(panes.misstxt.checked);  // the other pane's button stays

    // A report that has gone since its button was enabled: the pane stays empty, the error names
    // the file and pane 2 still designates the Log report.
    panes.checkView(ViewButton::scantxt);
    EXPECT_TRUE(panes.RichEdit2.lines.empty());
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find(state.scanfile.string()), std::string::npos) << desktop.errors[0];
    EXPECT_EQ(panes.pane2file, ReportField::logfile);
    // The button follows the click even though the load failed, while pane2file keeps the last
    // report that was loaded.
    EXPECT_EQ(panes.pane2radio, ViewButton::scantxt);
    EXPECT_FALSE(panes.logtxt.checked);
}

TEST_F(ReportPanesTest, MissingHaveFileIsALineNotAHeader) {
    panes.checkView(ViewButton::logtxt);
    panes.checkView(ViewButton::havetxt);
    EXPECT_EQ(panes.RichEdit2.lines, (Lines{"You Have No NES Rom"}));
    EXPECT_TRUE(desktop.errors.empty());
    EXPECT_EQ(panes.pane2file, ReportField::logfile);

    // One line: the menu opens and no pass takes the line for a header.
    ASSERT_TRUE(panes.RichEdit2ContextPopup());
    panes.PopupMenu1Popup();
    panes.FilBDHideClick();
    // The 1 is the line itself; taken for a header, it would not have been counted.
    EXPECT_EQ(panes.RichEdit2.lines, (Lines{countLine(1), "", "You Have No NES Rom"}));
}

TEST_F(ReportPanesTest, RightClickChoosesTheTargetUnlessThePaneIsEmpty) {
    panes.checkView(ViewButton::logtxt);
    EXPECT_FALSE(panes.RichEdit3ContextPopup());
    EXPECT_FALSE(panes.RichEdit1ContextPopup());
    EXPECT_FALSE(panes.targetpane);
    // Flag sets are numbered by pane from 1, so 2 means flagsets[1]: pane 2's flags are in use
    // before any pane is targeted.
    EXPECT_EQ(panes.targetflags, 2);

    ASSERT_TRUE(panes.RichEdit2ContextPopup());
    EXPECT_EQ(panes.targetpane, 2);
    EXPECT_EQ(panes.targetfile, ReportField::logfile);
    EXPECT_EQ(panes.targetradio, ViewButton::logtxt);

    panes.RichEdit1.lines = {"Known (U)"};
    ASSERT_TRUE(panes.RichEdit1ContextPopup());
    EXPECT_EQ(panes.targetpane, 1);
    EXPECT_EQ(panes.targetflags, 1);
    EXPECT_EQ(panes.targetfile, ReportField::tempfile);
    EXPECT_EQ(panes.targetradio, ViewButton::logtxt);  // pane 1 has no button: unchanged

    // A refused right click leaves the earlier target in place.
    EXPECT_FALSE(panes.RichEdit3ContextPopup());
    EXPECT_EQ(panes.targetpane, 1);
}

TEST_F(ReportPanesTest, HideThenShowBringsThePaneBackSorted) {
    targetMissPane();
    panes.FilBDHideClick();
    const Lines hidden = panes.RichEdit3.lines;
    // The report's 14 entries less the 3 that BD matches. The count line and a blank replace the
    // two header lines.
    EXPECT_EQ(hidden[0], countLine(11));
    // Index 2 is pane 3's set, index 0 the BD tag, and true means shown.
    EXPECT_FALSE(panes.flagsets[2][0]);
    EXPECT_TRUE(panes.FilBDHide.checked);
    EXPECT_FALSE(panes.FilBDShow.checked);

    panes.FilBDHideClick();  // hidden already: nothing changes
    EXPECT_EQ(panes.RichEdit3.lines, hidden);

    panes.PopupMenu1Popup();
    panes.FilBDShowClick();
    EXPECT_TRUE(panes.flagsets[2][0]);
    EXPECT_TRUE(panes.FilBDShow.checked);
    EXPECT_FALSE(panes.FilBDHide.checked);
    Lines expected = {countLine(14), ""};
    // Show reads the report again and sorts it. Left out here are the two header lines and Zelda
    // II (U), which stands first in the file and last once sorted.
    expected.insert(expected.end(), missLines.begin() + 3, missLines.end());
    expected.push_back("Zelda II (U)");
    EXPECT_EQ(panes.RichEdit3.lines, expected);
    EXPECT_TRUE(desktop.errors.empty());

    panes.FilBDShowClick();  // shown already: nothing changes
    EXPECT_EQ(panes.RichEdit3.lines, expected);
}

TEST_F(ReportPanesTest, WhatWouldChangeThePanesWaitsForRunningWork) {
    targetMissPane();
    HeldRunner runner;
    panes.setRunner(runner);
    panes.FilBDHideClick();
    ASSERT_EQ(runner.held.size(), 1u);
    EXPECT_TRUE(panes.working());
    EXPECT_EQ(panes.RichEdit3.lines, missLines);  // the pane keeps its lines until the pass ends

    // A tool run that ends now reloads and clears panes and brings a new list: all of it waits.
    panes.checkView(ViewButton::logtxt);
    // The third argument stands for pane 3, whose lines the running pass is about to replace;
    // clearing it now would be undone by that pass.
    panes.clearpanes(false, false, true);
    bool generated = false;
    panes.whenIdle([&] { generated = true; });
    EXPECT_TRUE(panes.RichEdit2.lines.empty());
    EXPECT_EQ(panes.RichEdit3.lines, missLines);
    EXPECT_FALSE(generated);
    // Still the hide pass alone: the load has not reached the runner.
    ASSERT_EQ(runner.held.size(), 1u);

    runner.runOne();  // the pass ends; the load of pane 2 starts and the rest waits for it
    EXPECT_EQ(panes.RichEdit3.lines.at(0), countLine(11));
    EXPECT_TRUE(panes.RichEdit2.lines.empty());
    EXPECT_FALSE(generated);
    ASSERT_EQ(runner.held.size(), 1u);

    // The finish of the load fills pane 2; clearing pane 3 and the callback then follow at once,
    // in the order they were asked for, without work of their own.
    runner.runOne();
    EXPECT_EQ(panes.RichEdit2.lines.at(0), "Log of changes");
    EXPECT_TRUE(panes.RichEdit3.lines.empty());
    EXPECT_TRUE(generated);
    EXPECT_FALSE(panes.working());
    EXPECT_TRUE(runner.held.empty());
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(ReportPanesTest, PopupCheckMarksFollowTheTargetsFlags) {
    panes.checkView(ViewButton::logtxt);
    targetMissPane();
    panes.FilHackHideClick();
    panes.FilOvHideClick();

    ASSERT_TRUE(panes.RichEdit2ContextPopup());
    panes.PopupMenu1Popup();
    for (std::size_t t = 0; t < kTagCount; ++t) {
        EXPECT_TRUE(panes.showItem(t).checked) << t;
        EXPECT_FALSE(panes.hideItem(t).checked) << t;
    }
    ASSERT_TRUE(panes.RichEdit3ContextPopup());
    panes.PopupMenu1Popup();
    for (std::size_t t = 0; t < kTagCount; ++t) {
        // Index 2 is the tag of the Hack item and 4 that of the Ov item, the two hidden above in
        // pane 3.
        const bool hidden = t == 2 || t == 4;
        EXPECT_EQ(panes.showItem(t).checked, !hidden) << t;
        EXPECT_EQ(panes.hideItem(t).checked, hidden) << t;
    }
}

TEST_F(ReportPanesTest, LoadingAViewResetsTheTargetsFlagsNotItsOwnPanes) {
    panes.checkView(ViewButton::misstxt);
    panes.checkView(ViewButton::logtxt);
    ASSERT_TRUE(panes.RichEdit2ContextPopup());
    panes.PopupMenu1Popup();
    panes.FilPDHideClick();
    ASSERT_TRUE(panes.RichEdit3ContextPopup());
    panes.PopupMenu1Popup();
    panes.FilBDHideClick();

    // Have loads into pane 2 while pane 3 is the target. The target's flags go back to all shown,
    // but its lines are not loaded again and keep their count of 11.
    panes.checkView(ViewButton::havetxt);
    EXPECT_EQ(panes.flagsets[2], filterflags{});  // pane 3's, the target's
    EXPECT_FALSE(panes.flagsets[1][1]);           // pane 2's still hides Public Domain
    EXPECT_EQ(panes.RichEdit3.lines[0], countLine(11));
}

TEST_F(ReportPanesTest, ShowItemWhoseFileIsGoneKeepsThePane) {
    targetMissPane();
    panes.FilBDHideClick();
    const Lines hidden = panes.RichEdit3.lines;
    // Hide works on the lines in the pane and needs no file; Show has to read the report again, so
    // it is the one that fails.
    std::filesystem::remove(state.missfile);

    panes.FilBDShowClick();
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find(state.missfile.string()), std::string::npos) << desktop.errors[0];
    EXPECT_EQ(panes.RichEdit3.lines, hidden);
    EXPECT_TRUE(panes.flagsets[2][0]);
    EXPECT_TRUE(panes.FilBDShow.checked);

    // Pane 1 before any Generate: nothing is designated, and that is said too.
    panes.RichEdit1.lines = {"Known (U) [b1]"};
    ASSERT_TRUE(panes.RichEdit1ContextPopup());
    panes.PopupMenu1Popup();
    panes.FilBDHideClick();
    panes.FilBDShowClick();
    EXPECT_EQ(desktop.errors.size(), 2u);
    // [b1] matches BD, so the only line goes and the count is 0. The failed Show leaves these two
    // lines.
    EXPECT_EQ(panes.RichEdit1.lines, (Lines{countLine(0), ""}));
}

TEST_F(ReportPanesTest, ShowOnlyItemsPassTheirCodes) {
    const struct {
        void (ReportPanes::*handler)();
        const char* code;
    } items[] = {
        {&ReportPanes::ShowOnlyBdClick, "BD"}, {&ReportPanes::ShowOnlyPdClick, "PD"},
        {&ReportPanes::ShowOnlyHkClick, "HK"}, {&ReportPanes::ShowOnlyRdClick, "RD"},
        {&ReportPanes::ShowOnlyOvClick, "OV"},
    };
    targetMissPane();
    for (const auto& item : items) {
        // A pass filters what the pane holds, so the full report goes back in first; otherwise a
        // handler would get the leftovers of the one before.
        panes.RichEdit3.lines = missLines;
        (panes.*item.handler)();
        EXPECT_EQ(panes.RichEdit3.lines, showOnlyPass(missLines, item.code, std::nullopt)) << item.code;
        EXPECT_EQ(panes.flagsets[2], filterflags{}) << item.code;
    }
    // The loop compares with showOnlyPass itself and so checks just the code handed over; the
    // fixed number checks a result too.
    panes.RichEdit3.lines = missLines;
    panes.ShowOnlyHkClick();
    EXPECT_EQ(panes.RichEdit3.lines[0], countLine(5));  // "[h1][t1]" listed twice
}

TEST_F(ReportPanesTest, CustomFiltersAskAndFilterTheTarget) {
    targetMissPane();
    panes.FilBDHideClick();

    desktop.setNextText(std::nullopt);
    const Lines before = panes.RichEdit3.lines;
    panes.CustomFilClick();
    EXPECT_EQ(panes.RichEdit3.lines, before);

    // The hidden tags are removed again along with the text's lines.
    panes.RichEdit3.lines = missLines;
    desktop.setNextText("(U)");
    panes.CustomFilClick();
    // BD is still hidden, yet Lode Runner's [B1] stays: the tag match tells capitals from small
    // letters.
    EXPECT_EQ(panes.RichEdit3.lines,
              (Lines{countLine(3), "", "Bomberman (J) [!]", "Frog Demo (PD)", "Lode Runner (pd) [B1]"}));
    EXPECT_FALSE(panes.flagsets[2][0]);

    desktop.setNextText("(J)");
    panes.RichEdit3.lines = missLines;
    panes.CustomFilter1Click();
    EXPECT_EQ(panes.RichEdit3.lines, (Lines{countLine(1), "", "Bomberman (J) [!]"}));

    desktop.setNextText("");
    panes.CustomFilClick();
    EXPECT_EQ(panes.RichEdit3.lines, (Lines{countLine(0), ""}));
    desktop.setNextText("");
    panes.RichEdit3.lines = missLines;
    panes.CustomFilter1Click();
    EXPECT_EQ(panes.RichEdit3.lines[0], countLine(14));

    using Request = std::pair<std::string, std::string>;
    // Each of the five clicks asked, the cancelled one included. Request 0 comes from
    // CustomFilClick, request 2 from the first CustomFilter1Click.
    ASSERT_EQ(desktop.textRequests.size(), 5u);
    EXPECT_EQ(desktop.textRequests[0], (Request{"Custom Filter", "Please Enter The Filter to Hide. Ex: (J)"}));
    EXPECT_EQ(desktop.textRequests[2], (Request{"Custom Filter", "Please Enter The Filter to Show. Ex: (J)"}));
}

TEST_F(ReportPanesTest, ResetFromTheMenuReloadsOrGenerates) {
    targetMissPane();
    panes.FilBDHideClick();
    panes.FilPDHideClick();
    panes.ResetFilClick();
    EXPECT_EQ(panes.flagsets[2], filterflags{});
    // Reset loads the report afresh, so header and file order are back, unlike after Show.
    EXPECT_EQ(panes.RichEdit3.lines, missLines);
    EXPECT_TRUE(panes.misstxt.checked);

    int generated = 0;
    // Pane 1 has no button to reload through, so Reset calls this hook. The stub leaves the pane's
    // lines alone.
    panes.Generate = [&] { ++generated; };
    panes.RichEdit1.lines = {"Known (U) [b1]"};
    ASSERT_TRUE(panes.RichEdit1ContextPopup());
    panes.PopupMenu1Popup();
    panes.FilBDHideClick();
    panes.ResetFilClick();
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(panes.flagsets[0], filterflags{});

    // From code it only resets the flags.
    panes.FilOvHideClick();
    panes.ResetFilClick(ResetMode::fromCode);
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(panes.flagsets[0], filterflags{});
    // The Ov pass replaced the header left by the BD pass instead of counting it, so the count is
    // still 0.
    EXPECT_EQ(panes.RichEdit1.lines, (Lines{countLine(0), ""}));
}
