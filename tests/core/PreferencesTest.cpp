// SPDX-License-Identifier: GPL-3.0-or-later
// preferences.ini: the one-game choice read line by line, written back, and given to the tool.
#include "core/Preferences.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sw {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Builds the expected value by position, so the arguments must keep the member order of
// OneGamePreferences.
OneGamePreferences prefs(bool on, std::vector<std::string> regions, std::vector<std::string> languages,
                         std::vector<std::string> exclude) {
    return {on, std::move(regions), std::move(languages), std::move(exclude)};
}

// The region order that holds when the file gives none, used both by the parser and when the
// tool's options are built from an empty list.
const std::vector<std::string> kDefault{"USA", "WORLD", "EUR", "JPN"};

TEST(Preferences, ReadsEachLineAndNamesTheFileAndLineOfEachOneItCannotUse) {
    // The expected problems are substrings, matched by position, so they must stand in the order
    // of the lines that cause them.
    struct Case {
        std::string_view text;
        OneGamePreferences expected;
        /** What each problem says, in order; empty: none. */
        std::vector<std::string> problems;
    };
    // Regions and languages keep the file's order, but exclude does not: "proto,beta" reads as
    // beta, proto. The third row covers a byte order mark, both comment signs, spaces, lower case
    // and a repeated EUR. An unusable entry is dropped alone, so "USA,MARS" leaves USA. An empty
    // languages line is fine, while an empty regions line is a problem and keeps the default.
    const Case cases[] = {
        {"", prefs(false, kDefault, {}, {}), {}},
        {"onegame=1\r\nregions=EUR,USA\r\nlanguages=Fr,En\r\nexclude=proto,beta\r\n",
         prefs(true, {"EUR", "USA"}, {"Fr", "En"}, {"beta", "proto"}), {}},
        {"\xEF\xBB\xBF# mine\n\n; too\n onegame = 1 \nregions=eur, jpn,EUR\nlanguages=\n", prefs(true, {"EUR", "JPN"}, {}, {}), {}},
        {"onegame=1\nthis is no setting\nregions=USA\n", prefs(true, {"USA"}, {}, {}),
         {"prefs.ini, line 2: \"this is no setting\" is not key=value"}},
        {"colour=blue\nonegame=yes\n", prefs(false, kDefault, {}, {}),
         {"line 1: the key \"colour\" is not known", "line 2: onegame is 1 or 0, not \"yes\""}},
        {"regions=USA,MARS\nlanguages=En,Xx\nexclude=hack,cheat\n", prefs(false, {"USA"}, {"En"}, {"hack"}),
         {"line 1: \"MARS\" is not known", "line 2: \"Xx\" is not known", "line 3: \"cheat\" is not known"}},
        {"regions=\n", prefs(false, kDefault, {}, {}), {"line 1: regions names no region"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PreferencesRead read = parsePreferences(c.text, "/shelf/prefs.ini");
        EXPECT_EQ(read.preferences, c.expected);
        // The counts must agree before the loop indexes both lists, so this check ends the test on
        // a mismatch.
        ASSERT_EQ(read.problems.size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_THAT(read.problems[i], HasSubstr("/shelf/prefs.ini, line "));
            EXPECT_THAT(read.problems[i], HasSubstr(c.problems[i]));
        }
    }
}

TEST(Preferences, WrittenTextReadsBackTheSame) {
    // The exclude lists here already stand in the order that reading gives them; in another order
    // they would not compare equal after the round trip.
    const OneGamePreferences cases[] = {
        {}, prefs(true, {"JPN", "USA"}, {"Ja", "En"}, {"bios", "beta", "pd"}), prefs(false, {"UNK"}, {"Pl"}, {"hack"})};
    for (const OneGamePreferences& p : cases) {
        const std::string text = preferencesText(p);
        EXPECT_TRUE(text.ends_with("\r\n"));
        const PreferencesRead read = parsePreferences(text, "p.ini");
        EXPECT_EQ(read.preferences, p) << text;
        EXPECT_TRUE(read.problems.empty()) << text;
    }
    // A round trip alone would accept any layout both sides agree on, so the exact bytes, key
    // order and CRLF are pinned too.
    EXPECT_EQ(preferencesText(prefs(true, {"USA", "WORLD"}, {"En"}, {"beta", "proto"})),
              "onegame=1\r\nregions=USA,WORLD\r\nlanguages=En\r\nexclude=beta,proto\r\n");
}

TEST(Preferences, SavedFileLoadsBackAndAMissingOneGivesTheDefaults) {
    test::TempDir dir;
    const fs::path file = dir / "preferences.ini";
    auto missing = loadPreferences(file);
    // A missing file is a success with default values, not an error the caller has to handle.
    ASSERT_TRUE(missing) << missing.error().message;
    EXPECT_EQ(missing->preferences, OneGamePreferences{});
    const OneGamePreferences p = prefs(true, {"EUR"}, {"De"}, {"demo"});
    ASSERT_TRUE(savePreferences(file, p));
    auto loaded = loadPreferences(file);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->preferences, p);
}

TEST(Preferences, AFifoInTheFilesPlaceIsRefusedNamedNeverWaitedOn) {
    test::TempDir dir;
    const fs::path file = dir / "preferences.ini";
    // Opening a FIFO for reading normally blocks until a writer comes, so a loader that opened it
    // without care would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const auto loaded = loadPreferences(file);
    ASSERT_FALSE(loaded);
    EXPECT_THAT(loaded.error().message, HasSubstr(file.string() + ": not a regular file"));
}

TEST(Preferences, TheToolsOptionsFollowTheChoiceAndNoneWhenItIsOff) {
    struct Case {
        OneGamePreferences preferences;
        std::string_view params;
    };
    // Switched off, the choice gives no options even with full lists. Switched on, empty regions
    // fall back to the default order, while empty languages or exclude leave their option out.
    const Case cases[] = {
        {prefs(false, {"EUR"}, {"En"}, {"beta"}), ""},
        {prefs(true, kDefault, {}, {}), " --1g1r --prefer-regions USA,WORLD,EUR,JPN"},
        {prefs(true, {"EUR", "USA"}, {"En", "Fr"}, {"beta", "proto"}),
         " --1g1r --prefer-regions EUR,USA --prefer-languages En,Fr --exclude beta,proto"},
        {prefs(true, {}, {}, {"hack"}), " --1g1r --prefer-regions USA,WORLD,EUR,JPN --exclude hack"},
    };
    for (const Case& c : cases) {
        // The choice is offered as one string and as separate words. Putting a space before each
        // word rebuilds the string, leading space included, so one expected text checks both
        // forms.
        EXPECT_EQ(oneGameParams(c.preferences), c.params);
        std::string joined;
        for (const std::string& word : oneGameArguments(c.preferences)) joined += " " + word;
        EXPECT_EQ(joined, c.params);
    }
}

}  // namespace
}  // namespace sw
