// SPDX-License-Identifier: GPL-3.0-or-later
// Settings > "One Game, One ROM…": the dialog's rules, preferences.ini, and the options our tool's runs get.
#include "logic/OneGameLogic.h"

#include "MainFormFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Follows the one-game choice from the dialog to the arguments of a tool run. The OneGameDialog
// tests drive OneGameLogic by itself; the OneGameRuns tests go through the main window, where a
// callback takes the dialog's place and returns a prepared answer. There start() creates the
// window, locates a tool, sets the ROM directory and gives that answer once, so the commands that
// follow are checked against a choice already made. The same choice is also followed into
// preferences.ini and back.
constexpr int kNes = 10;

// Writes each row as its code with + for checked or - for unchecked, so one comparison covers both
// order and state. A list shorter than count gives fewer rows instead of being read past its end.
std::vector<std::string> codes(const OrderList& list, std::size_t count) {
    std::vector<std::string> first;
    for (std::size_t i = 0; i < count && i < list.entries.size(); ++i)
        first.push_back(list.entries[i].code + (list.entries[i].checked ? "+" : "-"));
    return first;
}

TEST(OneGameDialog, ListsStartWithTheChosenOrderAndUpDownMoveTheCurrentRow) {
    test::FakeDesktop desktop;
    OneGameLogic dialog(desktop);
    OneGamePreferences saved;
    saved.onegame = true;
    saved.regions = {"EUR", "USA"};
    saved.languages = {"Fr"};
    dialog.FormShow(saved);
    // The saved codes come first, checked and in their saved order; the remaining codes follow
    // unchecked.
    EXPECT_THAT(codes(dialog.regions, 4), ElementsAre("EUR+", "USA+", "WORLD-", "JPN-"));
    EXPECT_THAT(codes(dialog.languages, 2), ElementsAre("Fr+", "En-"));
    // Putting the chosen codes first must neither lose nor repeat a row.
    EXPECT_EQ(dialog.regions.entries.size(), oneGameRegionCodes().size());
    // At the top, only Down can move.
    EXPECT_FALSE(dialog.regions.up.enabled);
    EXPECT_TRUE(dialog.regions.down.enabled);

    dialog.downClick(dialog.regions);
    EXPECT_THAT(codes(dialog.regions, 2), ElementsAre("USA+", "EUR+"));
    // The current row moves along with its entry: EUR went from row 0 to row 1, so another click
    // would move EUR again.
    EXPECT_EQ(dialog.regions.current, 1);
    // Checking a row also makes it the current one. The two Up clicks therefore carry WORLD from
    // row 2 to row 0; had EUR stayed current, the order would have come out as EUR, USA, WORLD.
    dialog.checkRow(dialog.regions, 2, true);  // WORLD joins the order after EUR
    dialog.upClick(dialog.regions);
    dialog.upClick(dialog.regions);
    EXPECT_THAT(dialog.preferences().regions, ElementsAre("WORLD", "USA", "EUR"));
    EXPECT_FALSE(dialog.regions.up.enabled);
    // Row 2 is EUR by now. An unchecked row keeps its place in the list but drops out of the
    // preferences.
    dialog.checkRow(dialog.regions, 2, false);
    EXPECT_THAT(dialog.preferences().regions, ElementsAre("WORLD", "USA"));

    dialog.selectRow(dialog.languages, static_cast<int>(dialog.languages.entries.size()) - 1);
    EXPECT_FALSE(dialog.languages.down.enabled);
    dialog.downClick(dialog.languages);  // nothing below the last row
    EXPECT_EQ(dialog.languages.current, static_cast<int>(dialog.languages.entries.size()) - 1);

    dialog.setExclude(1, true);  // beta
    EXPECT_THAT(dialog.preferences().exclude, ElementsAre("beta"));

    // Switched off, nothing can be changed until it is on again; what was chosen stays.
    dialog.setOnegame(false);
    EXPECT_FALSE(dialog.regions.label.enabled);
    EXPECT_FALSE(dialog.regions.up.enabled || dialog.regions.down.enabled || dialog.exclude[0].enabled);
    // These two calls change rows directly, as a disabled control could not. They must have no
    // effect while the switch is off, so the expectations below still see beta and Fr alone.
    dialog.setExclude(0, true);
    dialog.checkRow(dialog.languages, 1, true);
    EXPECT_THAT(dialog.preferences().exclude, ElementsAre("beta"));
    EXPECT_THAT(dialog.preferences().languages, ElementsAre("Fr"));
    dialog.setOnegame(true);
    EXPECT_TRUE(dialog.exclude[0].enabled);
    // FormShow was called without the path of another tool, so there is nothing to note.
    EXPECT_FALSE(dialog.toolnote.visible);
}

TEST(OneGameDialog, OkGivesTheChoiceCancelNothingAndAnEmptyRegionOrderIsRefused) {
    test::FakeDesktop desktop;
    OneGameLogic dialog(desktop);
    // The second argument is the path of a located tool that is not the program's own, and it
    // makes the note appear.
    dialog.FormShow({}, "/tools/DaviNES.exe");
    EXPECT_TRUE(dialog.toolnote.visible);
    EXPECT_THAT(dialog.toolnote.caption, HasSubstr("/tools/DaviNES.exe, is not Shelfwarden's audit tool"));
    dialog.setOnegame(true);
    // Clearing the first four rows is enough to empty the order, as the default choice checks no
    // row beyond them.
    for (int row = 0; row < 4; ++row) dialog.checkRow(dialog.regions, row, false);
    dialog.Button1Click();
    // A refused OK leaves the window open and gives no choice, so the user can correct the order
    // and press OK again.
    EXPECT_TRUE(dialog.shown);
    EXPECT_FALSE(dialog.choice());
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_THAT(desktop.messages[0], HasSubstr("at least one region"));

    // Unchecking did not move the rows, so row 3 is still JPN.
    dialog.checkRow(dialog.regions, 3, true);
    dialog.Button1Click();
    EXPECT_FALSE(dialog.shown);
    ASSERT_TRUE(dialog.choice());
    EXPECT_TRUE(dialog.choice()->onegame);
    EXPECT_THAT(dialog.choice()->regions, ElementsAre("JPN"));

    // The window opens again with the choice just made. Cancel must then leave choice() empty and
    // not hand out the result of the earlier OK.
    dialog.FormShow(*dialog.choice());
    dialog.setOnegame(false);
    dialog.Button2Click();
    EXPECT_FALSE(dialog.shown);
    EXPECT_FALSE(dialog.choice());
    dialog.FormShow({});
    // Closing the window counts as Cancel.
    dialog.FormClose();
    EXPECT_FALSE(dialog.choice());
}

/** The main window with our tool (a link to shelfwarden-audit) or another one located for NES. */
struct OneGameRuns : test::MainFormFixture {
    // The tool path passed at each opening of the dialog; it is empty when the located tool is our
    // own.
    std::vector<std::string> foreignShown;
    // What the dialog returns: a value stands for OK, an empty optional for Cancel.
    std::optional<OneGamePreferences> answer;

    OneGameRuns() {
        form.datenvironment = {(root / "data").string(), (root / "no-system-data").string(), desktop.home.string()};
        // The callback reads answer when it is called, so a test can change it between two
        // openings of the dialog.
        form.askOneGame = [this](const OneGamePreferences&, std::string_view foreign) {
            foreignShown.emplace_back(foreign);
            return answer;
        };
    }

    void start(const fs::path& toolFile) {
        form.FormCreate(prog);
        choose(kNes, toolFile);
        form.setDirectory(roms);
        // The answer has to be in place before the click below, which calls askOneGame at once.
        // Left empty, it would count as Cancel and the tests would start without a choice.
        answer = OneGamePreferences{true, {"EUR", "USA"}, {"En"}, {"beta", "proto"}};
        form.OneGame1Click();
    }

    // Joins the arguments with single spaces. An argument that itself holds a space, such as a
    // folder path, cannot be told from two arguments in the result.
    std::string words(const ToolCommand& command) const {
        std::string text;
        for (const std::string& a : command.arguments) text += (text.empty() ? "" : " ") + a;
        return text;
    }
};

// The leading space lets this text be appended directly to a verb or to the composed parameters.
constexpr std::string_view kOptions = " --1g1r --prefer-regions EUR,USA --prefer-languages En --exclude beta,proto";

TEST_F(OneGameRuns, OurToolsStartAndGenerateRunsCarryTheOptions) {
    start(ownTool());
    EXPECT_THAT(foreignShown, ElementsAre(""));
    const std::string params = form.composeparams();
    // composeparams() leaves the one-game options out and runparams() adds them at the end, so the
    // difference between the two is exactly kOptions.
    EXPECT_EQ(form.runparams(), params + std::string(kOptions));

    form.Button3Click();
    form.Button1Click();
    ASSERT_EQ(desktop.toolRuns.size(), 2u);
    EXPECT_EQ(words(desktop.toolRuns[0].command), params + std::string(kOptions));
    EXPECT_EQ(desktop.toolRuns[0].caption, "DaviNES.exe " + params + std::string(kOptions));
    // The second button's run has a verb of its own, not the composed parameters, yet it carries
    // the same options.
    EXPECT_EQ(words(desktop.toolRuns[1].command), "rename" + std::string(kOptions));

    // Add ROMs' verb takes none of them: the tool would refuse the run.
    form.askAddMode = [](const fs::path&) { return std::optional<AddMode>(AddMode::copy); };
    // The folder is queued before the click, because the command asks for it while it runs.
    desktop.nextDirectories.push_back(root / "new");
    form.AddRoms1Click();
    ASSERT_EQ(desktop.toolRuns.size(), 3u);
    EXPECT_THAT(words(desktop.toolRuns[2].command), Not(HasSubstr("--1g1r")));

    // Switched off, the runs are as they were.
    answer->onegame = false;
    // The regions, languages and exclusions are still in the answer; clearing onegame alone is
    // enough to drop the options from the run.
    form.OneGame1Click();
    EXPECT_EQ(form.runparams(), params);
}

TEST_F(OneGameRuns, CopyBestSetRunsOurToolWithTheChoiceIntoTheFolderChosen) {
    start(ownTool());
    // An empty entry stands for a folder dialog that was cancelled. The command must then stop
    // without starting the tool.
    desktop.nextDirectories.push_back(std::nullopt);
    form.CopySet1Click();
    EXPECT_TRUE(desktop.toolRuns.empty());
    desktop.nextDirectories.push_back(root / "sd card");
    ToolOutcome done;
    done.started = true;
    done.output = "DaviNES.exe: 3 files written to " + (root / "sd card").string() + ", 0 right already, 0 removed; 0 refused\n";
    // The outcome has to be set before the click, since the message checked at the end is taken
    // from this output.
    desktop.toolOutcome = done;
    form.CopySet1Click();
    ASSERT_EQ(desktop.toolRuns.size(), 1u);
    EXPECT_EQ(words(desktop.toolRuns[0].command), "copy-set " + (root / "sd card").string() + std::string(kOptions));
    // The tool works in the ROM directory; the chosen folder is passed just as an argument.
    EXPECT_EQ(desktop.toolRuns[0].workdir, roms);
    EXPECT_THAT(desktop.messages.back(), HasSubstr("3 files written to"));
}

TEST_F(OneGameRuns, CopyBestSetNeedsOurTool) {
    start(foreignTool());
    form.CopySet1Click();
    EXPECT_TRUE(desktop.toolRuns.empty());
    // The refusal tells the user why nothing ran, instead of passing copy-set to a tool that may
    // not know the verb.
    EXPECT_THAT(desktop.messages.back(), HasSubstr("is not shelfwarden-audit"));
}

TEST_F(OneGameRuns, AnotherToolGetsNoneOfTheOptionsAndTheDialogSaysSo) {
    const fs::path tool = foreignTool();
    start(tool);
    // The dialog is given the tool's path, which is what makes its note appear in OneGameLogic.
    EXPECT_THAT(foreignShown, ElementsAre(tool.string()));
    form.Button3Click();
    form.Button1Click();
    ASSERT_EQ(desktop.toolRuns.size(), 2u);
    // The choice was made in start(), yet the run has just the composed parameters: the options
    // depend on the tool as well as on the switch.
    EXPECT_EQ(words(desktop.toolRuns[0].command), form.composeparams());
    EXPECT_EQ(words(desktop.toolRuns[1].command), "rename");
    EXPECT_THAT(desktop.toolRuns[0].caption, Not(HasSubstr("--1g1r")));
}

TEST_F(OneGameRuns, OkSavesPreferencesCancelLeavesThemAndTheNextStartReadsThem) {
    // The choice is saved even when another tool is located; the tool affects the runs, not
    // preferences.ini.
    start(foreignTool());
    const fs::path file = prog / "preferences.ini";
    // The whole file is compared, so the order of the keys, the commas and the CRLF endings are
    // fixed here. A key added to the file for good would break this test.
    EXPECT_EQ(readBytes(file), "onegame=1\r\nregions=EUR,USA\r\nlanguages=En\r\nexclude=beta,proto\r\n");
    // From here on the dialog returns nothing, so neither the window's preferences nor the file
    // may change.
    answer.reset();
    form.OneGame1Click();
    EXPECT_EQ(form.onegame.regions, (std::vector<std::string>{"EUR", "USA"}));
    EXPECT_EQ(readBytes(file), "onegame=1\r\nregions=EUR,USA\r\nlanguages=En\r\nexclude=beta,proto\r\n");

    curator again;
    // A second window with its own state shares just the program directory, so equal preferences
    // must have come through the file.
    MainFormLogic next{again, desktop};
    next.FormCreate(prog);
    EXPECT_EQ(next.onegame, form.onegame);
    EXPECT_THAT(desktop.warnings, IsEmpty());
}

TEST_F(OneGameRuns, AMalformedFileIsNamedLineByLineAndTheRestIsUsed) {
    // Two of the four lines are bad: the second has no equals sign and the fourth has an unknown
    // key. The file is written first because FormCreate reads it.
    writeBytes(prog / "preferences.ini", "onegame=1\r\nregions USA\r\nlanguages=Ja\r\nshade=dark\r\n");
    form.FormCreate(prog);
    // Both bad lines are named in one warning, not in one each.
    ASSERT_EQ(desktop.warnings.size(), 1u);
    EXPECT_THAT(desktop.warnings[0], HasSubstr((prog / "preferences.ini").string() + ", line 2: \"regions USA\" is not key=value"));
    EXPECT_THAT(desktop.warnings[0], HasSubstr("line 4: the key \"shade\" is not known"));
    EXPECT_THAT(desktop.warnings[0], HasSubstr("The rest of preferences.ini is used."));
    EXPECT_TRUE(form.onegame.onegame);
    EXPECT_THAT(form.onegame.languages, ElementsAre("Ja"));
    // The malformed regions line is passed over as a whole, so the order stays at its default. Had
    // the line been taken, USA would stand alone.
    EXPECT_THAT(form.onegame.regions, ElementsAre("USA", "WORLD", "EUR", "JPN"));
}

}  // namespace
}  // namespace sw
