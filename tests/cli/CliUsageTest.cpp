// SPDX-License-Identifier: GPL-3.0-or-later
// How shelfwarden-cli answers help requests and usage errors, and that every error it prints
// names the program.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sw::test {
namespace {

// Takes the names from the general help itself, so a newly listed command is tested without a
// change here. Each entry starts with a newline and two spaces, hence the step of 3 to its name,
// which runs up to the next space.
std::vector<std::string> commandNames() {
    const std::string list = runCli({"--help"}).out;
    std::vector<std::string> names;
    for (auto at = list.find("\n  ", list.find("Commands:")); at != std::string::npos; at = list.find("\n  ", at + 1)) {
        const auto start = at + 3;
        if (list[start] == '-') break;  // the options follow the commands
        names.push_back(list.substr(start, list.find(' ', start) - start));
    }
    return names;
}

TEST(CliUsage, HelpCommandAndCommandHelpPrintTheSameUsage) {
    const auto names = commandNames();
    // Without this floor, a change in the help's layout could leave the list empty and the loop
    // below would pass without testing anything.
    ASSERT_GE(names.size(), 9u);
    const std::string general = runCli({"help"}).out;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const CliResult byHelp = runCli({"help", name});
        EXPECT_EQ(byHelp.status, 0);
        // rfind with position 0 matches only at the start, so this asks whether the output begins
        // with the usage line.
        EXPECT_EQ(byHelp.out.rfind("Usage: shelfwarden-cli " + name, 0), 0u) << byHelp.out;
        EXPECT_NE(byHelp.out, general);
        EXPECT_EQ(byHelp.out, runCli({name, "--help"}).out);
    }
}

TEST(CliUsage, AUsageErrorIsOneLineAndWhereToFindHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // An error inside a known command points to that command's help; with no command or an unknown
    // one, the hint is the general help.
    const std::vector<Case> cases{
        {{}, "shelfwarden-cli: no command given\nTry 'shelfwarden-cli --help'.\n"},
        {{"frobnicate"}, "shelfwarden-cli: unknown command 'frobnicate'\nTry 'shelfwarden-cli --help'.\n"},
        {{"help", "frobnicate"}, "shelfwarden-cli: unknown command 'frobnicate'\nTry 'shelfwarden-cli --help'.\n"},
        {{"compare", "only-one.txt"},
         "shelfwarden-cli: compare: give two Miss lists, yours then his\nTry 'shelfwarden-cli help compare'.\n"},
        {{"copy", "--colour", "red"}, "shelfwarden-cli: copy: unknown option --colour\nTry 'shelfwarden-cli help copy'.\n"},
        {{"filter", "report.txt", "--only"},
         "shelfwarden-cli: filter: --only needs a value\nTry 'shelfwarden-cli help filter'.\n"},
    };
    for (const Case& c : cases) {
        // The first case has no arguments, so args[0] may not be touched there.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const CliResult run = runCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(CliUsage, EveryErrorLineNamesTheProgram) {
    TempDir dir;
    writeBytes(dir / "bad.txt", "no numbers here\n");
    // One file is malformed and the other absent. Two error lines are expected, so the first
    // failure must not stop the command from looking at the second file.
    const CliResult run = runCli({"info", (dir / "bad.txt").string(), (dir / "absent.txt").string()});
    EXPECT_EQ(run.status, 2);
    ASSERT_FALSE(run.err.empty());
    std::size_t lines = 0;
    // Moves from one line start to the next; 17 is the length of the prefix. The last line must
    // end in a newline too, as each step searches for the next one.
    for (std::size_t at = 0; at < run.err.size(); at = run.err.find('\n', at) + 1, ++lines)
        EXPECT_EQ(run.err.compare(at, 17, "shelfwarden-cli: "), 0) << run.err;
    EXPECT_EQ(lines, 2u) << run.err;
}

}  // namespace
}  // namespace sw::test
