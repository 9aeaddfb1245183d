// SPDX-License-Identifier: GPL-3.0-or-later
// --version and --help on the three programs: each answers on standard output and exits at
// once, without opening a window or writing a file in the current directory.
#include "core/Curator.h"
#include "core/SettingsFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sw::test {
namespace {

namespace fs = std::filesystem;

// Starts each built program as a separate process and checks its answers to --version and --help,
// the desktop starter script, and what happens when the answer cannot be written. The list from
// programs() drives the loops, so a program left out of the build is left out of the tests. The
// environment names a display platform that does not exist, which would make an attempt to open a
// window fail. Runs use a temporary working directory, and where nothing may be written it must
// still be empty afterwards.
struct Program {
    std::string name;
    fs::path file;
};

// The command-line program is always present and always first; the write-failure test relies on
// index 0 for commands that only it has. The other two are added when the build defines their
// paths.
std::vector<Program> programs() {
    std::vector<Program> list{{"shelfwarden-cli", SW_CLI}};
#ifdef SW_PROGRAM_SHELFWARDEN
    list.push_back({"shelfwarden", SW_PROGRAM_SHELFWARDEN});
#endif
#ifdef SW_PROGRAM_SHELFWARDEN_AUDIT
    list.push_back({"shelfwarden-audit", SW_PROGRAM_SHELFWARDEN_AUDIT});
#endif
    return list;
}

// A default-constructed directory_iterator is the end iterator, so equality means there is no
// first entry. A missing directory throws instead of counting as empty.
bool isEmptyDirectory(const fs::path& dir) { return fs::directory_iterator(dir) == fs::directory_iterator(); }

TEST(Version, EveryProgramPrintsItsNameAndVersionAndTouchesNothing) {
    TempDir dir;
    // No display at all: the desktop program must not even try to open one.
    const Environment env{{"QT_QPA_PLATFORM", "no-such-platform"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        const CliResult result = runProgram(program.file, {"--version"}, dir.path(), env);
        EXPECT_EQ(result.status, 0) << result.err;
        // The neighbouring string literals are joined by the compiler, so the whole output must be
        // exactly name, space, version and one newline.
        EXPECT_EQ(result.out, program.name + " " SHELFWARDEN_TEST_VERSION "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(isEmptyDirectory(dir.path()));
    }
}

TEST(Version, EveryProgramAnswersHelpWithItsUsage) {
    TempDir dir;
    const Environment env{{"QT_QPA_PLATFORM", "no-such-platform"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        const CliResult result = runProgram(program.file, {"--help"}, dir.path(), env);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("Usage: " + program.name), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("--version"), std::string::npos) << result.out;
        EXPECT_TRUE(isEmptyDirectory(dir.path()));
    }
}

#ifdef SW_PROGRAM_SHELFWARDEN
TEST(Version, TheDesktopStarterAnswersWithoutMakingTheDataFolder) {
    TempDir dir;
    // The starter as installed, beside the program.
    fs::create_directories(dir / "bin");
    // HOME is a fresh folder and XDG_DATA_HOME is empty, which by the XDG convention counts as
    // unset. A data folder made at the default place would therefore show up in home.
    fs::create_directories(dir / "home");
    // The script is found relative to the folder that holds the README, so that file's place in
    // the source tree matters here.
    fs::copy_file(fs::path(SW_README).parent_path() / "data/shelfwarden-desktop", dir / "bin/shelfwarden-desktop");
    fs::create_symlink(SW_PROGRAM_SHELFWARDEN, dir / "bin/shelfwarden");
    const Environment env{{"QT_QPA_PLATFORM", "no-such-platform"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                          {"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", ""}};
    for (const char* arg : {"--version", "--help"}) {
        SCOPED_TRACE(arg);
        // The shell gets the script as an argument, so the script needs no executable permission
        // to run.
        const CliResult result = runProgram("/bin/sh", {(dir / "bin/shelfwarden-desktop").string(), arg}, dir / "home", env);
        EXPECT_EQ(result.status, 0) << result.err;
        // rfind with position 0 can match only at the start, so the result 0 means the output
        // begins with this text.
        EXPECT_EQ(result.out.rfind(std::string(arg) == "--version" ? "shelfwarden " : "Usage: shelfwarden", 0), 0u) << result.out;
        EXPECT_TRUE(isEmptyDirectory(dir / "home"));
    }
}
#endif

TEST(Version, AnAnswerThatCannotBeWrittenIsAnErrorWithAMessage) {
    TempDir dir;
    writeBytes(dir / "NESMiss.txt", " You are missing 1 of 2 known NES/Famicom\r\n\r\nA (U)\r\n");
    curator state;
    state.setProgdir(dir.path());
    // The settings command needs a valid file. Without it the command would fail on its input and
    // never reach the failing write.
    ASSERT_TRUE(savesettings(state).ok());
    const Environment env{{"QT_QPA_PLATFORM", "no-such-platform"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    std::vector<std::pair<Program, std::vector<std::string>>> cases;
    for (const Program& program : programs()) {
        cases.push_back({program, {"--help"}});
        cases.push_back({program, {"--version"}});
    }
    // These cases print through the commands themselves, so the check covers more than the two
    // global options.
    cases.push_back({programs()[0], {"help", "info"}});
    cases.push_back({programs()[0], {"info", (dir / "NESMiss.txt").string()}});
    cases.push_back({programs()[0], {"settings", dir.path().string()}});
    for (const auto& [program, args] : cases) {
        SCOPED_TRACE(program.name + " " + args[0]);
        // Standard output is the full device: every write to it fails.
        std::vector<std::string> shellArgs{"-c", "exec \"$0\" \"$@\" > /dev/full", program.file.string()};
        // After sh -c, the first argument following the command text becomes $0 and the rest
        // become $@. The shell thus runs the program file with args unchanged, even where they
        // hold spaces. Because of exec the program replaces the shell, and the status seen is its
        // own.
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        const CliResult result = runProgram("/bin/sh", shellArgs, dir.path(), env);
        // Status 1 sets a failed write apart from bad input, which the command tests expect as 2.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind(program.name + ": cannot write to standard output", 0), 0u) << result.err;
    }
}

}  // namespace
}  // namespace sw::test
