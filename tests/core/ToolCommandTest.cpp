// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ToolCommand.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace sw;
using sw::test::TempDir;
using sw::test::writeBytes;
namespace fs = std::filesystem;

namespace {
// Finds just the names in the map, so the results do not depend on what is installed on the
// machine. The lambda holds its own copy of the map and may outlive this call.
ExecutableFinder finder(std::map<std::string, fs::path> known) {
    return [known](std::string_view name) -> std::optional<fs::path> {
        const auto it = known.find(std::string(name));
        if (it == known.end()) return std::nullopt;
        return it->second;
    };
}
using Args = std::vector<std::string>;
}  // namespace

TEST(ToolCommand, SplitsTheParameterStringAtBlanks) {
    EXPECT_EQ(splitParams("rename SEP_ changes- dirs"), (Args{"rename", "SEP_", "changes-", "dirs"}));
    // Blanks at either end make no empty arguments, and an empty string gives an empty list rather
    // than one empty argument.
    EXPECT_EQ(splitParams("  listd  "), (Args{"listd"}));
    EXPECT_EQ(splitParams(""), Args{});
}

TEST(ToolCommand, NativeWindowsAndConsoleForms) {
    TempDir dir;
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the E of
    // ELF would join \x7f. The files hold little more than their leading magic bytes, which is
    // enough since the test compares commands and starts nothing.
    writeBytes(dir / "native", "\x7f" "ELF");
    writeBytes(dir / "DaviNES.exe", "MZ\x90");
    const auto tools = finder({{"wine", "/usr/bin/wine"}, {"xterm", "/usr/bin/xterm"}});

    auto native = toolCommand(dir / "native", "scand deep", false, tools);
    ASSERT_TRUE(native.ok());
    EXPECT_EQ(native->program, dir / "native");
    EXPECT_EQ(native->arguments, (Args{"scand", "deep"}));

    auto windows = toolCommand(dir / "DaviNES.exe", "rename changes", false, tools);
    ASSERT_TRUE(windows.ok());
    EXPECT_EQ(windows->program, "/usr/bin/wine");
    // Wine becomes the program, so the tool's own path moves to the front of the arguments, before
    // its parameters.
    EXPECT_EQ(windows->arguments, (Args{(dir / "DaviNES.exe").string(), "rename", "changes"}));

    auto console = toolCommand(dir / "DaviNES.exe", "list", true, tools);
    ASSERT_TRUE(console.ok());
    EXPECT_EQ(console->program, "/usr/bin/xterm");
    // The terminal goes outermost: what follows -e is the complete Wine command, with Wine given
    // by the path the finder returned.
    EXPECT_EQ(console->arguments, (Args{"-e", "/usr/bin/wine", (dir / "DaviNES.exe").string(), "list"}));

    // No terminal at all: the tool runs without a window rather than not at all.
    auto hidden = toolCommand(dir / "native", "list", true, finder({}));
    ASSERT_TRUE(hidden.ok());
    EXPECT_EQ(hidden->program, dir / "native");
}

TEST(ToolCommand, WholeArgumentsKeepTheirBlanks) {
    TempDir dir;
    writeBytes(dir / "native", "\x7f" "ELF");
    writeBytes(dir / "DaviNES.exe", "MZ");
    // The overload for a ready list must not split again: as a parameter string, "/home/a
    // collector/shelf" would arrive as two arguments.
    const Args arguments{"add", "--shelf", "/home/a collector/shelf", "/media/new dumps"};
    auto native = toolCommand(dir / "native", arguments, false, finder({}));
    ASSERT_TRUE(native.ok());
    EXPECT_EQ(native->arguments, arguments);
    auto windows = toolCommand(dir / "DaviNES.exe", arguments, false, finder({{"wine", "/usr/bin/wine"}}));
    ASSERT_TRUE(windows.ok());
    EXPECT_EQ(windows->arguments.front(), (dir / "DaviNES.exe").string());
    // Under Wine the list is shifted by one place, so the comparison starts after the tool's path.
    EXPECT_EQ(Args(windows->arguments.begin() + 1, windows->arguments.end()), arguments);
}

TEST(ToolCommand, WindowsToolWithoutWineNamesTheToolAndTheFix) {
    TempDir dir;
    writeBytes(dir / "DaviSNES.exe", "MZ");
    // The finder knows no program at all, so a Windows tool cannot be started. Unlike a missing
    // terminal, this is an error, and its message must carry the tool's full path.
    auto command = toolCommand(dir / "DaviSNES.exe", "rename", false, finder({}));
    ASSERT_FALSE(command.ok());
    EXPECT_NE(command.error().message.find((dir / "DaviSNES.exe").string()), std::string::npos);
    EXPECT_NE(command.error().message.find("Wine"), std::string::npos);
}

TEST(TerminalStatus, LinesReadBackAndHalfWrittenOnesAreRefused) {
    using State = sw::TerminalStatus::State;
    for (const sw::TerminalStatus& status : {sw::TerminalStatus{State::running, 4321}, sw::TerminalStatus{State::exited, 0},
                                             sw::TerminalStatus{State::exited, 5}, sw::TerminalStatus{State::signalled, 15}})
        EXPECT_EQ(sw::parseTerminalStatus(sw::terminalStatusText(status)), status) << sw::terminalStatusText(status);
    // The line end is part of the format: "exit 2" without it could be the first bytes of "exit
    // 25\n". A missing, negative or trailed number, an unknown word and a doubled blank are
    // refused too.
    for (const char* text : {"", "exit 2", "exit\n", "exit -1\n", "exit 2x\n", "quit 2\n", "exit  2\n"})
        EXPECT_FALSE(sw::parseTerminalStatus(text)) << text;
}

TEST(TerminalStatus, OnlyATerminalCommandGetsTheWrapper) {
    const sw::ToolCommand inTerminal{"/usr/bin/xterm", {"-e", "/tools/DaviNES.exe", "rename"}, true};
    // The wrapper and its status file go right after -e, so the terminal starts the wrapper, which
    // gets the tool and its parameters as its remaining arguments.
    EXPECT_EQ(sw::wrappedInTerminal(inTerminal, "/lib/run", "/tmp/s/status").arguments,
              (std::vector<std::string>{"-e", "/lib/run", "/tmp/s/status", "/tools/DaviNES.exe", "rename"}));
    const sw::ToolCommand bare{"/tools/DaviNES.exe", {"rename"}, false};
    // With the terminal flag false, the arguments come back untouched.
    EXPECT_EQ(sw::wrappedInTerminal(bare, "/lib/run", "/tmp/s/status").arguments, bare.arguments);
}

TEST(TerminalStatus, TheLastShownLineIsWhatTheTerminalShowsLast) {
    // A CR moves back to the first column without erasing: "short" covers the five characters
    // "long " and leaves "progress line" standing. ESC [K does erase the rest of the line, so just
    // the "done" text remains there. Colour and title sequences take no room, and lines of nothing
    // but blanks are passed over, down to an empty result if no other line exists.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"DaviNES.exe: reading\r\nDaviNES.exe: 3 of 7 known games found\r\n\r\n", "DaviNES.exe: 3 of 7 known games found"},
        {"reading 1 of 9\rreading 9 of 9\r\x1b[KDaviNES.exe: done\n", "DaviNES.exe: done"},
        {"\x1b[1mbold\x1b[0m words\n\x1b]0;a title\a", "bold words"},
        {"long progress line\rshort\n", "shortprogress line"},  // as a terminal leaves it
        {"no line end", "no line end"},
        {"\n \t\r\n", ""},
        {"", ""},
    };
    for (const auto& [output, shown] : cases) EXPECT_EQ(sw::lastShownLine(output), shown) << output;
    // The suffix is added to the whole status path, which keeps both files in the same directory.
    EXPECT_EQ(sw::terminalSummaryFile("/tmp/s/status"), std::filesystem::path("/tmp/s/status.summary"));
}
