// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of games' names in both naming styles, and the best version of each group of them.
#include "core/Preferences.h"
#include "AuditFixture.h"
#include "core/MissList.h"
#include "select/NameTags.h"
#include "select/OneGameOneRom.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

using ::testing::ElementsAreArray;

// The lists are compared in order. `kinds` follows the order of NameKind and not that of the name:
// [T+Fre] stands first in its case, yet "pirate" from [p1] leads the list.
struct TagCase {
    std::string name;
    std::vector<std::string> regions, languages, kinds;
    bool verified = false;
    std::vector<std::uint32_t> revision;
    std::string title;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case in
// place of its raw bytes.
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class NameTagsOf : public ::testing::TestWithParam<TagCase> {};

TEST_P(NameTagsOf, AreReadAsTheCollectorMeansThem) {
    const TagCase& c = GetParam();
    const NameTags tags = readNameTags(c.name);
    EXPECT_THAT(tags.regions, ElementsAreArray(c.regions));
    EXPECT_THAT(tags.languages, ElementsAreArray(c.languages));
    std::vector<std::string> kinds;
    // Turns the flags into words by walking the kinds in enum order, so a failure shows words and
    // not positions.
    for (std::size_t k = 0; k < kNameKindCount; ++k)
        if (tags.kinds[k]) kinds.emplace_back(kindWord(static_cast<NameKind>(k)));
    EXPECT_THAT(kinds, ElementsAreArray(c.kinds));
    EXPECT_EQ(tags.verified, c.verified);
    EXPECT_THAT(tags.revision, ElementsAreArray(c.revision));
    EXPECT_EQ(tags.title, c.title);
}

// Languages follow from the region when the name gives none: Japan gives Ja, Scandinavia and
// Denmark give none. A translation tag leaves them alone, so (E) [T+Fre] stays En. Revisions
// become numbers: Rev A is 1, v1.10 is 1 and 10, while the 2 of "Beta 2" is no revision. In (USA,
// Tengen) the region is taken out and the rest stays in the title. Tests are named by index
// because the games' names hold characters a test name may not.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTagsOf,
    ::testing::Values(
        // No-Intro's words: several regions in one part, languages given or implied, revisions.
        TagCase{"Super Game (USA, Europe) (En,Fr,De) (Rev 1)", {"USA", "EUR"}, {"En", "Fr", "De"}, {}, false, {1}, "Super Game"},
        TagCase{"Super Game (Japan)", {"JPN"}, {"Ja"}, {}, false, {}, "Super Game"},
        TagCase{"Super Game (Germany) (Beta 2)", {"GER"}, {"De"}, {"beta"}, false, {}, "Super Game"},
        TagCase{"Super Game (USA) (Proto) (Unl)", {"USA"}, {"En"}, {"proto", "unlicensed"}, false, {}, "Super Game"},
        TagCase{"Super Game (Scandinavia) (v1.10)", {"SCANDINAVIA"}, {}, {}, false, {1, 10}, "Super Game"},
        TagCase{"Super Game (Denmark)", {"DENMARK"}, {}, {}, false, {}, "Super Game"},
        TagCase{"Super Game (USA) (Rev A)", {"USA"}, {"En"}, {}, false, {1}, "Super Game"},
        // The legend's bracket codes: whole codes, runs of one-letter codes, the dump's state.
        TagCase{"Super Game (U) [!]", {"USA"}, {"En"}, {}, true, {}, "Super Game"},
        TagCase{"Super Game (JU) [h1C]", {"JPN", "USA"}, {"Ja", "En"}, {"hack"}, false, {}, "Super Game"},
        TagCase{"Super Game (UK) [b1]", {"UK"}, {"En"}, {"bad"}, false, {}, "Super Game"},
        TagCase{"Super Game (E) [T+Fre] [a1] [o2] [t1] [f1] [p1]", {"EUR"}, {"En"},
                {"pirate", "overdump", "trained", "translation", "fixed", "alternate"}, false, {}, "Super Game"},
        TagCase{"Super Game (W) (PD) [BIOS]", {"WORLD"}, {"En"}, {"bios", "pd"}, false, {}, "Super Game"},
        TagCase{"Super Game (REV02) (-)", {"UNK"}, {}, {}, false, {2}, "Super Game"},
        // What is no tag stays part of the title, and keeps the games apart.
        TagCase{"Super Game (Disk 1) (Tengen) (USA, Tengen)", {"USA"}, {"En"}, {}, false, {}, "Super Game (Disk 1) (Tengen) (Tengen)"},
        TagCase{"Super  Game [misc note] (It)", {}, {"It"}, {}, false, {}, "Super Game [misc note]"}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return "Case" + std::to_string(info.index); });

// One group and the two answers expected of it; the case's name also becomes the test's name, so
// it must be unique and made of letters and digits.
struct ChoiceCase {
    std::string name;
    /** The versions of one group, with whether each is owned; "*" in front marks the DAT's parent. */
    std::vector<std::pair<std::string, bool>> versions;
    // Written as {regions, languages}, both in order of preference. A bare {} in a case takes the
    // defaults, while {{}, {"De"}} gives an empty region order.
    Preferences preferences;
    // `preferred` is the best version whether owned or not, `chosen` the best one owned, empty
    // when none is.
    std::string preferred, chosen;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChoiceInAGroup : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceInAGroup, IsTheBestRankedAndTheBestOwned) {
    const ChoiceCase& c = GetParam();
    std::vector<std::string> names;
    // The star is a mark of this table and must go before the tags are read, or it would become
    // part of the title.
    for (const auto& [version, owned] : c.versions) names.push_back(version.starts_with('*') ? version.substr(1) : version);
    std::vector<Candidate> candidates;
    // The first value is the version's place in `names`. It travels with the candidate, so a
    // choice still leads to the right name after the candidates are reversed.
    for (std::size_t i = 0; i < names.size(); ++i)
        candidates.push_back(Candidate{static_cast<std::uint32_t>(i), names[i], readNameTags(names[i]), c.versions[i].first.starts_with('*'),
                                       c.versions[i].second});
    // Every order of the group gives the same choice.
    for (int turn = 0; turn < 2; ++turn) {
        const GroupChoice choice = chooseInGroup(candidates, c.preferences);
        // Stops before the next line reads the optional; a group with versions must have a
        // preferred one even if none is owned.
        ASSERT_TRUE(choice.preferred);
        EXPECT_EQ(names[*choice.preferred], c.preferred);
        EXPECT_EQ(choice.chosen ? names[*choice.chosen] : std::string(), c.chosen);
        std::reverse(candidates.begin(), candidates.end());
    }
}

// The cases show which rule outweighs which. Kind comes before region: G (Japan) beats G (USA)
// (Beta) and G (USA) [h1], though USA stands earlier in the order. A version with several regions
// ranks by its best, so (Europe, USA) counts as USA. A bad dump can be chosen when it is the one
// version owned, but the preferred one is still [!]. The name decides last, so (A) comes before
// (B).
INSTANTIATE_TEST_SUITE_P(
    Groups, ChoiceInAGroup,
    ::testing::Values(
        ChoiceCase{"ARegionEarlierInTheOrder", {{"G (Europe)", true}, {"G (USA)", true}, {"G (Japan)", true}}, {}, "G (USA)", "G (USA)"},
        ChoiceCase{"TheBestOfSeveralRegions", {{"G (Japan)", false}, {"G (Europe, USA)", false}}, {}, "G (Europe, USA)", ""},
        ChoiceCase{"TheCollectorsOwnOrder", {{"G (USA)", true}, {"G (Europe)", true}}, {{"EUR", "USA"}, {}}, "G (Europe)", "G (Europe)"},
        ChoiceCase{"ARegionOutsideTheOrderComesLast", {{"G (Brazil)", true}, {"G (Japan)", true}}, {}, "G (Japan)", "G (Japan)"},
        // The preferred version missing: the best version owned is chosen.
        ChoiceCase{"ThePreferredNotOwned", {{"G (USA)", false}, {"G (Europe)", true}, {"G (Japan)", true}}, {}, "G (USA)", "G (Europe)"},
        ChoiceCase{"AReleaseBeforeABetaBeforeAHack", {{"G (USA) [h1]", true}, {"G (USA) (Beta)", true}, {"G (Japan)", true}}, {},
                   "G (Japan)", "G (Japan)"},
        ChoiceCase{"ABadDumpOnlyWhenNothingElseIsOwned", {{"G (USA) [b1]", true}, {"G (USA) [!]", false}}, {}, "G (USA) [!]",
                   "G (USA) [b1]"},
        ChoiceCase{"LanguagesWhenPreferred", {{"G (Europe) (En,Fr)", true}, {"G (Europe) (De,Fr)", true}}, {{"EUR"}, {"De"}},
                   "G (Europe) (De,Fr)", "G (Europe) (De,Fr)"},
        ChoiceCase{"ImpliedLanguagesCountToo", {{"G (France)", true}, {"G (Germany)", true}}, {{}, {"De"}}, "G (Germany)", "G (Germany)"},
        ChoiceCase{"VerifiedBeforePlainBeforeAlternate", {{"G (U) [a1]", true}, {"G (U)", true}, {"G (U) [!]", true}}, {}, "G (U) [!]",
                   "G (U) [!]"},
        ChoiceCase{"TheNewestRevision", {{"G (USA)", true}, {"G (USA) (Rev 2)", true}, {"G (USA) (Rev 1)", true}}, {}, "G (USA) (Rev 2)",
                   "G (USA) (Rev 2)"},
        ChoiceCase{"TheParentBeforeItsClones", {{"G (USA) (Alt)", true}, {"*G (USA)", true}}, {}, "G (USA)", "G (USA)"},
        ChoiceCase{"TheNameLast", {{"G (USA) (B)", true}, {"G (USA) (A)", true}}, {}, "G (USA) (A)", "G (USA) (A)"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST(NameKinds, AreTheWordsTheWindowOffersInTheirOrder) {
    // The window's list of kinds and the tool's kinds are one list; each kind is its own word.
    const auto words = oneGameKindWords();
    // An ASSERT, since the loop below indexes `words` up to kNameKindCount and would run past the
    // end of a shorter list.
    ASSERT_EQ(words.size(), kNameKindCount);
    EXPECT_EQ(kindWord(NameKind::bios), "bios");
    EXPECT_EQ(kindWord(NameKind::unlicensed), "unlicensed");
    EXPECT_EQ(kindWord(NameKind::pd), "pd");
    // Position k of the window's list must give the kind of value k, so a word added or moved on
    // one side alone fails here.
    for (std::size_t k = 0; k < kNameKindCount; ++k)
        EXPECT_EQ(kindOfWord(words[k]), static_cast<NameKind>(k)) << words[k];
}

TEST(GroupsOf, AreTheDatsOwnOrInferredFromTheNamesWithoutTheirTags) {
    // Builds a DAT from pairs of name and parent, with one ROM for each game; an empty parent
    // means none is named.
    const auto datOf = [](const std::vector<std::pair<std::string, std::string>>& games) {
        dat::DatContent content;
        for (const auto& [name, parent] : games) {
            dat::DatGame game;
            game.name = name;
            game.cloneof = parent;
            // Taken before the ROM is added, so it is the index the ROM is about to get. The ROM
            // in turn gets the index of its game, which is added last: the second game has ROM 1
            // and that ROM has game 1.
            game.roms = {static_cast<std::uint32_t>(content.roms.size())};
            content.roms.push_back(dat::DatRom{name + ".nes", 10, static_cast<std::uint32_t>(content.roms.size()) + 1, {}, {}, {}, {},
                                               static_cast<std::uint32_t>(content.games.size())});
            content.games.push_back(std::move(game));
        }
        return dat::Dat::fromContent(std::move(content));
    };
    // No parent named: by title, tags left out, case ignored; what is no tag keeps games apart.
    const dat::Dat inferred = datOf({{"Quest (USA)", ""}, {"Quest (Disk 2) (USA)", ""}, {"QUEST (Japan) (Rev 1)", ""}, {"Other (E)", ""}});
    // Groups are lists of game indexes: 0 and 2 are both "quest" once tags and case are gone,
    // while "(Disk 2)" keeps game 1 on its own.
    EXPECT_EQ(groupsOf(inferred), (std::vector<std::vector<std::uint32_t>>{{0, 2}, {1}, {3}}));
    // A DAT that names parents: its own groups, whatever the names say.
    const dat::Dat own = datOf({{"Quest (USA)", ""}, {"Quest (Japan)", ""}, {"Quest Two (USA)", "Quest (USA)"}});
    // One named parent is enough to switch off the guess by title: Quest (Japan) stands alone
    // although its title equals that of Quest (USA), and Quest Two joins its parent despite
    // another title.
    EXPECT_EQ(groupsOf(own), (std::vector<std::vector<std::uint32_t>>{{0, 2}, {1}}));
}

/** A run of the tool with one game, one ROM: the lists count groups, name their versions, and tell better ones. */
TEST(OneGameOneRomRun, ListsCountGroupsAndNameTheBestVersions) {
    test::AuditBench bench;
    const std::vector<test::GameSpec> games{{"Quest (USA)", test::romBytes(1, 1000)},      {"Quest (Europe)", test::romBytes(2, 1000)},
                                            {"Quest (Japan)", test::romBytes(3, 1000)},    {"Other (USA) (Beta)", test::romBytes(4, 1000)},
                                            {"Other (Japan)", test::romBytes(5, 1000)},    {"Third (USA)", test::romBytes(6, 1000)}};
    bench.writeDat(games);
    // The file names say nothing of the games, so the tool has to know the files by their content.
    bench.put("qe.nes", games[1].bytes);
    bench.put("qj.nes", games[2].bytes);
    bench.put("oj.nes", games[4].bytes);
    ASSERT_EQ(bench.run({"list", "--1g1r"}).status, 0);
    const std::string choice = " (one game, one ROM: USA,WORLD,EUR,JPN)";
    // Quest (Japan) is owned too but goes unlisted, since a group shows its best owned version,
    // here Europe.
    EXPECT_EQ(bench.report("Have.txt"), " You have 2 of 3 known NES/Famicom" + choice + "\r\n\r\nQuest (Europe)\r\nOther (Japan)\r\n");
    EXPECT_EQ(bench.report("Miss.txt"), " You are missing 1 of 3 known NES/Famicom" + choice + "\r\n\r\nThird (USA)\r\n");
    // Quest is the one group whose owned version is not the preferred one. Other (Japan) is
    // already the best of its group, because a release beats the beta from the USA.
    EXPECT_EQ(bench.report("Better.txt"), "Quest (Europe) -> Quest (USA)\r\n");
    // The lists' readers pass over the choice.
    const std::string header = " You are missing 1 of 3 known NES/Famicom" + choice;
    EXPECT_EQ(sw::knownCount(header), 3);
    // The system's name is read from the header, so the added choice must not become part of it;
    // the check below keeps two empty answers from passing as equal.
    EXPECT_EQ(sw::misssystem(header), sw::misssystem(" You are missing 1 of 3 known NES/Famicom"));
    EXPECT_FALSE(sw::misssystem(header).empty());

    // Filters without it: every game left counts on its own.
    ASSERT_EQ(bench.run({"list", "--exclude", "beta", "--regions", "usa"}).status, 0);
    // Of the three USA games the beta drops out, which leaves Quest and Third. The owned files are
    // from Europe and Japan, hence 0 of 2.
    EXPECT_EQ(bench.report("Have.txt"), " You have 0 of 2 known NES/Famicom (excluding beta; only USA)\r\n\r\n");
    EXPECT_THAT(bench.run({"list", "--exclude", "betas"}).err, ::testing::HasSubstr("'betas': is not a kind; the kinds are: bios,beta,"));
    // A region preference without --1g1r ends with status 2.
    EXPECT_EQ(bench.run({"list", "--prefer-regions", "EUR"}).status, 2);
}

}  // namespace
}  // namespace sw::audit
