// SPDX-License-Identifier: GPL-3.0-or-later
// File > "Add ROMs from a Folder…": the tool chosen, the folder and mode asked, the dry run's
// plan read, Apply's run and how a failing or stopped run is said.
#include "logic/AddModeLogic.h"
#include "logic/AddPlanLogic.h"
#include "logic/AddRomsPlan.h"
#include "logic/MainFormLogic.h"

#include "MainFormFixture.h"

#include "core/LineReader.h"

#include <gtest/gtest.h>

using namespace sw;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// Positions in the selector, not record numbers. locate() finds the record of a position through
// the catalogue.
constexpr int kIntellivision = 7, kN64 = 8;

// Mixes what the parser has to cope with: both kinds of line ending, a blank line between
// sections, a step that changes nothing, a step with ": " in its file name, and a last line after
// the total that marks a dry run.
const char* const kDryRun =
    "[NES]\r\n"
    "/new/a.nes -> NESRen/Alpha (U).nes\r\n"
    "Name taken, not moved: /new/b.nes\r\n"
    "\r\n"
    "[SNES]\n"
    "/new/c.sfc -> SNESRen/Gamma: Zero (J).sfc\n"
    "NES: 12 added, 3 already had, 1 refused\n"
    "SNES: 4 added, 0 already had, 0 refused\n"
    "Total: 16 added, 3 already had, 1 refused; 7 files no DAT knows (ShelfUnknown.txt)\n"
    "dry run: nothing was changed\n";

// Stands in for the two dialogs between the tool's runs. The form calls askAddMode and then
// reviewAddPlan, and the replacements note what they were given and return what the test has set.
struct AddRoms : test::MainFormFixture {
    // The blank in the name is there to show up a command line that gets split at blanks.
    fs::path folder = root / "new dumps";
    /** What the dialogs were shown and answer. */
    std::vector<fs::path> modeAsked;
    // An empty value stands for a cancelled mode dialog, as a false applyAnswer does for a
    // cancelled plan.
    std::optional<AddMode> modeAnswer = AddMode::copy;
    std::vector<AddPlan> plansShown;
    bool applyAnswer = true;

    AddRoms() {
        fs::create_directories(folder);
        form.FormCreate(prog);
        form.askAddMode = [this](const fs::path& f) {
            modeAsked.push_back(f);
            return modeAnswer;
        };
        form.reviewAddPlan = [this](const AddPlan& plan, const fs::path&, AddMode, std::string_view) {
            plansShown.push_back(plan);
            return applyAnswer;
        };
    }

    /** Locates the stand-in as the tool of a selector position, as the settings would hold it. */
    fs::path locate(int position) {
        // The settings are kept by record, and a system's record differs from its position in the
        // selector, so the path must go through the catalogue.
        const fs::path file = tool(position, SW_STANDIN);
        const auto record = static_cast<std::size_t>(catalogue()[static_cast<std::size_t>(position)].record);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a path.
        EXPECT_TRUE(state.systems[record].setToolpath(file.string()));
        return file;
    }

    // The result of a run as the fake desktop hands it back without starting a program. Fields not
    // set here keep their defaults.
    ToolOutcome printed(std::string output, int exitCode = 0) {
        ToolOutcome outcome;
        outcome.exitCode = exitCode;
        outcome.output = std::move(output);
        return outcome;
    }
};

}  // namespace

TEST(AddRomsPlan, DryRunOutputGivesSystemRowsAndEveryStep) {
    const auto plan = parseAddOutput(kDryRun);
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    EXPECT_TRUE(plan->dryRun);
    ASSERT_EQ(plan->systems.size(), 2u);
    // The counts are added, already had and refused. The long name is not in the output, so the
    // parser finds it from the short one.
    EXPECT_EQ(plan->systems[0], (AddSystemSummary{"NES", "Nintendo NES/Famicom", {12, 3, 1}}));
    EXPECT_EQ(plan->systems[1], (AddSystemSummary{"SNES", "Nintendo Super NES/Famicom", {4, 0, 0}}));
    // Agrees with the systems' rows: 12 + 4 added, 3 + 0 already had, 1 + 0 refused.
    EXPECT_EQ(plan->total, (AddCounts{16, 3, 1}));
    EXPECT_EQ(plan->unknown, 7);
    EXPECT_EQ(plan->unknownList, "ShelfUnknown.txt");
    EXPECT_EQ(plan->totalLine, "Total: 16 added, 3 already had, 1 refused; 7 files no DAT knows (ShelfUnknown.txt)");
    // A step whose name holds ": " stays a step: the summary is read from the end.
    EXPECT_EQ(plan->steps, (std::vector<AddSteps>{
                               {"NES", {"/new/a.nes -> NESRen/Alpha (U).nes", "Name taken, not moved: /new/b.nes"}},
                               {"SNES", {"/new/c.sfc -> SNESRen/Gamma: Zero (J).sfc"}}}));
    // Two steps for NES and one for SNES. Section headings and the blank line do not count.
    EXPECT_EQ(plan->stepCount(), 3u);
}

TEST(AddRomsPlan, SummaryOfARealRunAndOutputsWithoutATotal) {
    // A real run has no sections, so there are no steps, and no closing line, so dryRun is false.
    // "1 file" in the singular must be read as well, and without a name in brackets the list's
    // name stays empty.
    const auto real = parseAddOutput("GBx: 1 added, 0 already had, 0 refused\nTotal: 1 added, 0 already had, 0 refused; 1 file no DAT knows\n");
    ASSERT_TRUE(real.ok());
    EXPECT_FALSE(real->dryRun);
    EXPECT_TRUE(real->steps.empty());
    EXPECT_EQ(real->systems.at(0).displayname, "Nintendo Gameboy/Gameboy Color");
    EXPECT_EQ(real->unknown, 1);
    EXPECT_EQ(real->unknownList, "");
    // In turn: no output, a system's row without a total, a total without numbers, and text after
    // the total. Of lines after the total, the dry run's closing line is accepted, as kDryRun
    // shows, but other text makes the output unreadable.
    for (const char* broken : {"", "NES: 1 added, 0 already had, 0 refused\n", "Total: some added\n",
                               "Total: 1 added, 0 already had, 0 refused\nmore text\n"})
        EXPECT_FALSE(parseAddOutput(broken).ok()) << broken;
}

TEST(AddRomsPlan, EachModeGivesItsArguments) {
    // Copying is the tool's default and has no flag of its own. The flag of another mode comes
    // after the shelf, then --dry-run, and the folder is last.
    const struct {
        AddMode mode;
        bool dryRun;
        Args arguments;
    } cases[] = {
        {AddMode::copy, true, {"add", "--shelf", "/my shelf", "--dry-run", "/new dumps"}},
        {AddMode::move, true, {"add", "--shelf", "/my shelf", "--move", "--dry-run", "/new dumps"}},
        {AddMode::link, true, {"add", "--shelf", "/my shelf", "--link", "--dry-run", "/new dumps"}},
        {AddMode::copy, false, {"add", "--shelf", "/my shelf", "/new dumps"}},
        {AddMode::move, false, {"add", "--shelf", "/my shelf", "--move", "/new dumps"}},
    };
    for (const auto& c : cases) EXPECT_EQ(addArguments("/my shelf", c.mode, c.dryRun, "/new dumps"), c.arguments);
}

TEST(AddModeLogic, OpensOnCopyAndCancelGivesNothing) {
    AddModeLogic dialog;
    dialog.FormShow("/new");
    dialog.checkMode(AddMode::link);
    // Accepting is what turns the checked button into a choice, and it closes the dialog too.
    dialog.Button1Click();
    EXPECT_EQ(dialog.choice(), AddMode::link);
    EXPECT_FALSE(dialog.shown);
    dialog.FormShow("/new");  // copy again, whatever was chosen before
    EXPECT_TRUE(dialog.copyradio.checked && !dialog.moveradio.checked && !dialog.linkradio.checked);
    dialog.checkMode(AddMode::move);
    // Closing without accepting gives no choice, although "move" is checked, and the "link" of the
    // first showing must not come back.
    dialog.FormClose();
    EXPECT_EQ(dialog.choice(), std::nullopt);
}

TEST(AddPlanLogic, StepsOnRequestAndNothingToApplyWithoutAdditions) {
    AddPlanLogic dialog;
    // The last argument is a note from the tool. It is not empty, so the messages label is shown;
    // the second showing below passes an empty one and the label is hidden.
    dialog.FormShow(*parseAddOutput(kDryRun), "/new", AddMode::move, "SNES: no ROM folder, passed over");
    EXPECT_EQ(dialog.showsteps.caption, "Show all &steps (3)");
    EXPECT_FALSE(dialog.stepsview.visible);
    EXPECT_TRUE(dialog.messageslb.visible);
    dialog.setShowsteps(true);
    EXPECT_TRUE(dialog.stepsview.visible);
    // One heading for each system with its steps indented by four blanks, which makes five lines
    // for three steps.
    EXPECT_EQ(dialog.steplines, (Args{"[NES] Nintendo NES/Famicom", "    /new/a.nes -> NESRen/Alpha (U).nes",
                                      "    Name taken, not moved: /new/b.nes", "[SNES] Nintendo Super NES/Famicom",
                                      "    /new/c.sfc -> SNESRen/Gamma: Zero (J).sfc"}));
    dialog.Button1Click();
    EXPECT_TRUE(dialog.applied());

    // Showing the dialog again must undo the first showing: the steps were open and the plan was
    // applied. This plan adds nothing and has no steps, so there is nothing to apply or to unfold.
    dialog.FormShow(*parseAddOutput("NES: 0 added, 2 already had, 0 refused\nTotal: 0 added, 2 already had, 0 refused\n"),
                    "/new", AddMode::copy, "");
    EXPECT_FALSE(dialog.Button1.enabled);
    EXPECT_FALSE(dialog.showsteps.enabled || dialog.stepsview.visible || dialog.messageslb.visible);
    // The call goes past the disabled button. The handler has to refuse by itself, and the dialog
    // stays open.
    dialog.Button1Click();
    EXPECT_TRUE(dialog.shown);
    dialog.Button2Click();
    EXPECT_FALSE(dialog.applied());
}

// FormCreate alone locates no tool. That is checked before the folder is asked for, so the user
// does not choose one in vain.
TEST_F(AddRoms, WithoutALocatedToolNothingRuns) {
    form.AddRoms1Click();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_NE(desktop.messages[0].find("No system has its audit tool located"), std::string::npos);
    EXPECT_TRUE(desktop.directoryRequests.empty());
    EXPECT_TRUE(desktop.toolRuns.empty());
}

TEST_F(AddRoms, CancellingTheFolderOrTheModeRunsNothing) {
    locate(kN64);
    form.AddRoms1Click();  // no folder queued: the chooser is cancelled
    ASSERT_EQ(desktop.directoryRequests.size(), 1u);
    // The second part of a request is the folder the chooser opens on. Nothing has been chosen
    // yet, so it is the home folder.
    EXPECT_EQ(desktop.directoryRequests[0].second, desktop.home);
    EXPECT_TRUE(modeAsked.empty());

    modeAnswer.reset();
    desktop.setNextDirectory(folder);
    form.AddRoms1Click();
    EXPECT_EQ(modeAsked, std::vector<fs::path>{folder});
    form.AddRoms1Click();
    // The folder is remembered as soon as it is chosen, even though the mode dialog after it was
    // cancelled.
    EXPECT_EQ(desktop.directoryRequests.at(2).second, folder);  // it opens on the folder chosen last
    EXPECT_TRUE(desktop.toolRuns.empty());
    EXPECT_TRUE(desktop.errors.empty() && desktop.messages.empty());
}

TEST_F(AddRoms, TheFirstLocatedToolInSelectorOrderPlansThenAppliesEachMode) {
    desktop.executeTools = true;
    locate(kN64);                                // record 7, after Intellivision in the selector
    // Intellivision is located second and has the higher record, 18 against 7, but stands at
    // position 7 before N64 at 8. It is chosen, so neither the order of locating nor the record
    // number decides.
    const fs::path intv = locate(kIntellivision);  // record 18
    const std::string shelf = fs::absolute(prog).string(), from = folder.string();
    const struct {
        AddMode mode;
        Args flags;
    } cases[] = {{AddMode::copy, {}}, {AddMode::move, {"--move"}}, {AddMode::link, {"--link"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        desktop.toolRuns.clear();
        desktop.messages.clear();
        plansShown.clear();
        fs::remove(prog / "standin-calls.txt");
        const auto before = form.shelfchanges;
        modeAnswer = c.mode;
        desktop.setNextDirectory(folder);
        form.AddRoms1Click();

        ASSERT_EQ(desktop.toolRuns.size(), 2u);
        // The two expected command lines are built from one beginning, so that the dry run and the
        // real run differ in --dry-run and nothing else. A plan made with other arguments would
        // not describe what Apply does.
        Args dry{"add", "--shelf", shelf};
        dry.insert(dry.end(), c.flags.begin(), c.flags.end());
        Args real = dry;
        dry.push_back("--dry-run");
        dry.push_back(from);
        real.push_back(from);
        for (const auto& [run, arguments] : {std::pair{desktop.toolRuns[0], dry}, std::pair{desktop.toolRuns[1], real}}) {
            EXPECT_EQ(run.command.program, intv);
            EXPECT_EQ(run.command.arguments, arguments);
            // The form reads the plan and the total from the output, so the run must hand back the
            // whole of it and not go to a terminal.
            EXPECT_TRUE(run.command.wholeOutput && !run.command.inTerminal);
            EXPECT_EQ(run.workdir, prog);
        }
        // The folder's blank reached the tool inside one argument.
        const auto calls = readLines(prog / "standin-calls.txt");
        ASSERT_TRUE(calls.ok());
        ASSERT_EQ(calls->size(), 2u);
        // The log separates arguments by tabs. A folder split at its blank would have a tab inside
        // its name and not match.
        EXPECT_TRUE(calls->at(0).ends_with("\t--dry-run\t" + from));
        ASSERT_EQ(plansShown.size(), 1u);
        EXPECT_EQ(plansShown[0].stepCount(), 4u);
        EXPECT_EQ(plansShown[0].systems.size(), 2u);
        EXPECT_FALSE(desktop.toolRuns[1].caption.find("--dry-run") != std::string::npos);

        // The counter moves when the shelf has to be read again, which is how the test sees that
        // the new files are noticed.
        EXPECT_GT(form.shelfchanges, before);
        EXPECT_EQ(form.statusbar.caption, "Total: 3 added, 1 already had, 1 refused; 2 files no DAT knows (ShelfUnknown.txt)");
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_NE(desktop.messages[0].find("Nintendo NES/Famicom: 2 added, 1 already had, 1 refused"), std::string::npos);
        EXPECT_TRUE(desktop.errors.empty() && desktop.warnings.empty());
    }
}

TEST_F(AddRoms, CancelOnThePlanChangesNothing) {
    locate(kN64);
    applyAnswer = false;
    // Here no program is run: the desktop hands out the queued outcomes in order. One is enough,
    // as the cancelled plan must not lead to a second run.
    desktop.nextToolOutcomes = {printed(kDryRun)};
    desktop.setNextDirectory(folder);
    form.AddRoms1Click();
    EXPECT_EQ(desktop.toolRuns.size(), 1u);
    ASSERT_EQ(plansShown.size(), 1u);
    EXPECT_EQ(plansShown[0].total.added, 16);
    EXPECT_EQ(form.statusbar.caption, "Adding ROMs was cancelled: nothing was changed.");
}

TEST_F(AddRoms, FailingAndStoppedRunsAreSaid) {
    locate(kN64);
    // A tool that never started has no exit code worth reading, so the message comes from its
    // error text.
    ToolOutcome notStarted;
    notStarted.started = false;
    notStarted.error = "permission denied";
    ToolOutcome cancelled;
    // A stopped tool still prints its summary. After Apply its total is reported; after a dry run
    // the output is not used as a plan.
    cancelled.exitCode = kToolStoppedOnRequest;
    cancelled.stopRequested = true;
    cancelled.output = "NES: 1 added, 0 already had, 0 refused\nTotal: 1 added, 0 already had, 0 refused\n";
    // Exit code 2 means that the tool refused its arguments. Its own words are in the error output
    // and not in the normal output.
    ToolOutcome badArguments = printed("", 2);
    badArguments.errorOutput = "DaviN64.exe: unknown verb add\n";
    const std::string someFailed = "NES: 1 added, 0 already had, 1 refused\nTotal: 1 added, 0 already had, 1 refused\n";
    // For each case: the outcomes in the order of the runs, how many runs and boxes of each kind
    // must follow, whether the shelf counter moves, and the text left in the status bar. A single
    // outcome means that the dry run already ends the matter.
    const struct {
        const char* what;
        std::vector<ToolOutcome> outcomes;
        std::size_t runs, errors, warnings, messages;
        bool refreshed;
        std::string status;
    } cases[] = {
        {"dry run refused its arguments", {badArguments}, 1, 1, 0, 0, false,
         "DaviN64.exe did not take the arguments of \"add\": it may be a tool that cannot add ROMs."},
        {"dry run stopped", {cancelled}, 1, 0, 0, 0, false, "Adding ROMs was stopped while planning: nothing was changed."},
        {"dry run printed no plan", {printed("nothing\n")}, 1, 1, 0, 0, false, "The plan of DaviN64.exe could not be read."},
        {"apply could not start", {printed(kDryRun), notStarted}, 2, 1, 0, 0, false,
         "Cannot start DaviN64.exe: permission denied"},
        {"some steps failed", {printed(kDryRun), printed(someFailed, 4)}, 2, 0, 1, 0, true,
         "Some steps failed. Total: 1 added, 0 already had, 1 refused"},
        {"apply stopped", {printed(kDryRun), cancelled}, 2, 0, 0, 1, true,
         "Stopped on request. Total: 1 added, 0 already had, 0 refused"},
        {"apply ended by a signal", {printed(kDryRun), ToolOutcome{true, "", 0, true, {}}}, 2, 1, 0, 0, true,
         "DaviN64.exe was ended by a signal."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.toolRuns.clear();
        desktop.errors.clear();
        desktop.warnings.clear();
        desktop.messages.clear();
        // assign replaces the queue, so an outcome that a case did not use cannot reach the next
        // one.
        desktop.nextToolOutcomes.assign(c.outcomes.begin(), c.outcomes.end());
        const auto before = form.shelfchanges;
        desktop.setNextDirectory(folder);
        form.AddRoms1Click();
        EXPECT_EQ(desktop.toolRuns.size(), c.runs);
        EXPECT_EQ(desktop.errors.size(), c.errors);
        EXPECT_EQ(desktop.warnings.size(), c.warnings);
        EXPECT_EQ(desktop.messages.size(), c.messages);
        // The shelf is read again once the real run has started, even if it was stopped, failed in
        // part or ended by a signal, since files may have changed by then. After a dry run or a
        // failed start nothing can have changed, and the counter stays.
        EXPECT_EQ(form.shelfchanges != before, c.refreshed);
        EXPECT_EQ(form.statusbar.caption, c.status);
    }
    // What the tool said reaches the user.
    desktop.errors.clear();
    // The first case once more, this time for the text of the error box: it carries the tool's
    // error output, which the status bar leaves out.
    desktop.nextToolOutcomes = {badArguments};
    desktop.setNextDirectory(folder);
    form.AddRoms1Click();
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find("unknown verb add"), std::string::npos);
}
