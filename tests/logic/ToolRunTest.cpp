// SPDX-License-Identifier: GPL-3.0-or-later
// Running the audit tool and Generate, end to end with the stand-in tool.
#include "logic/MainFormLogic.h"

#include "MainFormFixture.h"

#include "core/LineReader.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace sw;
using sw::test::FakeDesktop;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;
namespace fs = std::filesystem;

namespace {

constexpr int kNes = 10, kN64 = 8;

/** Sets an environment variable for the stand-in tool for the life of the object. */
struct ScopedEnv {
    std::string name;
    // Without a value when the variable was not set at all; the destructor then removes it instead
    // of setting it.
    std::optional<std::string> old;
    ScopedEnv(const char* n, const char* value) : name(n) {
        // Copied into a string before setenv, which may invalidate the pointer from getenv.
        if (const char* o = std::getenv(n)) old = o;
        ::setenv(n, value, 1);
    }
    // Puts the environment back at the end of the block, so the next run in the same test does not
    // inherit the setting.
    ~ScopedEnv() {
        if (old)
            ::setenv(name.c_str(), old->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

struct ToolRun : test::MainFormFixture {
    ToolRun() {
        desktop.executeTools = true;
        form.FormCreate(prog);
    }

    /** Picks a system whose tool is the stand-in under the catalogue's name, working on the ROM directory. */
    fs::path choose(int position) {
        const fs::path file = tool(position, SW_STANDIN);
        // Qualified because this struct's own choose hides the fixture's, and the call with two
        // arguments would not compile.
        MainFormFixture::choose(position, file);
        form.setDirectory(roms);
        return file;
    }

    std::vector<std::string> calls(const fs::path& dir) {
        auto lines = readLines(dir / "standin-calls.txt");
        return lines ? *lines : std::vector<std::string>{};
    }
};

}  // namespace

TEST_F(ToolRun, StartProcedureRunsTheToolInTheWorkingDirectoryAndShowsItsReports) {
    choose(kNes);
    // This and the next setting reach the tool as the arguments SEP_ and changes.
    form.spacecharKeyPress("_");
    form.setChanges(true);
    // Earlier text in the pane, to show that a run empties it although no report is loaded in its
    // place.
    form.panes.RichEdit2.lines = {"old"};
    form.Button3Click();

    ASSERT_EQ(desktop.toolRuns.size(), 1u);
    EXPECT_EQ(desktop.toolRuns[0].caption, "DaviNES.exe rename SEP_ changes");
    EXPECT_EQ(calls(roms), std::vector<std::string>{"DaviNES.exe\t" + roms.string() + "\trename\tSEP_\tchanges"});
    EXPECT_TRUE(fs::is_directory(roms / "NESRen"));
    EXPECT_TRUE(form.panes.havetxt.enabled && form.panes.misstxt.enabled && form.panes.logtxt.enabled);
    EXPECT_TRUE(form.BPFTPDownloadFile1.enabled);
    EXPECT_FALSE(form.panes.scantxt.enabled);
    EXPECT_FALSE(form.panes.misstxt.checked || form.panes.havetxt.checked);
    EXPECT_TRUE(form.panes.RichEdit2.lines.empty());
    EXPECT_EQ(form.statusbar.caption, "DaviNES.exe: 0 of 7 known games found");  // the summary
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(ToolRun, AFailingToolIsReportedInTheStatusBar) {
    choose(kNes);
    {
        // Limited to one block, so that the exit status does not mix with the crash of the next
        // run.
        ScopedEnv exit("STANDIN_EXIT", "3");
        form.Button3Click();
    }
    EXPECT_EQ(form.statusbar.caption, "DaviNES.exe ended with status 3.");
    EXPECT_TRUE(form.panes.misstxt.enabled);  // what it wrote still shows
    {
        ScopedEnv crash("STANDIN_CRASH", "1");
        form.Button3Click();
    }
    EXPECT_EQ(form.statusbar.caption, "DaviNES.exe was ended by a signal.");
    // Each failure also gets its box, though the tool said nothing.
    EXPECT_EQ(desktop.errors, (std::vector<std::string>{"DaviNES.exe ended with status 3.", "DaviNES.exe was ended by a signal."}));
    form.Button3Click();
    EXPECT_EQ(form.statusbar.caption, "DaviNES.exe: 0 of 7 known games found");
    // Still the two from before: a run that succeeds adds no box.
    EXPECT_EQ(desktop.errors.size(), 2u);
}

TEST_F(ToolRun, WhatTheToolSaidIsShownWhenItFailsOrWarns) {
    struct Case {
        int status;
        bool crashed;
        std::string said;
        std::string error, message;  // what the user is shown; empty for nothing
    };
    // A status other than 0 or a crash makes the box an error; a normal end with text gives a
    // message. In the first row \r\n becomes \n and the blank last line goes. In the last row
    // nothing but line ends was said, so no box appears.
    const Case cases[] = {
        {2, false, "scanning\r\nNo DAT for NES found in /dats\r\n\r\n",
         "DaviNES.exe ended with status 2. It said:\n\nscanning\nNo DAT for NES found in /dats", ""},
        {0, true, "NES.dat: line 3 cannot be read\n", "DaviNES.exe was ended by a signal. It said:\n\nNES.dat: line 3 cannot be read", ""},
        {0, false, "warning: 2 duplicate entries\n", "", "DaviNES.exe finished with these messages:\n\nwarning: 2 duplicate entries"},
        {3, false, "", "DaviNES.exe ended with status 3.", ""},  // nothing said (as in a terminal): the status
        {0, false, "\n\n", "", ""},
    };
    choose(kNes);
    // Switched off after choose: the desktop now returns toolOutcome without starting a process,
    // so status and text are exactly those of the row.
    desktop.executeTools = false;
    for (const Case& c : cases) {
        desktop.errors.clear();
        desktop.messages.clear();
        desktop.toolOutcome = ToolOutcome{true, {}, c.status, c.crashed, c.said};
        form.Button3Click();
        EXPECT_EQ(desktop.errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error}) << c.said;
        EXPECT_EQ(desktop.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.said;
    }
}

TEST_F(ToolRun, TheStatusBarSaysHowTheRunEndedAndWhereTheReportsWent) {
    struct Case {
        ToolOutcome outcome;
        bool readOnly;
        std::string status;
        bool error;
    };
    const std::string home = desktop.home.string();
    // The last line of output that is not blank becomes the caption. The final field says that a
    // stop was asked for; with it, neither status 5 nor a signal counts as an error. In the last
    // row the tool's own line already names the home folder, so the sentence about the read-only
    // medium is not used.
    const Case cases[] = {
        {{true, {}, 0, false, {}, "DaviNES.exe: reading\nDaviNES.exe: 3 of 7 known games found; reports in /r\n\n"},
         false, "DaviNES.exe: 3 of 7 known games found; reports in /r", false},
        {{true, {}, 5, false, {}, "DaviNES.exe: stopped on request: 3 of 7 known games found\n", true}, false,
         "Stopped on request. DaviNES.exe: stopped on request: 3 of 7 known games found", false},
        // Status 5 that nobody asked for is a failure like any other.
        {{true, {}, 5, false, {}, "", false}, false, "Stopped on request.", true},
        {{true, {}, 0, true, {}, "", true}, false, "DaviNES.exe was stopped.", false},
        {{true, {}, 0, false, {}, "", false}, true, "The folder is on a read-only medium: the reports are in " + home + ".", false},
        {{true, {}, 0, false, {}, "DaviNES.exe: 1 of 7 known games found; reports in " + home + "\n", false}, true,
         "DaviNES.exe: 1 of 7 known games found; reports in " + home, false},
    };
    choose(kNes);
    desktop.executeTools = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        desktop.errors.clear();
        // Changed before setDirectory, so that the form takes up the folder in its new condition.
        if (c.readOnly) desktop.readOnlyDirs.insert(roms); else desktop.readOnlyDirs.clear();
        form.setDirectory(roms);
        desktop.toolOutcome = c.outcome;
        form.Button3Click();
        EXPECT_EQ(form.statusbar.caption, c.status);
        EXPECT_EQ(desktop.errors.size(), c.error ? 1u : 0u);
    }
    // Another system's message goes when another system is chosen.
    form.ComboBox1Change(kNes - 1);
    EXPECT_EQ(form.statusbar.caption, "");
}

TEST(ToolMessages, LastLinesKeepsTheEndOfTheOutputReadable) {
    std::string many;
    for (int i = 1; i <= 30; ++i) many += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(lastLines(many, 3), "line 28\nline 29\nline 30");
    // The \r is stripped, and the empty line and the one with only spaces are dropped, which
    // leaves two lines although five were allowed.
    EXPECT_EQ(lastLines("a\r\n\r\n  \nb", 5), "a\nb");
    // An overlong line is cut to its first 300 characters and the dots, 303 in all.
    EXPECT_EQ(lastLines(std::string(1000, 'x'), 1), std::string(300, 'x') + "...");
    EXPECT_EQ(lastLines("", 4), "");
}

TEST_F(ToolRun, ARunInAFolderThatIsGoneNamesTheFolder) {
    choose(kNes);
    // Removed after choose, so the form still works on the path. The folder is checked before the
    // tool is started, which is why toolRuns stays empty.
    fs::remove_all(roms);
    form.Button3Click();
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_EQ(desktop.errors[0], "Cannot run DaviNES.exe: the folder " + roms.string() +
                                     " does not exist any more. Choose another folder.");
    EXPECT_TRUE(desktop.toolRuns.empty());
}

TEST_F(ToolRun, AToolThatCannotStartEndsTheRunWithAMessage) {
    const fs::path tool = choose(kNes);
    fs::remove(tool);
    form.Button3Click();
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find("Cannot start " + tool.string()), std::string::npos) << desktop.errors[0];
    EXPECT_FALSE(form.panes.misstxt.enabled);

    // A Windows program with no Wine on the search path is not started at all.
    writeBytes(tool, "MZ\x90\x00");
    // setenv copies the text, so the temporary path may go after this line. PATH comes back when
    // the test ends.
    ScopedEnv path("PATH", (root / "empty").c_str());
    form.Button3Click();
    ASSERT_EQ(desktop.errors.size(), 2u);
    EXPECT_NE(desktop.errors[1].find("Wine"), std::string::npos);
    // The one entry is the first attempt, recorded although its start failed; the second ended
    // before a start was tried.
    EXPECT_EQ(desktop.toolRuns.size(), 1u);
}

TEST_F(ToolRun, GenerateListsEveryKnownRomAndCleansUp) {
    choose(kNes);
    // The report at home and the other system's group information have to survive Generate;
    // temp.txt is there to be replaced.
    writeBytes(desktop.home / "NESMiss.txt", "the collector's own report");
    writeBytes(state.bindir / "N64Miss-groupinfo.txt", "not the NES tool's");
    writeBytes(state.bindir / "temp.txt", "an earlier list");
    form.panes.flagsets[1][0] = false;  // pane 2, the filter target at start, hides a tag
    form.Button1Click();

    // The message is evaluated only when the assertion fails, so errors[0] is not touched while
    // the vector is empty.
    ASSERT_TRUE(desktop.errors.empty()) << desktop.errors[0];
    EXPECT_EQ(desktop.toolRuns.back().workdir, state.bindir);
    EXPECT_EQ(desktop.toolRuns.back().command.arguments, std::vector<std::string>{"rename"});
    EXPECT_EQ(form.nokr.caption, "Number of Known Roms : 7");
    // The copy audited bin, which holds none of them: the status bar tells the list, not that run.
    EXPECT_EQ(form.statusbar.caption, "Generate: the list of known ROMs holds 7 ROMs.");
    ASSERT_EQ(form.panes.RichEdit1.lines.size(), 7u);  // the two header lines left the view
    EXPECT_EQ(form.panes.RichEdit1.lines[0], "Alpha Quest (U) [!]");
    EXPECT_EQ(state.tempfile, state.bindir / "temp.txt");
    const auto list = readLines(state.tempfile);
    ASSERT_TRUE(list.ok());
    // The 7 names and the 2 header lines.
    EXPECT_EQ(list->size(), 9u);  // the file keeps its header
    EXPECT_TRUE((*list)[0].starts_with(" You are missing 7 of 7 known NES/Famicom"));
    // What the run brought into bin goes again: the tool's copy, its database and both reports.
    // The Miss list lives on as temp.txt.
    for (const char* gone : {"DaviNES.exe", "DaviNES.db", "NESHave.txt", "NESMiss.txt"})
        EXPECT_FALSE(fs::exists(state.bindir / gone)) << gone;
    EXPECT_TRUE(fs::exists(state.bindir / "N64Miss-groupinfo.txt"));
    EXPECT_EQ(readBytes(desktop.home / "NESMiss.txt"), "the collector's own report");
    EXPECT_FALSE(fs::exists(desktop.home / "missbak") || fs::exists(desktop.home / "havebak"));
    EXPECT_FALSE(fs::exists(desktop.home / "NESHave.txt"));
    EXPECT_TRUE(form.panes.flagsets[1][0]);  // the target's flags are all shown again

    // Reset Filter over pane 1 runs the tool again.
    ASSERT_TRUE(form.panes.RichEdit1ContextPopup());
    form.panes.ResetFilClick(ResetMode::fromMenu);
    EXPECT_EQ(desktop.toolRuns.size(), 2u);
    EXPECT_EQ(form.panes.RichEdit1.lines.size(), 7u);
}

TEST_F(ToolRun, GenerateKeepsBackupsLeftByARunThatDied) {
    choose(kNes);
    // A run that died during a Generate left its backups; the user's report is there again.
    writeBytes(desktop.home / "missbak", "the list a dead run saved");
    writeBytes(desktop.home / "havebak", "the have list a dead run saved");
    writeBytes(desktop.home / "NESMiss.txt", "the collector's own report");
    form.Button1Click();

    ASSERT_TRUE(desktop.errors.empty()) << desktop.errors[0];
    EXPECT_EQ(form.nokr.caption, "Number of Known Roms : 7");
    EXPECT_EQ(readBytes(desktop.home / "missbak"), "the list a dead run saved");
    EXPECT_EQ(readBytes(desktop.home / "havebak"), "the have list a dead run saved");
    EXPECT_EQ(readBytes(desktop.home / "NESMiss.txt"), "the collector's own report");
    EXPECT_FALSE(fs::exists(desktop.home / "missbak.1"));
    EXPECT_FALSE(fs::exists(desktop.home / "NESHave.txt"));
}

TEST_F(ToolRun, FailedGenerateNamesTheFileAndStillRestores) {
    const fs::path tool = choose(kNes);
    writeBytes(desktop.home / "NESMiss.txt", "the collector's own report");
    // With the tool gone Generate already fails at the copy, so nothing is run and the report at
    // home has to be as it was.
    fs::remove(tool);
    form.Button1Click();

    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find("Cannot copy the tool " + tool.string()), std::string::npos) << desktop.errors[0];
    EXPECT_EQ(readBytes(desktop.home / "NESMiss.txt"), "the collector's own report");
    EXPECT_FALSE(fs::exists(desktop.home / "missbak"));
    EXPECT_TRUE(desktop.toolRuns.empty());
}

TEST_F(ToolRun, GenerateTakesTheToolsDatabaseAlongAndLeavesBinsOwn) {
    const fs::path tool = choose(kNes);
    // The copy runs from bin, so the database has to be brought there too. The field db at the end
    // of the recorded call shows that it was found; without a database that field is absent.
    writeBytes(tool.parent_path() / "nes.dat", "<datafile/>");
    writeBytes(state.bindir / "SNES.dat", "the user's own");
    form.Button1Click();
    // The tool copy found the database beside itself while it ran...
    EXPECT_EQ(calls(state.bindir), std::vector<std::string>{"DaviNES.exe\t" + state.bindir.string() + "\trename\tdb"});
    // ...and afterwards bin holds only what it held before, and the list.
    EXPECT_FALSE(fs::exists(state.bindir / "nes.dat"));
    // Clean-up goes by what this run brought in, not by the .dat ending.
    EXPECT_TRUE(fs::exists(state.bindir / "SNES.dat"));
    EXPECT_TRUE(fs::exists(tool.parent_path() / "nes.dat"));
}

TEST_F(ToolRun, GenerateForTheN64RemovesItsGroupInformation) {
    choose(kN64);
    form.Button1Click();
    EXPECT_EQ(form.nokr.caption, "Number of Known Roms : 7");
    // Here the file belongs to the chosen system and goes, whereas a run for the NES leaves a file
    // of this name alone.
    EXPECT_FALSE(fs::exists(state.bindir / "N64Miss-groupinfo.txt"));
}

TEST_F(ToolRun, AFailedGenerateStillCleansUpAndSaysWhy) {
    choose(kNes);
    writeBytes(desktop.home / "NESMiss.txt", "keep me");
    writeBytes(desktop.home / "NESHave.txt", "and me");
    {
        // The tool runs but leaves no Miss list, so the failure comes after the copy was made and
        // there is something in bin to clear away.
        ScopedEnv noList("STANDIN_NOLIST", "1");
        form.Button1Click();
    }
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_NE(desktop.errors[0].find((state.bindir / "NESMiss.txt").string()), std::string::npos) << desktop.errors[0];
    EXPECT_TRUE(form.panes.RichEdit1.lines.empty());
    // Without a list there is no count, and the caption stays unset.
    EXPECT_TRUE(form.nokr.caption.empty());
    EXPECT_FALSE(fs::exists(state.bindir / "DaviNES.exe"));
    EXPECT_EQ(readBytes(desktop.home / "NESMiss.txt"), "keep me");
    EXPECT_EQ(readBytes(desktop.home / "NESHave.txt"), "and me");

    {
        // This time a list is written, but its header yields no count. The failure comes one step
        // later than before, and bin and home must end up just as clean.
        ScopedEnv badHeader("STANDIN_BADHEADER", "1");
        form.Button1Click();
    }
    ASSERT_EQ(desktop.errors.size(), 2u);
    EXPECT_NE(desktop.errors[1].find("NESMiss.txt"), std::string::npos) << desktop.errors[1];
    EXPECT_FALSE(form.panes.RichEdit1.lines.empty());  // the list was loaded before its count failed
    for (const char* gone : {"DaviNES.exe", "DaviNES.db", "NESHave.txt"})
        EXPECT_FALSE(fs::exists(state.bindir / gone)) << gone;
    EXPECT_EQ(readBytes(desktop.home / "NESMiss.txt"), "keep me");
}
