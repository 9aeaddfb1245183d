// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArgumentParser.h"

#include <gtest/gtest.h>

namespace sw::audit {
namespace {

// Each row pairs arguments with the request they must give. The first two rows hold the same
// words, once as four arguments and once as a single string, and expect the same result. A closing
// "d" on list or scannew asks for recursion, while the one on renamebad or movebad belongs to the
// verb. A closing "-" on a changes word sets reverse, and SEP with nothing after it means a blank.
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
        // Stops the test at the first row refused, as the checks below read through the result and
        // need a value there.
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

TEST(ArgumentParser, RefusesWrongWordsNamingThem) {
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"renamed"}, {"movebadd"}, {"list", "nonsense"}, {"rename", "SEP/"}, {"rename", "SEPab"}, {"rename", "SEP\u00e9x"}, {"rename", "SEP\x7f"}, {"rename", "SEP\xe9"},
        {"rename", "changes", "changesnew"}, {"--frobnicate"}, {"list", "--dat"},
    };
    // back() must not be called on the empty list in the first row, hence the "(none)" label.
    for (const auto& args : wrong) EXPECT_FALSE(parseArguments(args).ok()) << (args.empty() ? "(none)" : args.back());
    EXPECT_NE(parseArguments({"list", "nonsense"}).error().message.find("'nonsense'"), std::string::npos);
}

// Words are split at blanks elsewhere, but the argument after an option is its value and must come
// through whole.
TEST(ArgumentParser, OptionValuesKeepTheirBlanks) {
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
    // An empty argument list is refused, yet --clear-cache may stand without a verb.
    // clearCacheOnly tells that case from the one below, where a verb follows.
    const auto clearOnly = parseArguments({"--clear-cache"});
    ASSERT_TRUE(clearOnly.ok());
    EXPECT_TRUE(clearOnly->clearCache && clearOnly->clearCacheOnly);
    const auto clearThenList = parseArguments({"--clear-cache", "list"});
    ASSERT_TRUE(clearThenList.ok());
    EXPECT_TRUE(clearThenList->clearCache && !clearThenList->clearCacheOnly);
    EXPECT_FALSE(parseArguments({"list", "--fixdat"}).ok());
}

TEST(ArgumentParser, DirToDatTakesItsFileWholeAndOnlyItsOwnOptions) {
    const auto run = parseArguments({"--system", "NES", "dir2dat", "my set.dat", "--name", "My & Set"});
    ASSERT_TRUE(run.ok()) << run.error().message;
    EXPECT_TRUE(run->dir2dat);
    EXPECT_EQ(run->dirDat, "my set.dat");
    EXPECT_EQ(run->dirDatName, "My & Set");
    EXPECT_EQ(run->system, "NES");
    const std::vector<std::vector<std::string>> wrong = {
        {"dir2dat"}, {"dir2dat", "a.dat", "b.dat"}, {"dir2dat", "a.dat", "--name"}, {"dir2dat", "a.dat", "--dry-run"}};
    for (const auto& args : wrong) {
        const auto refused = parseArguments(args);
        ASSERT_FALSE(refused.ok()) << args.back();
        const std::string& why = refused.error().message;
        EXPECT_TRUE(why.find("dir2dat") != std::string::npos || why.find("'" + args.back() + "'") != std::string::npos) << why;
    }
}

}  // namespace
}  // namespace sw::audit
