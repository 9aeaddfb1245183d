// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Curator.h"
#include "core/SettingsFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sw;
using namespace sw::test;

// Runs the command-line program through runCli and checks exit status, standard output and
// standard error of the info and settings commands, of help and of bad calls. The info cases write
// small text files into a TempDir. The settings cases store a curator with savesettings and
// compare the printed records with what was set. setProgdir must run before savesettings, because
// it fixes the path the file is written to. Status 0 means success and 2 means bad input or bad
// usage.
TEST(InfoCommand, PrintsFourLinesPerFileAndGoesOnAfterABadOne) {
    TempDir dir;
    writeBytes(dir / "NESMiss.txt", " You are missing 12 of 345 known NES/Famicom\r\n\r\nA (U)\r\n");
    writeBytes(dir / "plain.txt", "You are missing 3 of 4 known roms\n");
    writeBytes(dir / "bad.txt", "no numbers here\n");
    // The bad file stands between two good ones, so the block for plain.txt shows that a failure
    // does not end the run. A failed file adds nothing to standard output, not even the blank line
    // that separates blocks.
    const CliResult run = runCli({"info", (dir / "NESMiss.txt").string(), (dir / "bad.txt").string(),
                            (dir / "plain.txt").string(), (dir / "absent.txt").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "misslist: yes\nmissing: 12\nknown: 345\nsystem: Nes\n"
              "\n"
              "misslist: no\nmissing: 3\nknown: 4\nsystem: \n");
    EXPECT_NE(run.err.find("bad.txt"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("absent.txt"), std::string::npos) << run.err;

    EXPECT_EQ(runCli({"info", (dir / "NESMiss.txt").string()}).status, 0);
    EXPECT_EQ(runCli({"info"}).status, 2);
}

TEST(SettingsCommand, PrintsTheRecordsWithoutChangingTheFile) {
    TempDir dir;
    curator state;
    state.setProgdir(dir.path());
    state.systems[18].setToolpath("/opt/davi/DaviINTV.exe");
    state.systems[18].setRomdir("/roms/intv");
    ASSERT_TRUE(savesettings(state).ok());
    const std::string before = readBytes(state.settingsfile);

    const CliResult run = runCli({"settings", dir.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(state.settingsfile), before);
    std::vector<std::string> lines;
    // Only text ended by a newline counts as a line, so output without its final newline would
    // give 18 lines instead of 19.
    for (std::size_t pos = 0, nl; (nl = run.out.find('\n', pos)) != std::string::npos; pos = nl + 1)
        lines.push_back(run.out.substr(pos, nl - pos));
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "0\tDaviCPC.exe\tCPC\tunset\tunset");
    EXPECT_EQ(lines[18], "18\tDaviINTV.exe\tINTV\t/opt/davi/DaviINTV.exe\t/roms/intv");

    // The default directory is the current one.
    EXPECT_EQ(runCli({"settings"}, dir.path()).out, run.out);
}

TEST(SettingsCommand, ControlCharactersFromTheFileAreEscaped) {
    TempDir dir;
    curator state;
    state.setProgdir(dir.path());
    ASSERT_TRUE(state.systems[0].setToolpath("/t\x1b]0;owned\x07\x1b[2J"));
    // The value holds a newline, three tabs and a carriage return, laid out so that raw output
    // would show a second record 18.
    ASSERT_TRUE(state.systems[1].setRomdir("/r\n18\tDaviINTV.exe\tINTV\tforged\rline"));
    ASSERT_TRUE(savesettings(state).ok());
    const CliResult run = runCli({"settings", dir.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 19);
    // Five fields need four tabs a line, so 19 * 4 = 76. Printed raw, the forged value would add
    // three tabs and one newline, giving 79 and 20.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\t'), 19 * 4);
    EXPECT_EQ(run.out.find_first_of("\x1b\x07\r"), std::string::npos);
    EXPECT_NE(run.out.find("0\tDaviCPC.exe\tCPC\t/t\\x1B]0;owned\\x07\\x1B[2J\tunset\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\t/r\\x0A18\\x09DaviINTV.exe\\x09INTV\\x09forged\\x0Dline\n"), std::string::npos) << run.out;
}

TEST(SettingsCommand, MissingOrForeignFileIsBadInputAndLeftAlone) {
    TempDir dir;
    CliResult run = runCli({"settings", dir.path().string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("settings.ini"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.ini"));

    // The first line marks a settings file the program does not accept. It must be reported like a
    // missing one, and its bytes must stay as they were.
    writeBytes(dir / "settings.ini", "V1.3\nold");
    run = runCli({"settings", dir.path().string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("settings.ini"), std::string::npos);
    EXPECT_EQ(readBytes(dir / "settings.ini"), "V1.3\nold");
}

TEST(Cli, HelpAndUnknownCommands) {
    const CliResult help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("info"), std::string::npos);
    EXPECT_NE(help.out.find("settings"), std::string::npos);
    EXPECT_EQ(runCli({"info", "--help"}).status, 0);
    EXPECT_NE(runCli({"info", "--help"}).out.find("Usage: shelfwarden-cli info"), std::string::npos);
    EXPECT_EQ(runCli({"frobnicate"}).status, 2);
    EXPECT_EQ(runCli({}).status, 2);
}
