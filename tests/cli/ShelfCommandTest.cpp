// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Curator.h"
#include "core/SettingsFile.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>

using namespace sw;
using namespace sw::test;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Runs the shelf command on a prepared program folder and checks its table, its CSV form and its
// refusals. The fixture builds the folder afresh for each test: it stores settings through a
// curator, lays out tools, ROM folders, a DAT and a miss list, and keeps the settings bytes for
// later comparison. Tests then run the program with the fixture's environment and cut the output
// into lines with linesOf, which drops text after the last newline. Each system is found by its
// fixed row in selector order.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0, nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
        lines.push_back(text.substr(pos, nl - pos));
    return lines;
}

/**
 * A program folder whose settings give the NES (a Windows tool) a run, the SNES (our tool, with
 * an imported DAT) none and the Game Boy a lost folder.
 */
struct ShelfCommand : ::testing::Test {
    TempDir dir;
    fs::path prog = dir / "shelfwarden";
    // TZ fixes the offset of the printed times at +00:00. XDG_DATA_HOME is the parent of prog, so
    // a call without DIR arrives at the same shelfwarden folder.
    Environment env{{"TZ", "UTC0"}, {"XDG_DATA_HOME", dir.path().string()}, {"HOME", (dir / "home").string()}};
    std::string settingsBefore;

    // The checks are EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    ShelfCommand() {
        curator state;
        fs::create_directories(prog / "roms/NES");
        fs::create_directories(dir / "snes");
        fs::create_directories(prog / "dats");
        state.setProgdir(prog);
        // Relative: taken from the program folder, as the desktop program takes it.
        EXPECT_TRUE(state.systems[9].setRomdir("roms/NES"));
        EXPECT_TRUE(state.systems[9].setToolpath((dir / "DaviNES.exe").string()));
        // Both tools are named .exe, so only the content tells them apart: MZ opens a Windows
        // program, while the SNES tool below starts with a shell script line.
        writeBytes(dir / "DaviNES.exe", "MZ");
        EXPECT_TRUE(state.systems[10].setRomdir((dir / "snes").string()));
        EXPECT_TRUE(state.systems[10].setToolpath((dir / "DaviSNES.exe").string()));
        writeBytes(dir / "DaviSNES.exe", "#!/bin/sh\n");
        // The quotes and the comma in the name are there for the CSV test, where such a field has
        // to be quoted.
        writeBytes(prog / "dats/SNES.dat", "<datafile><header><name>Super \"Famicom\", Europe</name><version>v2</version>"
                                           "</header><game name=\"A\"><rom name=\"a\" size=\"1\" crc=\"00000001\"/></game></datafile>");
        // The folder gone is never created, which gives the state "ROM folder not found" rather
        // than "no ROM folder".
        EXPECT_TRUE(state.systems[8].setRomdir((dir / "gone").string()));
        EXPECT_TRUE(savesettings(state).ok());
        settingsBefore = readBytes(prog / "settings.ini");
        const fs::path miss = prog / "roms/NES/NESMiss.txt";
        // Missing 3 of 10 means 7 had, and 7 / 10 gives the 70.0 percent expected in both output
        // forms.
        writeBytes(miss, " You are missing 3 of 10 known NES/Famicom\r\n\r\nA (U)\r\nB (U)\r\nC (U)\r\n");
        // The first entry is the access time and the second the modification time. 1,700,000,123
        // seconds after the epoch is 2023-11-14 22:15:23 UTC, the last run the tests expect.
        const struct timespec times[2] = {{1'700'000'123, 0}, {1'700'000'123, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, miss.c_str(), times, 0), 0);
    }
};

TEST_F(ShelfCommand, PrintsOneLinePerSystemAndTheTotalsWithoutChangingTheSettings) {
    const CliResult run = runProgram(SW_CLI, {"shelf", prog.string()}, {}, env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(prog / "settings.ini"), settingsBefore);
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 21u) << run.out;  // heading, 19 systems in selector order, totals
    EXPECT_THAT(lines[0], StartsWith("SYSTEM"));
    // Splitting at white space keeps the checks free of column widths. An empty column disappears,
    // so the SNES line goes straight from the DAT name to "never run".
    const auto words = [](const std::string& line) {
        std::vector<std::string> w;
        std::istringstream in(line);
        for (std::string s; in >> s;) w.push_back(s);
        return w;
    };
    EXPECT_EQ(words(lines[11]), (std::vector<std::string>{"NES", "7", "10", "70.0", "%", "DAT", "unknown", "2023-11-14T22:15:23+00:00"}));
    EXPECT_EQ(words(lines[12]), (std::vector<std::string>{"SNES", "Super", "\"Famicom\",", "Europe", "(v2)", "never", "run"}));
    EXPECT_EQ(words(lines[10]), (std::vector<std::string>{"GBx", "ROM", "folder", "not", "found"}));
    EXPECT_EQ(words(lines[1]), (std::vector<std::string>{"CPC", "no", "ROM", "folder"}));
    // NES is the one system with a run, so the totals repeat its 7 of 10.
    EXPECT_EQ(words(lines[20]), (std::vector<std::string>{"total", "7", "10", "70.0", "%", "1", "of", "19", "systems", "run"}));
    // Without DIR: the folder the installed program starts in.
    EXPECT_EQ(runProgram(SW_CLI, {"shelf"}, {}, env).out, run.out);
}

TEST_F(ShelfCommand, CsvHasOneHeaderRowAndOneRowPerSystem) {
    const CliResult run = runProgram(SW_CLI, {"shelf", "--csv", prog.string()}, {}, env);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = linesOf(run.out);
    // One header and 19 systems make 20 rows; unlike the table, the CSV has no totals row.
    ASSERT_EQ(rows.size(), 20u) << run.out;
    EXPECT_EQ(rows[0], "short name,had,known,percent,dat,last run,state");
    // Seven fields need six commas even when the middle ones are empty. The state comes last and
    // is empty for a system that has a run, as in the NES row.
    EXPECT_EQ(rows[1], "CPC,,,,,,no ROM folder");
    EXPECT_EQ(rows[10], "GBx,,,,,,ROM folder not found");
    EXPECT_EQ(rows[11], "NES,7,10,70.0,DAT unknown,2023-11-14T22:15:23+00:00,");
    // A quote inside a quoted CSV field is written twice, and the outer quotes keep the comma from
    // starting a new field.
    EXPECT_EQ(rows[12], "SNES,,,,\"Super \"\"Famicom\"\", Europe (v2)\",,never run");
    EXPECT_EQ(readBytes(prog / "settings.ini"), settingsBefore);
}

TEST_F(ShelfCommand, NoSettingsIsBadInputAndNothingIsCreated) {
    // The folder does not exist before the call, so the check below also shows that looking for
    // settings does not create it.
    const CliResult run = runProgram(SW_CLI, {"shelf", (dir / "empty").string()}, {}, env);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("settings.ini"));
    EXPECT_FALSE(fs::exists(dir / "empty"));
    // An unknown option and a second folder are usage errors, with the same status 2 as missing
    // settings.
    EXPECT_EQ(runProgram(SW_CLI, {"shelf", "--tsv", prog.string()}, {}, env).status, 2);
    EXPECT_EQ(runProgram(SW_CLI, {"shelf", prog.string(), prog.string()}, {}, env).status, 2);
}

}  // namespace
