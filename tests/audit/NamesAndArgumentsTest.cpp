/*
 * Checks the rules the audit tool is built from by calling its functions directly: command words
 * become a request, a program name or short name picks a system, names are made fit for a folder,
 * files are moved and a progress line is formatted. The tests share no state and can run in any
 * order. The header test joins two sides, building a line from the tool's catalogue and giving it
 * to the functions that read Miss lists, so a change to either side shows up here. The file mover
 * test works on real files in a temporary folder.
 */
#include "ArgumentParser.h"
#include "apply/FileMover.h"
#include "MissList.h"
#include "plan/SafeName.h"
#include "scan/ScanProgress.h"
#include "AuditSystem.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace sw::audit {
namespace {

// Words may come one by one or in a single string, so the first two rows expect the same request.
// A final "d" asks for recursion, as in "listd", but "renamebad" and "movebad" are verbs of their
// own and stay non-recursive. A final "-" on the changes word sets reverse. "SEP" alone means a
// space.
TEST(ArgumentParser, ReadsTheParameterStrings) {
    struct Case {
        std::vector<std::string> args;
        ToolVerb verb;
        bool recursive;
        std::string sep;
        ChangeLog changes;
        bool reverse, dirs, deep;
    } cases[] = {
        {{"rename", "SEP_", "changes-", "dirs"}, ToolVerb::rename, false, "_", ChangeLog::all, true, true, false},
        {{"rename SEP_ changes- dirs"}, ToolVerb::rename, false, "_", ChangeLog::all, true, true, false},
        {{"renamebad", "changesnew-"}, ToolVerb::renamebad, false, "", ChangeLog::changedOnly, true, false, false},
        {{"listd"}, ToolVerb::list, true, "", ChangeLog::none, false, false, false},
        {{"scannewd", "deep"}, ToolVerb::scannew, true, "", ChangeLog::none, false, false, true},
        {{"scan"}, ToolVerb::scan, false, "", ChangeLog::none, false, false, false},
        {{"movebad"}, ToolVerb::movebad, false, "", ChangeLog::none, false, false, false},
        {{"rename", "SEP", "changesnew"}, ToolVerb::rename, false, " ", ChangeLog::changedOnly, false, false, false},
        {{"rename SEP\u00e9"}, ToolVerb::rename, false, "\u00e9", ChangeLog::none, false, false, false},
        {{"rename", "SEP\u00b7", "dirs"}, ToolVerb::rename, false, "\u00b7", ChangeLog::none, false, true, false},
    };
    for (const Case& c : cases) {
        const auto options = parseArguments(c.args);
        ASSERT_TRUE(options.ok()) << c.args[0] << ": " << options.error().message;
        EXPECT_EQ(options->request.verb, c.verb) << c.args[0];
        EXPECT_EQ(options->request.recursive, c.recursive) << c.args[0];
        EXPECT_EQ(options->request.separator, c.sep) << c.args[0];
        EXPECT_EQ(options->request.changes, c.changes) << c.args[0];
        EXPECT_EQ(options->request.reverse, c.reverse) << c.args[0];
        EXPECT_EQ(options->request.dirs, c.dirs) << c.args[0];
        EXPECT_EQ(options->request.deep, c.deep) << c.args[0];
    }
}

// "renamed" and "movebadd" show that the recursive "d" is not accepted on every verb. A separator
// must be one character that is no slash or control byte; a lone \xe9 is not valid UTF-8. Two
// changes words clash, and "--dat" at the end lacks its value.
TEST(ArgumentParser, RefusesWrongWordsNamingThem) {
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"renamed"}, {"movebadd"}, {"list", "nonsense"}, {"rename", "SEP/"}, {"rename", "SEPab"}, {"rename", "SEP\u00e9x"}, {"rename", "SEP\x7f"}, {"rename", "SEP\xe9"},
        {"rename", "changes", "changesnew"}, {"--frobnicate"}, {"list", "--dat"},
    };
    for (const auto& args : wrong) EXPECT_FALSE(parseArguments(args).ok()) << (args.empty() ? "(none)" : args.back());
    EXPECT_NE(parseArguments({"list", "nonsense"}).error().message.find("'nonsense'"), std::string::npos);
}

TEST(ArgumentParser, OptionValuesKeepTheirBlanks) {
    // Verb strings are split at blanks, but the word after an option is taken whole, so this path
    // stays one value.
    const auto options = parseArguments({"--dat", "/my dats/NES.dat", "--system", "nes", "--dry-run", "list"});
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options->dat, "/my dats/NES.dat");
    EXPECT_EQ(options->system, "nes");
    EXPECT_TRUE(options->dryRun);
}

TEST(ArgumentParser, CacheAndFixdatOptions) {
    const auto run = parseArguments({"--no-cache", "rename", "--fixdat", "my missing.dat"});
    ASSERT_TRUE(run.ok()) << run.error().message;
    EXPECT_TRUE(run->noCache);
    EXPECT_EQ(run->fixdat, "my missing.dat");
    EXPECT_EQ(run->request.verb, ToolVerb::rename);
    // An empty argument list is refused, yet this option is enough by itself; clearCacheOnly tells
    // that case from clearing before a verb.
    const auto clearOnly = parseArguments({"--clear-cache"});
    ASSERT_TRUE(clearOnly.ok());
    EXPECT_TRUE(clearOnly->clearCache && clearOnly->clearCacheOnly);
    const auto clearThenList = parseArguments({"--clear-cache", "list"});
    ASSERT_TRUE(clearThenList.ok());
    EXPECT_TRUE(clearThenList->clearCache && !clearThenList->clearCacheOnly);
    EXPECT_FALSE(parseArguments({"list", "--fixdat"}).ok());
}

// Every system's Miss list must be recognised by the program's reader as that system's.
TEST(SystemNames, MissListHeaderNamesTheSystemForTheReader) {
    for (const CatalogueRow& row : catalogue()) {
        const auto system = systemOfShortname(row.shortname);
        ASSERT_TRUE(system.has_value());
        // The two counts differ, so a reader that mixed up missing and known would fail.
        const std::string header = " You are missing 12 of 345 known " + std::string(system->listname);
        EXPECT_TRUE(ismisslist(header));
        EXPECT_EQ(missingCount(header), 12);
        EXPECT_EQ(knownCount(header), 345);
        // The reader spells this one system "Nes"; the other rows must come back exactly as in the
        // catalogue.
        const std::string expected = row.shortname == "NES" ? "Nes" : std::string(row.shortname);
        EXPECT_EQ(misssystem(header), expected) << row.exe;
    }
}

TEST(SystemNames, ProgramNameChoosesTheSystemIgnoringCase) {
    // The result carries the catalogue's spelling, not the caller's: "DaviVBOY" gives "VBoy". The
    // extension may be missing.
    EXPECT_EQ(systemOfProgramName("DaviNES.exe")->shortname(), "NES");
    EXPECT_EQ(systemOfProgramName("davisnes.EXE")->shortname(), "SNES");
    EXPECT_EQ(systemOfProgramName("DaviVBOY")->shortname(), "VBoy");
    EXPECT_FALSE(systemOfProgramName("shelfwarden-audit").has_value());
    EXPECT_EQ(systemOfShortname("gbx")->exe(), "DaviGBx.exe");
}

TEST(SafeName, NamesNeverLeaveTheirFolder) {
    EXPECT_EQ(safeFileName("Game (U) [!].nes"), "Game (U) [!].nes");
    // Each slash becomes "_" and so does the leading dot, while inner dots stay: without
    // separators they cannot climb out of a folder.
    EXPECT_EQ(safeFileName("../../etc/passwd"), "_._.._etc_passwd");
    EXPECT_EQ(safeFileName("a\\b\nc"), "a_b_c");
    // A leading "." would hide the file from the next run.
    EXPECT_EQ(safeFileName(".."), "_.");
    EXPECT_EQ(safeFileName("."), "_");
    EXPECT_EQ(safeFileName(".hidden.nes"), "_hidden.nes");
    EXPECT_FALSE(safeFileName("").has_value());
    // One byte over the 255 that common Linux file systems allow for a name; it is refused, not
    // cut short.
    EXPECT_FALSE(safeFileName(std::string(256, 'x')).has_value());

    EXPECT_EQ(safeSubdirectory("Adventure/Maze/"), "Adventure/Maze/");
    // Empty and "." parts are dropped and the result is relative with a closing slash, whereas
    // ".." below is refused, not resolved.
    EXPECT_EQ(safeSubdirectory("/abs//./x/"), "abs/x/");
    EXPECT_EQ(safeSubdirectory(""), "");
    EXPECT_FALSE(safeSubdirectory("a/../../b/").has_value());
    EXPECT_EQ(safeSubdirectory(".hid/x"), "_hid/x/");
    EXPECT_EQ(withSeparator("A B  C", "_"), "A_B__C");
    EXPECT_EQ(reportLine("two\r\nlines"), "two  lines");
}

TEST(FileMover, MovesButNeverReplaces) {
    sw::test::TempDir dir;
    sw::test::writeBytes(dir / "a", "A");
    sw::test::writeBytes(dir / "b", "B");
    // A clash must leave both files untouched; the next move relies on "a" still being there.
    EXPECT_EQ(moveNoReplace(dir / "a", dir / "b").outcome, MoveOutcome::clash);
    EXPECT_EQ(sw::test::readBytes(dir / "a"), "A");
    EXPECT_EQ(sw::test::readBytes(dir / "b"), "B");
    // The target's missing parent folders are created on the way.
    EXPECT_EQ(moveNoReplace(dir / "a", dir / "new/deep/c").outcome, MoveOutcome::moved);
    EXPECT_EQ(sw::test::readBytes(dir / "new/deep/c"), "A");
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
    EXPECT_EQ(moveNoReplace(dir / "missing", dir / "d").outcome, MoveOutcome::failed);
}

TEST(ScanProgress, LineShowsFilesMegabytesRateAndTimeLeft) {
    // 3 MB in 2 s is 1.5 MB/s; the 180 MB left then take 120 s, shown as 2:00. A megabyte is
    // 1,000,000 bytes here.
    EXPECT_EQ(ScanProgress::line(5, 10, 3'000'000, 183'000'000, 2.0), "  5/10 files, 3.0/183.0 MB, 1.5 MB/s, 2:00 left");
    // With no time elapsed the rate is shown as 0.0 and the time left is omitted, as no estimate
    // can be made.
    EXPECT_EQ(ScanProgress::line(0, 10, 0, 5'000'000, 0.0), "  0/10 files, 0.0/5.0 MB, 0.0 MB/s");
    EXPECT_EQ(ScanProgress::line(10, 10, 5'000'000, 5'000'000, 1.0), "  10/10 files, 5.0/5.0 MB, 5.0 MB/s");
}

}  // namespace
}  // namespace sw::audit
