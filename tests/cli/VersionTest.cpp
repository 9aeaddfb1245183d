// SPDX-License-Identifier: GPL-3.0-or-later
// --version and --help on the three programs: each answers on standard output and exits at
// once, without opening a window or writing a file in the current directory.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sw::test {
namespace {

namespace fs = std::filesystem;

struct Program {
    std::string name;
    fs::path file;
};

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

bool isEmptyDirectory(const fs::path& dir) { return fs::directory_iterator(dir) == fs::directory_iterator(); }

TEST(Version, EveryProgramPrintsItsNameAndVersionAndTouchesNothing) {
    TempDir dir;
    // No display at all: the desktop program must not even try to open one.
    const Environment env{{"QT_QPA_PLATFORM", "no-such-platform"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        const CliResult result = runProgram(program.file, {"--version"}, dir.path(), env);
        EXPECT_EQ(result.status, 0) << result.err;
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

}  // namespace
}  // namespace sw::test
