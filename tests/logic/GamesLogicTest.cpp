// SPDX-License-Identifier: GPL-3.0-or-later
// The games window's logic: the statuses from the audit tool's CSV report or from a Have and a
// Miss list, the filter, the order, the counts and the folder a double-click opens.
#include "logic/GamesLogic.h"

#include "MainFormFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives the logic behind the games window with a fake desktop in place of the tool and the
// dialogs. A report reaches it as in real use: opening a system starts a tool run, the fake run
// writes prepared CSV text into the cache directory, and the logic reads it and calls back when
// there is something to show. The tool and the roms directory must be chosen before opening, and
// the text to write must be set before the run. One test uses Have and Miss lists instead, and the
// last checks the misnaming rule by itself.
constexpr int kNes = 10;
// Ten columns, which a row must match in number. The line end is included so that rows can be
// appended directly.
constexpr const char* kHeader = "system,game,status,path,roms,missing_roms,regions,languages,kinds,chosen\r\n";

/** A report as the tool writes it: DAT order, a duplicate after its game, the unknown files last. */
std::string report() {
    // Seven rows that give six lines and one unknown file. Beta is "had" here but lies in
    // renamed.zip, so it turns into misnamed. The Tom row needs CSV quoting: commas inside the
    // fields and quotes written double. Gamma has no path because it is missing.
    return std::string(kHeader) +
           "NES,Alpha (USA),had,Alpha (USA).nes,1/1,,USA,En,,yes\r\n"
           "NES,Alpha (USA),duplicate,copies/Alpha (USA) [b].nes,1/1,,USA,En,,\r\n"
           "NES,Beta (Japan),had,renamed.zip/beta.nes,1/1,,JPN,Ja,,no\r\n"
           "NES,\"Tom, Jerry & \"\"Co\"\" (Europe)\",incomplete,\"sub/\"\"Tom\"\".zip/a.prg\",1/2,\"b.chr; c, d.chr\",EUR,En; Fr; De,,yes\r\n"
           "NES,Gamma (USA),missing,,0/1,,USA,En,,yes\r\n"
           "NES,Delta (Japan),had,Delta (Japan)/track.bin,1/1,,JPN,Ja,,yes\r\n"
           ",,unknown,stray.txt,,,,,,\r\n";
}

struct GamesWindowLogic : MainFormFixture {
    GamesLogic games{state, desktop};
    // Raised by the callback given to open, so it stays at 0 when the window was not to be shown.
    int shownCount = 0;

    GamesWindowLogic() {
        form.datenvironment = {(root / "data").string(), (root / "nosys").string(), desktop.home.string()};
        form.FormCreate(prog);
        // Points into the test's own directory; reopen writes its reports to this same place, so
        // the two must agree.
        games.cachedir = root / "cache/shelfwarden";
    }
    /** Opens NES with the report as the tool would have left it. */
    void openWithReport(const std::string& text) {
        choose(kNes, ownTool());
        form.setDirectory(roms);
        reopen(text);
    }
    /** Opens NES again, the tool's run writing `text` as its report. */
    void reopen(const std::string& text) {
        // The text is captured by value because the hook stays set after reopen returns and would
        // run again on a later open.
        desktop.whileRunning = [this, text](const FakeDesktop::ToolRun&) { writeBytes(games.cachedir / "games-NES.csv", text); };
        // The fake desktop reports the tool's outcome before runTool returns, so shownCount can be
        // checked right after this call.
        games.open(kNes, [this] { ++shownCount; });
    }
    std::vector<std::string> visibleGames() const {
        std::vector<std::string> names;
        // line gives nothing past the last line shown, which ends the loop. The names therefore
        // follow the current filter and order.
        for (std::size_t i = 0; games.line(i); ++i) names.push_back(games.line(i)->game);
        return names;
    }
};

TEST_F(GamesWindowLogic, StatusesFromTheToolsCsvReport) {
    // Both this option and the file below must be in place before opening: one becomes the --1g1r
    // argument, the other fills the better field of Beta (Japan).
    games.onegame.onegame = true;
    writeBytes(roms / "NESBetter.txt", "Beta (Japan) -> Beta (USA)\r\n");
    openWithReport(report());
    ASSERT_EQ(shownCount, 1) << (desktop.errors.empty() ? "" : desktop.errors.front());

    ASSERT_EQ(desktop.toolRuns.size(), 1u);
    const auto& run = desktop.toolRuns.front();
    EXPECT_EQ(run.workdir, roms);
    EXPECT_EQ(run.command.arguments.front(), "list");
    EXPECT_THAT(run.command.arguments, ::testing::Contains("--1g1r"));
    const auto csv = std::find(run.command.arguments.begin(), run.command.arguments.end(), "--report-csv");
    // The next line reads the argument after the option, so the option must have been found.
    ASSERT_NE(csv, run.command.arguments.end());
    EXPECT_EQ(fs::path(*(csv + 1)), games.cachedir / "games-NES.csv");

    ASSERT_EQ(games.table.lines.size(), 6u);
    std::vector<std::string> statuses;
    for (const GameLine& line : games.table.lines) statuses.emplace_back(gameStatusText(line.status));
    // Beta changes from "had" to "misnamed" because its archive is called renamed. Delta stays
    // "had": its file is track.bin, but the folder bears the game's name.
    EXPECT_THAT(statuses, ElementsAre("had", "duplicate", "misnamed", "incomplete", "missing", "had"));
    const GameLine& tom = games.table.lines[3];
    EXPECT_EQ(tom.game, "Tom, Jerry & \"Co\" (Europe)");
    EXPECT_EQ(tom.path, "sub/\"Tom\".zip/a.prg");
    EXPECT_EQ(tom.missingRoms, "b.chr; c, d.chr");
    EXPECT_EQ(tom.languages, "En; Fr; De");
    EXPECT_EQ(games.table.lines[2].better, "Beta (USA)");
    EXPECT_EQ(games.table.lines[2].chosen, "no");
    EXPECT_TRUE(games.onegameColumns);
    EXPECT_FALSE(games.fromLists);
    EXPECT_EQ(games.table.unknown, 1u);
    // Sorted, each region once, and without an entry for the empty region of the unknown file.
    EXPECT_THAT(games.regions, ElementsAre("EUR", "JPN", "USA"));
    // The games are Alpha, Beta, Tom, Gamma and Delta. The three had are Alpha, Beta and Delta,
    // with the misnamed Beta among them. The duplicate is no game of its own but is a line, hence
    // 6 shown.
    EXPECT_EQ(games.countsText(), "5 games: 3 had (1 misnamed), 1 incomplete, 1 missing \u00b7 1 duplicate \u00b7 1 unknown file \u00b7 6 shown");
    EXPECT_EQ(games.title, "Games of Nintendo NES/Famicom");
}

TEST_F(GamesWindowLogic, AnotherToolShowsWhatTheHaveAndMissListsTell) {
    choose(kNes, tool(kNes));
    form.setDirectory(roms);
    // Neither list exists yet, which gives a message and not an error, and no window.
    games.open(kNes, [this] { ++shownCount; });
    EXPECT_EQ(shownCount, 0);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_THAT(desktop.messages.front(), HasSubstr("run List first"));

    // B stands before A in the file, while the window shows the games of both lists in one order
    // by name.
    writeBytes(roms / "NESHave.txt", " You have 2 of 3 known NES/Famicom\r\n\r\nB game\r\nA game\r\n");
    writeBytes(roms / "NESMiss.txt", " You are missing 1 of 3 known NES/Famicom\r\n\r\nC game\r\n");
    games.open(kNes, [this] { ++shownCount; });
    ASSERT_EQ(shownCount, 1);
    EXPECT_TRUE(desktop.toolRuns.empty());  // the collection is never read for the window
    EXPECT_TRUE(games.fromLists);
    EXPECT_THAT(games.source, HasSubstr("is not shelfwarden-audit"));
    EXPECT_THAT(visibleGames(), ElementsAre("A game", "B game", "C game"));
    EXPECT_EQ(games.table.lines[0].status, GameStatus::had);
    EXPECT_EQ(games.table.lines[2].status, GameStatus::missing);
    // Parts that would be zero, such as duplicates or unknown files, are left out of the text.
    EXPECT_EQ(games.countsText(), "3 games: 2 had, 1 missing \u00b7 3 shown");
    games.rowDblClick(0);
    EXPECT_THAT(desktop.explored, ElementsAre(roms));  // the lists name no file
    games.rowDblClick(2);
    EXPECT_THAT(desktop.messages.back(), HasSubstr("C game is not in the collection"));
}

TEST_F(GamesWindowLogic, FilterAndOrderChooseTheLinesShown) {
    openWithReport(report());
    ASSERT_EQ(shownCount, 1);
    using S = std::optional<GameStatus>;
    const struct {
        std::string text;
        S status;
        std::string region;
        std::vector<std::string> shown;
    } cases[] = {
        {"", S{}, "", {"Alpha (USA)", "Alpha (USA)", "Beta (Japan)", "Tom, Jerry & \"Co\" (Europe)", "Gamma (USA)", "Delta (Japan)"}},
        {"", GameStatus::had, "", {"Alpha (USA)", "Beta (Japan)", "Delta (Japan)"}},  // the misnamed are had too
        {"", GameStatus::misnamed, "", {"Beta (Japan)"}},
        {"", GameStatus::duplicate, "", {"Alpha (USA)"}},
        {"", S{}, "JPN", {"Beta (Japan)", "Delta (Japan)"}},
        {"RENAMED", S{}, "", {"Beta (Japan)"}},  // the path counts, in any case
        {"jerry", GameStatus::incomplete, "EUR", {"Tom, Jerry & \"Co\" (Europe)"}},
        {"gamma", GameStatus::had, "", {}},
    };
    for (const auto& c : cases) {
        // Each call replaces all three conditions, and a line must meet them all: "gamma" finds a
        // game, but that game is not had, so nothing is shown. An empty text, no status and an
        // empty region set no limit.
        games.setFilter(c.text, c.status, c.region);
        EXPECT_EQ(visibleGames(), c.shown) << c.text << " " << c.region;
        EXPECT_EQ(games.counts().shown, c.shown.size());
        EXPECT_EQ(games.counts().games, 5u);  // the counts are the system's, whatever is shown
    }
    games.setFilter("", std::nullopt, "");
    games.sortBy(GameColumn::game, false);
    EXPECT_THAT(visibleGames(), ElementsAre("Alpha (USA)", "Alpha (USA)", "Beta (Japan)", "Delta (Japan)", "Gamma (USA)",
                                            "Tom, Jerry & \"Co\" (Europe)"));
    // The order of statuses is not alphabetical: descending, it starts with duplicate and ends
    // with had.
    games.sortBy(GameColumn::status, true);
    EXPECT_EQ(games.line(0)->status, GameStatus::duplicate);
    EXPECT_EQ(games.line(5)->status, GameStatus::had);
    games.sortBy(GameColumn::regions, false);
    // The order by region outlives the change of filter: the two JPN lines come before the USA
    // one. The duplicate Alpha does not pass as had.
    games.setFilter("a", GameStatus::had, "");
    EXPECT_THAT(visibleGames(), ElementsAre("Beta (Japan)", "Delta (Japan)", "Alpha (USA)"));
    games.sortBy(std::nullopt, false);  // back to the report's order
    EXPECT_THAT(visibleGames(), ElementsAre("Alpha (USA)", "Beta (Japan)", "Delta (Japan)"));
}

TEST_F(GamesWindowLogic, DoubleClickOpensTheFolderThatHoldsTheGame) {
    openWithReport(report());
    ASSERT_EQ(shownCount, 1);
    const struct {
        std::size_t row;
        std::optional<fs::path> folder;
    } cases[] = {
        {0, roms}, {1, roms / "copies"}, {2, roms}, {3, roms / "sub"}, {4, std::nullopt}, {5, roms / "Delta (Japan)"},
    };
    // The folder is the one that holds the file or the archive, never a path inside the archive:
    // "sub/\"Tom\".zip/a.prg" gives sub, and "renamed.zip/beta.nes" gives the roms directory.
    // Delta's loose file gives its own folder, and the missing Gamma gives none.
    for (const auto& c : cases) EXPECT_EQ(games.containingFolder(*games.line(c.row)), c.folder) << c.row;
    games.rowDblClick(3);
    EXPECT_THAT(desktop.explored, ElementsAre(roms / "sub"));
    games.rowDblClick(4);
    EXPECT_THAT(desktop.messages.back(), HasSubstr("Gamma (USA) is not in the collection"));
    // exploreDirectory now answers false, which must end in an error that names the folder.
    desktop.desktopOpens = false;
    games.rowDblClick(0);
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_THAT(desktop.errors.front(), HasSubstr(roms.string()));
}

TEST_F(GamesWindowLogic, AReportThatCannotBeReadIsAnErrorNamingIt) {
    const fs::path csv = root / "cache/shelfwarden/games-NES.csv";
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"", "the file is empty"},
        {"system,game\r\nNES,A\r\n", "names no column \"status\""},
        {std::string(kHeader) + "NES,A,had,a.nes\r\n", "line 2 has 4 fields where the header has 10"},
        {std::string(kHeader) + "NES,A,owned,a.nes,1/1,,,,,\r\n", "line 2 has the status \"owned\""},
        {std::string(kHeader) + "NES,\"A,had,a.nes,1/1,,,,,\r\n", "line 2: a quoted field is never closed"},
        {std::string("\x89PNG\0\0\r\n", 8), "a NUL byte"},
    };
    choose(kNes, ownTool());
    form.setDirectory(roms);
    for (const auto& c : cases) {
        // Cleared for each case, so that the single error expected below belongs to this one.
        desktop.errors.clear();
        reopen(c.text);
        EXPECT_EQ(shownCount, 0) << c.says;
        ASSERT_EQ(desktop.errors.size(), 1u) << c.says;
        EXPECT_THAT(desktop.errors.front(), HasSubstr(csv.string())) << c.says;
        EXPECT_THAT(desktop.errors.front(), HasSubstr(c.says));
    }

    // A run that ends well but writes no report: the one an earlier run left is not shown.
    desktop.errors.clear();
    writeBytes(csv, report());
    // The hook of the last case would overwrite the good report with the NUL bytes, and the error
    // would then prove nothing about old reports.
    desktop.whileRunning = nullptr;
    games.open(kNes, [this] { ++shownCount; });
    EXPECT_EQ(shownCount, 0);
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_THAT(desktop.errors.front(), HasSubstr(csv.string()));

    // A run that failed leaves the window closed, with the tool's words.
    desktop.errors.clear();
    // Reported by the next run because no outcome is queued and tools are not executed.
    desktop.toolOutcome.exitCode = 1;
    desktop.toolOutcome.errorOutput = "DaviNES.exe: no DAT found\n";
    games.open(kNes, [this] { ++shownCount; });
    EXPECT_EQ(shownCount, 0);
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_THAT(desktop.errors.front(), HasSubstr("no DAT found"));
}

// An archive is judged by its own name, not by its entries: "Alpha.zip/Alpha (USA).nes" is
// misnamed, "Alpha (USA).zip/alpha.nes" is not. Folders above the archive do not count, and a
// folder named after the game covers the files in it.
TEST(GamesMisnamed, TheFileOrArchiveOrFolderCarriesTheGamesName) {
    const struct {
        // May hold a character that a file name cannot: for "AC/DC (USA)" the file AC_DC (USA).nes
        // counts as rightly named.
        const char* game;
        // Several files are divided by "; ", and one wrong name among them is enough: "Alpha
        // (USA).nes; other.nes" is misnamed.
        const char* path;
        bool misnamed;
    } cases[] = {
        {"Alpha (USA)", "Alpha (USA).nes", false},
        {"Alpha (USA)", "Alpha (USA).zip/alpha.nes", false},
        {"Alpha (USA)", "sub/Alpha (USA).7z/x/y.nes", false},
        {"Alpha (USA)", "Alpha (USA)/disc.bin; Alpha (USA)/disc.cue", false},
        {"Alpha (USA)", "alpha.nes", true},
        {"Alpha (USA)", "Alpha.zip/Alpha (USA).nes", true},
        {"Alpha (USA)", "Alpha (USA).nes; other.nes", true},
        {"Alpha (USA)", "Alpha (Europe).nes", true},
        {"AC/DC (USA)", "AC_DC (USA).nes", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isMisnamed(c.game, c.path), c.misnamed) << c.game << " in " << c.path;
}

}  // namespace
}  // namespace sw::test
