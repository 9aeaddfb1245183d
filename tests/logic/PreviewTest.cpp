// SPDX-License-Identifier: GPL-3.0-or-later
// "Preview…": the plan of a dry run read from its steps file, grouped, counted and filtered;
// Apply's real run compared with it; the button only for a run that renames or moves with our
// tool; "Always preview" kept in preferences.ini; Add ROMs' plan in the same window.
#include "logic/MainFormLogic.h"
#include "logic/PreviewLogic.h"

#include "MainFormFixture.h"

#include "core/PlanSteps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace sw;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using sw::test::readBytes;
using sw::test::writeBytes;

namespace {

// Follows a preview from a list of steps to the run that carries it out. PreviewLogic and
// compareSteps are first checked on lists in memory; the PreviewRuns tests then go through the
// main window, with a fake tool that writes a steps file while it runs. A dry run fills the
// window, Apply starts the real run, and the steps of the two are compared. The lists planned and
// done decide what those runs write and applyAnswer what the window is told, so a test has to set
// them before its click.
constexpr int kNes = 10;

// Each step holds its kind, system, source, target and reason. The three moves stand at 0, 3 and
// 6, so grouping has to gather rows that are not neighbours. The note is shown but not compared,
// which makes this plan seven steps in the window and six in a comparison.
const std::vector<PlanStep>& plan() {
    static const std::vector<PlanStep> steps{
        {"move", "NES", "alpha.nes", "NESRen/Alpha (U).nes", ""},
        {"noted", "NES", "", "", "a hidden name is made visible"},
        {"archive written", "NES", "two.zip", "NESRen/Beta (J).zip", ""},
        {"move", "NES", "Beta copy.nes", "NESRen/Beta copy (J).nes", ""},
        {"original removed", "NES", "two.zip", "", ""},
        {"refused", "NES", "gamma.nes", "NESRen/Gamma (E).nes", "name taken"},
        {"move", "NES", "delta.nes", "NESRen/Delta (U).nes", ""},
    };
    return steps;
}

std::vector<std::string> titles(const PreviewLogic& preview) {
    std::vector<std::string> all;
    for (const StepGroup& g : preview.groups()) all.push_back(g.title);
    return all;
}

TEST(PreviewLogic, GroupsTheStepsByKindCountedAndInTheFilesOrder) {
    PreviewLogic preview;
    preview.FormShow(plan(), "DaviNES.exe rename in /roms", {}, "note: one name changed");
    EXPECT_TRUE(preview.shown);
    // Groups have an order of their own: the note is second in the plan but its group comes last.
    EXPECT_THAT(titles(preview), ElementsAre("move (3)", "archive written (1)", "original removed (1)", "refused (1)", "noted (1)"));
    // The rows are indexes into the steps, kept in the order of the file.
    EXPECT_EQ(preview.groups()[0].rows, (std::vector<std::size_t>{0, 3, 6}));
    EXPECT_EQ(preview.countslb.caption,
              "7 steps: 3 move, 1 archive written, 1 original removed, 1 refused, 1 noted. Nothing has been changed yet.");
    // The last argument of FormShow held text, so its label shows. The system counts were empty,
    // so that label stays hidden.
    EXPECT_TRUE(preview.messageslb.visible);
    EXPECT_FALSE(preview.systemslb.visible);
    EXPECT_FALSE(preview.manySystems());
    EXPECT_TRUE(preview.Button1.enabled);
}

TEST(PreviewLogic, FiltersByTextInAnyLetterCase) {
    PreviewLogic preview;
    preview.FormShow(plan(), "", {}, {});
    const struct {
        std::string text;
        std::size_t matching;
        std::string firstTitle;
    } cases[] = {
        {"BETA", 2, "move (1 of 3)"},   // a path, either side
        {"taken", 1, "move (0 of 3)"},  // a reason
        {"removed", 1, "move (0 of 3)"},  // a kind
        {"", 7, "move (3)"},
        {"no such name", 0, "move (0 of 3)"},
    };
    for (const auto& c : cases) {
        // BETA matches two steps by their target paths, but just one of them is a move, which
        // gives a total of 2 and the title 1 of 3. With an empty filter the title goes back to the
        // plain count.
        preview.setFilter(c.text);
        EXPECT_EQ(preview.matching(), c.matching) << c.text;
        // A group without a match stays in the list with 0 rows, so the first group is still the
        // moves when nothing matches.
        EXPECT_EQ(preview.groups()[0].title, c.firstTitle) << c.text;
        // Counts again through matches(), so the test for a single step and the total cannot drift
        // apart.
        const auto kept = std::count_if(preview.steps().begin(), preview.steps().end(), [&](const PlanStep& s) { return preview.matches(s); });
        EXPECT_EQ(static_cast<std::size_t>(kept), c.matching) << c.text;
    }
}

TEST(PreviewLogic, NothingToApplyWhenNothingWouldChange) {
    PreviewLogic preview;
    // A refused step and a note leave the files as they are, so a plan made of nothing else has
    // nothing to apply, although it is not empty.
    preview.FormShow({{"refused", "NES", "a.nes", "NESRen/A.nes", "name taken"}, {"noted", "NES", "", "", "x"}}, "", {}, {});
    EXPECT_FALSE(preview.Button1.enabled);
    EXPECT_EQ(preview.Button1.hint, "Nothing would change.");
    bool ran = false;
    preview.apply = [&] { ran = true; };
    // The click handler is called directly, past the disabled button, so it has to check for
    // itself before it calls apply.
    preview.Button1Click();
    EXPECT_FALSE(ran);
    // A plan without steps has a text of its own instead of a row of zero counts.
    preview.FormShow({}, "", {}, {});
    EXPECT_EQ(preview.countslb.caption, "Nothing would change: the run has no step to carry out.");
}

TEST(CompareSteps, AgreesWhateverTheOrderAndTellsEachSidesSurplus) {
    // The refused step has the same paths as the move a but another kind, so the two must not
    // count as the same step.
    const PlanStep a{"move", "NES", "a", "A", ""}, b{"archive written", "NES", "b", "B", ""}, c{"original removed", "NES", "b", "", ""},
        note{"noted", "NES", "", "", "said"}, refusedA{"refused", "NES", "a", "A", "name taken"};
    const struct {
        std::vector<PlanStep> shown, done;
        std::vector<PlanStep> shownNotDone, doneNotShown;
        std::size_t agreed;
    } cases[] = {
        {{a, b, c}, {c, a, b}, {}, {}, 3},
        {{a, note, b}, {b, a}, {}, {}, 2},  // a note is no step to compare
        {{a, b, c}, {b, refusedA}, {a, c}, {refusedA}, 1},
        {{a, a}, {a}, {a}, {}, 1},  // a step shown twice is done twice
        {{}, {a}, {}, {a}, 0},
    };
    for (const auto& x : cases) {
        // In the third case a, b and c are shown while b and a refusal are done: b agrees, a and c
        // are left on the shown side and the refusal on the done side. In the fourth, one done
        // step can settle just one of the two equal steps shown, so one a remains.
        const StepDifference d = compareSteps(x.shown, x.done);
        EXPECT_EQ(d.shownNotDone, x.shownNotDone);
        EXPECT_EQ(d.doneNotShown, x.doneNotShown);
        EXPECT_EQ(d.agreed, x.agreed);
        // agree() is about the two surplus lists being empty; agreed is a count and can be above
        // zero while the sides differ.
        EXPECT_EQ(d.agree(), x.shownNotDone.empty() && x.doneNotShown.empty());
    }
}

/** The main window with our tool (a link to a file named shelfwarden-audit) or another one located for NES. */
struct PreviewRuns : test::MainFormFixture {
    /** What the dry run and the real run write as their steps files. */
    std::vector<PlanStep> planned = plan(), done = plan();
    /** What the preview window does when it opens: Apply, or close. */
    bool applyAnswer = true;
    // The caption of the counts twice for each opening of the window: first as it opens, then
    // after Apply or Cancel.
    std::vector<std::string> countsSeen;

    PreviewRuns() {
        form.datenvironment = {(root / "data").string(), (root / "no-system-data").string(), desktop.home.string()};
        // Plays the part of the tool: during a run it looks for --steps and writes to the path
        // that follows. --dry-run decides whether planned or done is written, so one callback
        // serves both runs.
        desktop.whileRunning = [this](const test::FakeDesktop::ToolRun& run) {
            const auto& a = run.command.arguments;
            const auto steps = std::find(a.begin(), a.end(), "--steps");
            // A run without --steps, or with nothing after it, writes no file, and there is no
            // path to read past the end.
            if (steps == a.end() || steps + 1 == a.end()) return;
            const bool dry = std::find(a.begin(), a.end(), "--dry-run") != a.end();
            writeBytes(*(steps + 1), stepsText(dry ? StepsRun::planned : StepsRun::done, dry ? planned : done));
        };
        form.showPreview = [this](PreviewLogic& preview) {
            countsSeen.push_back(preview.countslb.caption);
            // Apply carries out the real run before it returns, so the caption read next already
            // tells the result.
            if (applyAnswer) preview.Button1Click();
            else preview.Button2Click();
            countsSeen.push_back(preview.countslb.caption);
            // Apply leaves the window open to show the comparison, so it has to be closed as well.
            // After Cancel it is closed already.
            if (preview.shown) preview.Button2Click();
        };
    }

    void start(const fs::path& toolFile) {
        form.FormCreate(prog);
        choose(kNes, toolFile);
        form.setDirectory(roms);
        // The operation decides whether there is anything to preview, so it is checked before a
        // test looks at the button.
        form.checkOperation(Operation::rename);
    }

    // Compares whole arguments, so a word that is just part of a longer argument does not count.
    static bool has(const ToolCommand& command, std::string_view word) {
        return std::find(command.arguments.begin(), command.arguments.end(), word) != command.arguments.end();
    }
};

TEST_F(PreviewRuns, ShowsTheDryRunsPlanThenSaysTheRunDidWhatItShowed) {
    start(ownTool());
    ASSERT_TRUE(form.Preview1.enabled) << form.Preview1.hint;
    // The run says its steps in another order: the settling of originals comes in batches.
    std::reverse(done.begin(), done.end());
    form.Preview1Click();
    // One click gives two runs because the callback answers Apply: first the dry run, then the
    // real one.
    ASSERT_EQ(desktop.toolRuns.size(), 2u) << (desktop.errors.empty() ? "" : desktop.errors.back());
    const ToolCommand& dry = desktop.toolRuns[0].command;
    const ToolCommand& real = desktop.toolRuns[1].command;
    // The two runs write to different files, previewfile(false) and previewfile(true), so the plan
    // cannot be mistaken for the record of what was done.
    EXPECT_TRUE(has(dry, "rename") && has(dry, "--dry-run") && has(dry, form.previewfile(false).string()));
    EXPECT_FALSE(dry.inTerminal);
    EXPECT_TRUE(has(real, "rename") && !has(real, "--dry-run") && has(real, form.previewfile(true).string()));
    EXPECT_TRUE(form.previewfile(false).string().starts_with((desktop.home / ".cache/shelfwarden").string()));
    ASSERT_EQ(countsSeen.size(), 2u);
    EXPECT_THAT(countsSeen[0], HasSubstr("7 steps: 3 move"));
    // Six and not seven: the note is left out of the comparison. The reversed order makes no
    // difference.
    EXPECT_EQ(countsSeen[1], "Done as shown: the run carried out the 6 steps the preview showed.");
    EXPECT_TRUE(form.preview().applied());
    EXPECT_TRUE(form.preview().difference().agree());
}

TEST_F(PreviewRuns, ShowsTheDifferenceWhenTheRunDidOtherwise) {
    start(ownTool());
    // The planned list keeps its move of alpha.nes; changing done alone makes the real run differ
    // from what was shown.
    done.erase(done.begin());                                              // alpha.nes was not moved...
    done.push_back({"refused", "NES", "alpha.nes", "NESRen/Alpha (U).nes", "name taken"});  // ...its name was taken meanwhile
    form.Preview1Click();
    ASSERT_EQ(countsSeen.size(), 2u);
    // Of the six comparable steps shown, five were done. The missing move and the new refusal are
    // counted on separate sides.
    EXPECT_THAT(countsSeen[1], HasSubstr("1 step shown was not done, 1 step done was not shown; 5 steps agree"));
    const PreviewLogic& preview = form.preview();
    EXPECT_THAT(titles(preview), ElementsAre("shown, not done (1)", "done, not shown (1)"));
    // After a difference the window no longer holds the whole plan. Its steps are now the surplus,
    // with the shown side before the done side.
    EXPECT_EQ(preview.steps()[0].from, "alpha.nes");
    EXPECT_EQ(preview.steps()[1].kind, "refused");
    // The plan has been applied, so Apply is gone and the other button just closes the window.
    EXPECT_FALSE(preview.Button1.visible);
    EXPECT_EQ(preview.Button2.caption, "&Close");
}

TEST_F(PreviewRuns, CancelRunsNothingMoreAndARunWithoutStepsIsSaidSo) {
    start(ownTool());
    applyAnswer = false;
    form.Preview1Click();
    // The dry run alone; closing the window must not start the real one.
    EXPECT_EQ(desktop.toolRuns.size(), 1u);
    EXPECT_EQ(form.statusbar.caption, "The preview was closed: nothing was changed.");
    // A real run that stops before it writes its steps: the preview says it cannot tell what was done.
    applyAnswer = true;
    // The capture copies the fixture's callback before the assignment replaces it. The new one
    // passes on just the dry run, so the real run leaves no steps file.
    desktop.whileRunning = [this, inner = desktop.whileRunning](const test::FakeDesktop::ToolRun& run) {
        if (has(run.command, "--dry-run")) inner(run);
    };
    // Outcomes are used in the order of the runs: the plain one for the dry run, the one with an
    // error text for the real run.
    desktop.nextToolOutcomes = {ToolOutcome{}, ToolOutcome{true, {}, 1, false, "no room"}};
    form.Preview1Click();
    // The cancelled preview and the applied one recorded two captions each, so the last entry is
    // the one after Apply.
    ASSERT_EQ(countsSeen.size(), 4u);
    EXPECT_THAT(countsSeen[3], HasSubstr("The run ended, but what it did cannot be read: it wrote no list of its steps"));
}

TEST_F(PreviewRuns, OnlyForARunThatRenamesOrMovesWithOurTool) {
    start(ownTool());
    for (const Operation op : {Operation::rename, Operation::renamebad, Operation::move, Operation::movebad}) {
        form.checkOperation(op);
        // The window may not let an operation be checked. Such an operation is passed over, as the
        // button would then answer for another one.
        if (form.operationControl(op).checked) {
            EXPECT_TRUE(form.Preview1.enabled) << form.Preview1.hint;
        }
    }
    for (const Operation op : {Operation::list, Operation::scan}) {
        form.checkOperation(op);
        EXPECT_FALSE(form.Preview1.enabled);
        EXPECT_THAT(form.Preview1.hint, HasSubstr("nothing to preview"));
    }
    // The last operation set is scan. Calling the handler past the disabled button must not start
    // a run either.
    form.Preview1Click();
    EXPECT_TRUE(desktop.toolRuns.empty());
}

TEST_F(PreviewRuns, IsDisabledWithAnotherToolAndSaysWhy) {
    start(foreignTool());
    EXPECT_FALSE(form.Preview1.enabled);
    EXPECT_THAT(form.Preview1.hint, HasSubstr("needs the program's own audit tool (shelfwarden-audit)"));
    // "Always preview" passes such a tool by: Start Procedure runs it as before.
    form.AlwaysPreview1Click();
    // The preference is on, but the other tool is not asked for a dry run, so Start Procedure
    // starts the single real run.
    form.Button3Click();
    ASSERT_EQ(desktop.toolRuns.size(), 1u);
    EXPECT_FALSE(has(desktop.toolRuns[0].command, "--dry-run"));
}

TEST_F(PreviewRuns, AlwaysPreviewIsKeptInPreferencesAndStartProcedureShowsThePlanFirst) {
    start(ownTool());
    form.AlwaysPreview1Click();
    EXPECT_TRUE(form.AlwaysPreview1.checked);
    EXPECT_THAT(readBytes(form.preferencesfile()), HasSubstr("preview=1\r\n"));
    applyAnswer = false;
    form.Button3Click();
    // With the preference on, Start Procedure begins with the dry run. Closing the window stops
    // there, so the real run is never started.
    ASSERT_EQ(desktop.toolRuns.size(), 1u);
    EXPECT_TRUE(has(desktop.toolRuns[0].command, "--dry-run"));

    // A new window reads it back; the one-game dialog's OK keeps it.
    curator again;
    test::FakeDesktop other;
    // The second window gets a desktop of its own but the same home and program directory, so the
    // setting can reach it just through the files.
    other.home = desktop.home;
    MainFormLogic next(again, other);
    next.FormCreate(prog);
    EXPECT_TRUE(next.AlwaysPreview1.checked);
    // This dialog answers OK with the preferences it was given. Saving them writes the file again,
    // and the preview line must not get lost on the way.
    next.askOneGame = [](const OneGamePreferences& p, std::string_view) { return std::optional<OneGamePreferences>(p); };
    next.OneGame1Click();
    EXPECT_THAT(readBytes(form.preferencesfile()), HasSubstr("preview=1\r\n"));
    next.AlwaysPreview1Click();
    // Switching the setting off removes the key from the file altogether; it is not written as
    // preview=0.
    EXPECT_THAT(readBytes(form.preferencesfile()), Not(HasSubstr("preview=")));
}

TEST_F(PreviewRuns, AddRomsShowsItsPlanInThePreviewWithItsSystemsCounts) {
    const fs::path tool = ownTool();
    form.FormCreate(prog);
    choose(kNes, tool);
    const fs::path folder = root / "new dumps";
    fs::create_directories(folder);
    desktop.setNextDirectory(folder);
    form.askAddMode = [](const fs::path&) { return std::optional<AddMode>(AddMode::copy); };
    bool oldDialog = false;
    // The assignment is also the return value: the older dialog would note that it was called and
    // accept the plan. The flag must still be false at the end.
    form.reviewAddPlan = [&](const AddPlan&, const fs::path&, AddMode, std::string_view) { return oldDialog = true; };
    // Both runs write the same two steps, for two different systems, so the comparison has to
    // agree.
    planned = done = {{"copy", "NES", (folder / "a.nes").string(), "NESRen/Alpha (U).nes", ""},
                      {"archive written", "SNES", (folder / "b.zip").string(), "SNESRen/Beta (J).zip", ""}};
    ToolOutcome dry;
    // The window takes its summary of the systems from this text, while the plan itself comes from
    // the steps file. The lines with arrows and the closing dry run line must not turn up in the
    // summary.
    dry.output = "[NES]\n" + (folder / "a.nes").string() + " -> NESRen/Alpha (U).nes\n[SNES]\n" + (folder / "b.zip").string() +
                 " -> SNESRen/Beta (J).zip\nNES: 1 added, 2 already had, 0 refused\nSNES: 1 added, 0 already had, 0 refused\n"
                 "Total: 2 added, 2 already had, 0 refused; 0 files no DAT knows (ShelfUnknown.txt)\ndry run: nothing was changed\n";
    ToolOutcome real;
    real.output = "NES: 1 added, 2 already had, 0 refused\nSNES: 1 added, 0 already had, 0 refused\n"
                  "Total: 2 added, 2 already had, 0 refused; 0 files no DAT knows (ShelfUnknown.txt)\n";
    // The order matters: the first outcome goes to the dry run and the second to the real run.
    desktop.nextToolOutcomes = {dry, real};
    std::string summary;
    form.showPreview = [&](PreviewLogic& preview) {
        summary = preview.systemslb.caption;
        EXPECT_TRUE(preview.manySystems());
        preview.setFilter("snes");
        // The filter text is in the SNES step alone, so one of the two steps is left in view.
        EXPECT_EQ(preview.matching(), 1u);
        // Apply is pressed with the filter still set. It narrows the view, not the run: both steps
        // are carried out, as the caption checked at the end says.
        preview.Button1Click();
        countsSeen.push_back(preview.countslb.caption);
        preview.Button2Click();
    };
    form.AddRoms1Click();
    EXPECT_FALSE(oldDialog);
    // The short names in the tool's output are replaced by the full names of the systems; the
    // counts and the total line are kept as they were.
    EXPECT_EQ(summary, "Nintendo NES/Famicom: 1 added, 2 already had, 0 refused\n"
                       "Nintendo Super NES/Famicom: 1 added, 0 already had, 0 refused\n"
                       "Total: 2 added, 2 already had, 0 refused; 0 files no DAT knows (ShelfUnknown.txt)");
    ASSERT_EQ(desktop.toolRuns.size(), 2u);
    const auto& dryArgs = desktop.toolRuns[0].command.arguments;
    const auto& realArgs = desktop.toolRuns[1].command.arguments;
    EXPECT_TRUE(has(desktop.toolRuns[0].command, "--dry-run") && has(desktop.toolRuns[0].command, "--steps"));
    // The folder stays the last argument of both runs, so the added options have to go in front of
    // it.
    EXPECT_EQ(dryArgs.back(), folder.string());
    EXPECT_TRUE(!has(desktop.toolRuns[1].command, "--dry-run") && has(desktop.toolRuns[1].command, form.previewfile(true).string()));
    EXPECT_EQ(realArgs.back(), folder.string());
    // This callback replaced the fixture's and records just the caption after Apply, hence one
    // entry and not two.
    ASSERT_EQ(countsSeen.size(), 1u);
    EXPECT_THAT(countsSeen[0], HasSubstr("Done as shown: the run carried out the 2 steps"));
    EXPECT_THAT(form.statusbar.caption, HasSubstr("Total: 2 added"));
}

}  // namespace
