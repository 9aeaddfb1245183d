// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Categories.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace sw;
using sw::test::dataFile;
using sw::test::TempDir;
using sw::test::writeBytes;

namespace {

// Checks how category files are read and how a file name is matched to a category directory.
// readcategories turns one section into an ordered table of patterns and directories,
// loadcategories finds the file in a folder and replaces a table only on success, and categoryof
// returns the directory of the first matching slot or "0" if none matches. The last test compares
// the prepared CategoryMatcher with the plain search on random tables. The load helper reads a
// test data file; on failure it records the error and returns an empty table, so callers check the
// size before indexing.
CategoryTable load(std::string_view file, std::string_view section) {
    auto table = readcategories(dataFile(std::string("categories/") + std::string(file)), section, "DaviNES.exe");
    EXPECT_TRUE(table.ok()) << (table ? "" : table.error().message);
    return table ? *table : CategoryTable{};
}

}  // namespace

TEST(Categories, SectionNameOfEveryKindOfShortName) {
    // Gen in any case, col and the three numeric names have section names of their own. Other
    // short names are put in brackets with their case kept, and an empty one gives "[]".
    const std::pair<const char*, const char*> cases[] = {
        {"Gen", "[Genesis]"}, {"GEN", "[Genesis]"}, {"2600", "[A2600]"}, {"5200", "[A5200]"}, {"7800", "[A7800]"},
        {"col", "[Coleco]"},  {"Nes", "[Nes]"},     {"SNES", "[SNES]"},  {"NGPx", "[NGPx]"},  {"", "[]"}};
    for (const auto& [shortname, section] : cases) EXPECT_EQ(sectionname(shortname), section) << shortname;
}

TEST(Categories, ReadsOneSectionWholeAndOnlyIt) {
    const CategoryTable table = load("Daviinfo.cfg", "[Nes]");  // the file spells it [nes]
    // Slots keep the order of the file, and duplicates stay. Directories end in a slash unless
    // empty, and long keys and directories are not cut.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"*Quest*", "Adventure/Maze/"},
        {"*Quest*", "Ignored/"},
        {"*Sport*Ball*", "Sport/Ball/"},
        {"*Puzzle*", "Puzzle/"},
        {"*Trailing*", "Misc/"},
        {"*NoDir*", ""},
        {"*A key much longer than twenty-two characters*",
         "A directory far longer than twenty-three characters/Deeper/"},
    };
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].pattern, expected[i].first) << i;
        EXPECT_EQ(table[i].directory, expected[i].second) << i;
    }
    EXPECT_EQ(load("Daviinfo.cfg", "[SNES]").size(), 1u);
    const CategoryTable genesis = load("Daviinfo.cfg", sectionname("Gen"));
    ASSERT_EQ(genesis.size(), 1u);
    EXPECT_EQ(genesis[0].directory, "Sport/Racing/");
}

TEST(Categories, TakesTheLastLineWithoutLineEnd) {
    const CategoryTable table = load("nolineend.cfg", "[Nes]");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].pattern, "*Last*");
    EXPECT_EQ(table[1].directory, "Final/");
}

TEST(Categories, ManyEntriesAndEmptySections) {
    TempDir dir;
    std::string cfg = "[Nes]\n";
    // The angle brackets keep keys from matching inside one another: without them, key 1 would
    // already match a name that holds 119, and the first slot would win.
    for (int i = 0; i < 120; ++i) cfg += "<" + std::to_string(i) + ">:Dir" + std::to_string(i) + "\n";
    cfg += "[Empty]\n[SNES]\nKart:Racing\n";
    writeBytes(dir / "c.cfg", cfg);
    auto nes = readcategories(dir / "c.cfg", "[Nes]", "x");
    ASSERT_TRUE(nes.ok());
    ASSERT_EQ(nes->size(), 120u);
    EXPECT_EQ(categoryof(*nes, "A <119> name"), "Dir119/");
    // A section that exists but has no entries is a success with an empty table, unlike a missing
    // section, which is an error. Kart belongs to the next section and must not leak into this
    // one.
    auto empty = readcategories(dir / "c.cfg", "[Empty]", "x");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(categoryof(*empty, "Kart"), "0");
}

TEST(Categories, MissingFileAndMissingSectionGiveTheirMessages) {
    TempDir dir;
    auto none = readcategories(dir / "Daviinfo.cfg", "[Nes]", "DaviNES.exe");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "Please put the latest Daviinfo.cfg in the shelfwarden directory");
    // The tool name does not choose the section; it turns up in the error message.
    auto nosection = readcategories(dataFile("categories/Daviinfo.cfg"), "[Jag]", "DaviJag.exe");
    ASSERT_FALSE(nosection.ok());
    EXPECT_EQ(nosection.error().message,
              "No entry found in DaviInfo.cfg.Maybe it's not Implemented yet for DaviJag.exe or put the latest "
              "daviinfo.cfg in the Shelfwarden Directory && retry");
    // The path exists but cannot be read as a file, so the message names the path instead of
    // asking for the file to be put in place.
    auto unreadable = readcategories(dir.path(), "[Nes]", "x");  // a directory
    ASSERT_FALSE(unreadable.ok());
    EXPECT_NE(unreadable.error().message.find(dir.path().string()), std::string::npos);
}

TEST(Categories, LoadFindsTheFileInAnyCaseAndAFailureKeepsTheTable) {
    TempDir dir;
    writeBytes(dir / "DAVIINFO.CFG", "[Nes]\nQuest:Adventure\n[SNES]\nKart:Racing\n");
    CategoryTable table;
    ASSERT_TRUE(loadcategories(table, dir.path(), "[Nes]", kUnknownTool).ok());
    ASSERT_EQ(table.size(), 1u);
    // The table still holds the one Nes entry from the first load. Both failures must leave it
    // alone, which the size and directory checks after them confirm.
    auto failed = loadcategories(table, dir.path(), "[Jag]", kUnknownTool);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find("for DaviXXX.exe or"), std::string::npos);
    failed = loadcategories(table, dir / "elsewhere", "[Nes]", "DaviNES.exe");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, kNoCategoryFileMessage);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].directory, "Adventure/");
    // The section is found despite its lower case, and success replaces the old entries: Kart is
    // now known.
    ASSERT_TRUE(loadcategories(table, dir.path(), "[snes]", kUnknownTool).ok());
    EXPECT_EQ(categoryof(table, "Kart"), "Racing/");
}

TEST(Categories, CategoryOfTakesTheFirstMatchingSlot) {
    const CategoryTable table = load("Daviinfo.cfg", "[Nes]");
    // An empty result and "0" differ: "NoDir here" matches a slot that has no directory, while
    // "Nothing" matches no slot. "Ball Sport" fails *Sport*Ball* but fits the swapped form
    // *Ball**Sport*.
    const std::pair<const char*, const char*> cases[] = {
        {"Blocky Quest (E) [!]", "Adventure/Maze/"},  // the earlier of two slots for Quest
        {"blocky quest (E)", "0"},                    // keys are case-sensitive
        {"Sport Ball", "Sport/Ball/"},
        {"Ball Sport", "Sport/Ball/"},                // through the swapped pattern
        {"Ballsport", "0"},
        {"Puzzle Quest", "Adventure/Maze/"},          // Quest's slot comes first
        {"NoDir here", ""},
        {"Nothing", "0"},
    };
    for (const auto& [name, directory] : cases) EXPECT_EQ(categoryof(table, name), directory) << name;
    EXPECT_EQ(categoryof({}, "anything"), "0");
}

TEST(Categories, SwapPattern) {
    // In these cases the text between the outer stars is cut at its first star and the two parts
    // change places. For "*a*b*c*" the parts are a and b*c, which gives "*b*c**a*". With no inner
    // star, nothing moves, and an empty pattern becomes "**".
    const std::pair<const char*, const char*> cases[] = {
        {"*Quest*", "*Quest*"}, {"*Sport*Ball*", "*Ball**Sport*"}, {"*a*b*c*", "*b*c**a*"},
        {"*a**", "***a*"},      {"", "**"},                        {"**", "**"}};
    for (const auto& [pattern, swapped] : cases) EXPECT_EQ(swappattern(pattern), swapped) << pattern;
}

TEST(Categories, ReplaceChar) {
    std::string text = "A B  C";
    // Each space is replaced on its own, so two in a row become two underscores and the length
    // stays the same.
    replacechar(text, ' ', '_');
    EXPECT_EQ(text, "A_B__C");
    replacechar(text, 'x', '-');
    EXPECT_EQ(text, "A_B__C");
}

TEST(Categories, MatcherAgreesWithCategoryOf) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 gen(7);
    const std::string alphabet = "ab*?";
    // Lengths run from 0 to maxLength, so empty keys and empty names occur too. The string is
    // first filled with a, then every letter is drawn anew.
    auto random = [&](std::string_view letters, std::size_t maxLength) {
        std::string s(std::uniform_int_distribution<std::size_t>(0, maxLength)(gen), 'a');
        for (char& c : s) c = letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(gen)];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        CategoryTable table;
        // Zero slots is a wanted case: both searches must then agree on an empty table.
        const int slots = std::uniform_int_distribution<int>(0, 8)(gen);
        for (int i = 0; i < slots; ++i) {
            // Mostly plain keys, as real files hold, with some stars, question marks and odd patterns.
            const bool odd = std::uniform_int_distribution<int>(0, 9)(gen) == 0;
            // Odd rounds use plain letters, even rounds mix in stars and question marks. About one
            // key in ten also goes in without its outer stars.
            const std::string key = random(round % 2 ? "ab" : alphabet, 3);
            // The slot number makes every directory distinct, so a matcher that picks a later
            // matching slot is caught as well.
            table.push_back({odd ? key : "*" + key + "*", "d" + std::to_string(i) + "/"});
        }
        const CategoryMatcher matcher(table);
        for (int n = 0; n < 50; ++n) {
            // Names may contain c, which no key holds, so some letters can be covered only by a
            // wildcard. The 200 rounds of 50 names give 10,000 comparisons, and the first mismatch
            // ends the test with its name and round.
            const std::string name = random("abc", 8);
            ASSERT_EQ(matcher.categoryof(name), categoryof(table, name)) << "name " << name << " round " << round;
        }
    }
}
