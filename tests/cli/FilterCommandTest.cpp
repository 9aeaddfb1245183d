// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sw::test;

namespace {

// Tests here share this fixture of 14 report lines, so adding, removing or retagging a line in it
// shifts the expected counts and listings below.
const std::string kMiss = dataFile("filter/miss.txt").string();

// Builds the whole expected output: the count line, one blank line, then the listed lines, each
// ending in LF. Comparing against it also catches stray or missing bytes.
std::string counted(int n, const std::string& lines) {
    return "Number of roms matching Filter(s): " + std::to_string(n) + "\n\n" + lines;
}

}  // namespace

TEST(FilterCommand, WithoutOptionsCountsEveryLineUnderANewHeader) {
    const CliResult run = runCli({"filter", kMiss});
    EXPECT_EQ(run.status, 0) << run.err;
    // The report's own header is replaced; CR LF line ends come out as LF.
    EXPECT_EQ(run.out.substr(0, 52), "Number of roms matching Filter(s): 14\n\nZelda II (U)\n");
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    // 14 listed lines plus the two line ends of the new header.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 16);
}

TEST(FilterCommand, HidePass) {
    CliResult run = runCli({"filter", kMiss, "--hide", "BD,HK", "--hide-text=(U)"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Tags are matched by case: "[B1]" survives hiding BD, although "[b1]" does not.
    EXPECT_EQ(run.out, counted(3, "Bomberman (J) [!]\nFrog Demo (PD)\nLode Runner (pd) [B1]\n"));

    // A text's "*" and "?" are wildcards; codes may be typed in small letters.
    run = runCli({"filter", kMiss, "--hide", "rd,pd,ov", "--hide-text", "(?)*[*"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, counted(4, "Zelda II (U)\nDuck Tales (E) (bad dump)\nIce Climber (U) (fixed)\nLode Runner (pd) [B1]\n"));
}

TEST(FilterCommand, ShowOnlyPassListsEachPatternsLines) {
    const CliResult run = runCli({"filter", kMiss, "--only", "HK", "--only-text", "(J)"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Lines are grouped by pattern, not by file order, and one that fits two patterns is listed
    // and counted twice: Kid Icarus has both [h1] and [t1], giving 2 + 2 + 1 + 1 = 6.
    EXPECT_EQ(run.out, counted(6,
                               "Adventure Island (U) [h1]\nKid Icarus (U) [h1][t1]\n"
                               "Hogan (U) [t1]\nKid Icarus (U) [h1][t1]\n"
                               "Ice Climber (U) (fixed)\n"
                               "Bomberman (J) [!]\n"));
    // An empty text matches all 14 lines; 39 characters cover just the header.
    EXPECT_EQ(runCli({"filter", kMiss, "--only-text", ""}).out.substr(0, 39), "Number of roms matching Filter(s): 14\n\n");
}

TEST(FilterCommand, ReshowBringsBackTheShownTagsFromTheFile) {
    TempDir dir;
    // The second run reads this output as its view, so a failure here has to end the test.
    const CliResult hidden = runCli({"filter", kMiss, "--hide", "BD,RD"});
    ASSERT_EQ(hidden.status, 0) << hidden.err;
    writeBytes(dir / "view.txt", hidden.out);

    const CliResult run = runCli({"filter", kMiss, "--reshow", (dir / "view.txt").string(), "--hide", "RD"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Only "Bomberman (J) [!]" is still missing, as RD stays hidden; "Jackal (U) [b1][!]" returns
    // through its BD tag. The result is sorted without regard to case, which puts Zelda last
    // although the file has it first.
    EXPECT_EQ(run.out, counted(13,
                               "adventure island (U) [b1]\nAdventure Island (U) [h1]\nContra (U) [BF]\n"
                               "Duck Tales (E) (bad dump)\nExcitebike (U) [o1]\nFrog Demo (PD)\n"
                               "Galaga (U) [T+Fre]\nHogan (U) [t1]\nIce Climber (U) (fixed)\n"
                               "Jackal (U) [b1][!]\nKid Icarus (U) [h1][t1]\nLode Runner (pd) [B1]\n"
                               "Zelda II (U)\n"));
}

TEST(FilterCommand, KeepsAnyBytesAndLongLines) {
    TempDir dir;
    std::string report = "head\r\n\r\n";
    // The explicit length of 13 keeps the NUL; without it the string would stop at "nul", lose its
    // [b1] tag and no longer be hidden.
    report += std::string("nul\0byte [b1]", 13) + "\r\n";
    report += "\xFF\xFE garbage \x80\r\n";
    report += std::string(64 * 1024 - 5, 'x') + " (PD)";  // as long as a line may be, no final line end
    writeBytes(dir / "odd.txt", report);
    const CliResult run = runCli({"filter", (dir / "odd.txt").string(), "--hide", "BD"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The last line gains the LF that the input lacked.
    EXPECT_EQ(run.out, counted(2, "\xFF\xFE garbage \x80\n" + std::string(64 * 1024 - 5, 'x') + " (PD)\n"));
}

TEST(FilterCommand, RefusesBadArgumentsAndNamesUnreadableFiles) {
    TempDir dir;
    const std::string absent = (dir / "NESMiss.txt").string(), fifo = (dir / "GBxMiss.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opened blocking, it would stall the command forever
    const struct {
        std::vector<std::string> args;
        // Text that must occur somewhere in the error output; it also labels the case when a check
        // fails.
        std::string inError;
    } cases[] = {
        {{"filter"}, "no file"},
        {{"filter", kMiss, kMiss}, "more than one file"},
        {{"filter", absent}, absent},
        {{"filter", dir.path().string()}, dir.path().string()},
        {{"filter", fifo}, fifo + ": not a regular file"},
        {{"filter", kMiss, "--reshow", "/dev/zero"}, "/dev/zero: not a regular file"},
        {{"filter", kMiss, "--reshow", absent}, absent},
        {{"filter", absent, "--reshow", kMiss}, absent},
        {{"filter", kMiss, "--hide", "BD,XX"}, "'XX'"},
        {{"filter", kMiss, "--hide", ""}, "unknown code ''"},
        {{"filter", kMiss, "--only", "BD,PD"}, "'BD,PD'"},
        {{"filter", kMiss, "--only", "BD", "--hide", "PD"}, "cannot be mixed"},
        {{"filter", kMiss, "--reshow", kMiss, "--hide-text", "x"}, "--hide-text"},
        {{"filter", kMiss, "--hide"}, "needs a value"},
        {{"filter", kMiss, "--only", "BD", "--only", "PD"}, "given twice"},
        {{"filter", kMiss, "--invert"}, "unknown option '--invert'"},
    };
    // Every refusal gives status 2 and leaves standard output empty, so a caller never takes a
    // partial listing for a result.
    for (const auto& c : cases) {
        const CliResult run = runCli(c.args);
        EXPECT_EQ(run.status, 2) << c.inError;
        EXPECT_TRUE(run.out.empty()) << c.inError;
        EXPECT_NE(run.err.find(c.inError), std::string::npos) << run.err;
    }
}

TEST(FilterCommand, HelpDescribesTheOptions) {
    // With --help the missing file is no error, unlike the bare "filter" case above.
    const CliResult run = runCli({"filter", "--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--hide", "--hide-text", "--only", "--only-text", "--reshow"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}
