// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TagFilter.h"

#include "core/LineReader.h"
#include "core/SortedView.h"
#include "core/WildcardMatch.h"
#include "core/WildcardPattern.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace sw;

namespace {

const Collation& collation() {
    static const Collation c = Collation::forLocale("en_US");
    return c;
}

Lines fixture() {
    auto lines = readLines(test::dataFile("filter/miss.txt"));
    if (!lines) throw std::runtime_error(lines.error().message);
    return *lines;
}

std::string countLine(std::size_t n) { return std::string(kCountText) + std::to_string(n); }

filterflags hiding(std::initializer_list<const char*> codes) {
    filterflags f;
    for (const char* code : codes) f[*tagIndex(code)] = false;
    return f;
}

/** Lines from `from` without its first two (the report's header). */
Lines entries(const Lines& from) { return Lines(from.begin() + 2, from.end()); }

Lines with(std::initializer_list<std::string> header, Lines lines) {
    lines.insert(lines.begin(), header);
    return lines;
}

// The passes as their steps read, one pattern at a time, with a naive sorted list: the
// reference the passes' one-sweep forms must agree with.
Lines literalHide(Lines view, const filterflags& flags, const std::optional<std::string>& custom) {
    for (std::size_t t = 0; t < kTagCount; ++t)
        if (!flags[t])
            for (auto p : tagTable()[t].patterns) dropMatches(view, p);
    if (custom) dropMatches(view, *custom);
    if (hasTwoLineHeader(view)) view.erase(view.begin(), view.begin() + 2);
    Lines result = countHeader(view.size());
    result.insert(result.end(), view.begin(), view.end());
    return result;
}

Lines literalReshow(Lines view, Lines file, const filterflags& flags) {
    if (hasTwoLineHeader(view)) view.erase(view.begin(), view.begin() + 2);
    const auto less = [](const std::string& a, const std::string& b) { return collation().compare(a, b) < 0; };
    std::sort(view.begin(), view.end(), less);
    for (std::size_t t = 0; t < kTagCount; ++t) {
        if (!flags[t]) continue;
        for (auto pattern : tagTable()[t].patterns) {
            std::erase_if(file, [&](const std::string& line) {
                if (!wildcardMatch(line, pattern)) return false;
                const auto at = std::lower_bound(view.begin(), view.end(), line, less);
                if (at == view.end() || collation().compare(*at, line) != 0) view.insert(at, line);
                return true;
            });
        }
    }
    Lines result = countHeader(view.size());
    result.insert(result.end(), view.begin(), view.end());
    return result;
}

/** Sort keys of the lines: equal for two lists that differ only in the order of equal lines. */
std::vector<std::string> keysOf(const Lines& lines) {
    std::vector<std::string> keys;
    for (const auto& line : lines) keys.push_back(collation().sortKey(line));
    return keys;
}

Lines sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

TEST(TagTable, EachTagTakesItsOwnCodesOnly) {
    const struct {
        const char* line;
        std::vector<std::string_view> codes;
    } cases[] = {
        {"Game (E) [b1]", {"BD"}},
        {"Game (E) [B1]", {}},  // case-sensitive
        {"Contra (U) [BF]", {}},  // bung fix is no bad dump
        {"Duck Tales (E) (bad dump)", {"BD"}},
        {"Frog Demo (PD)", {"PD"}},
        {"Frog Demo (pd)", {}},
        {"Adventure (U) [h1]", {"HK"}},
        {"Hogan (U) [t1]", {"HK"}},  // trained
        {"Galaga (U) [T+Fre]", {}},  // translation
        {"Ice Climber (U) (fixed)", {"HK"}},
        {"Bomberman (J) [!]", {"RD"}},
        {"Jackal (U) [b1][!]", {"BD", "RD"}},
        {"Excitebike (U) [o1]", {"OV"}},
        {"Zelda (U) [a1]", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> taken;
        for (const Tag& tag : tagTable())
            if (std::any_of(tag.patterns.begin(), tag.patterns.end(),
                            [&](std::string_view p) { return wildcardMatch(c.line, p); }))
                taken.push_back(tag.code);
        EXPECT_EQ(taken, c.codes) << c.line;
    }
    for (std::size_t t = 0; t < kTagCount; ++t) EXPECT_EQ(tagIndex(tagTable()[t].code), t);
    EXPECT_FALSE(tagIndex("bd"));
    EXPECT_FALSE(tagIndex(""));
}

TEST(TagFilter, TwoLineHeaderRule) {
    const struct {
        Lines lines;
        bool header;
    } cases[] = {
        {{}, false},
        {{""}, false},
        {{"Number of roms matching Filter(s): 3"}, false},
        {{"Number of roms matching Filter(s): 3", ""}, true},
        {{" You are missing 1 of 2 known NES/Famicom", "", "A (U)"}, true},
        {{"", ""}, true},
        {{"A", "B", ""}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(hasTwoLineHeader(c.lines), c.header) << c.lines.size();
    EXPECT_EQ(countHeader(1203), (Lines{"Number of roms matching Filter(s): 1203", ""}));
    EXPECT_EQ(countHeader(0), (Lines{"Number of roms matching Filter(s): 0", ""}));
    EXPECT_EQ(customPattern("(J)"), "*(J)*");
    EXPECT_EQ(customPattern(""), "**");
}

TEST(HidePass, AllShownOnlyReplacesTheHeaderAndCounts) {
    Lines miss = {" You are missing 120 of 500 known NES/Famicom", ""};
    for (int i = 0; i < 120; ++i) miss.push_back("Game " + std::to_string(i) + (i % 3 ? " (U) [b1]" : " (PD)"));
    const Lines result = hidePass(miss, filterflags{}, std::nullopt);
    EXPECT_EQ(result, with({countLine(120), ""}, entries(miss)));
}

TEST(HidePass, DropsTheLinesOfHiddenTagsInOrder) {
    const Lines view = fixture();
    const Lines result = hidePass(view, hiding({"BD", "HK"}), std::nullopt);
    EXPECT_EQ(result, (Lines{countLine(7), "", "Zelda II (U)", "Bomberman (J) [!]", "Contra (U) [BF]",
                             "Excitebike (U) [o1]", "Frog Demo (PD)", "Galaga (U) [T+Fre]", "Lode Runner (pd) [B1]"}));
    // A second hide of the same tags finds nothing more to drop.
    EXPECT_EQ(hidePass(result, hiding({"BD", "HK"}), std::nullopt), result);
    // The custom pattern drops as well, on top of the hidden tags.
    EXPECT_EQ(hidePass(result, hiding({"BD", "HK"}), customPattern("(U)")),
              (Lines{countLine(3), "", "Bomberman (J) [!]", "Frog Demo (PD)", "Lode Runner (pd) [B1]"}));
}

TEST(HidePass, DropsReachTheHeaderBeforeItIsRecognised) {
    const Lines view = {countLine(2), "", "Alpha (U)", "Beta (J)"};
    // "Filter" takes the old count line; its empty line is then no header and is counted.
    EXPECT_EQ(hidePass(view, filterflags{}, customPattern("Filter")),
              (Lines{countLine(3), "", "", "Alpha (U)", "Beta (J)"}));
    // An empty text makes "**", which takes every line, the empty one too.
    EXPECT_EQ(hidePass(view, filterflags{}, customPattern("")), (Lines{countLine(0), ""}));
}

TEST(FilterPasses, OneLineIsNeverAHeaderAndAHeaderAloneCountsZero) {
    const Lines one = {"You Have No NES Rom"};
    EXPECT_EQ(hidePass(one, filterflags{}, std::nullopt), (Lines{countLine(1), "", one[0]}));
    EXPECT_EQ(hidePass(one, filterflags{}, customPattern("No")), (Lines{countLine(0), ""}));
    EXPECT_EQ(showOnlyPass(one, std::nullopt, customPattern("NES")), (Lines{countLine(1), "", one[0]}));
    EXPECT_EQ(showOnlyPass(one, "BD", std::nullopt), (Lines{countLine(0), ""}));
    EXPECT_EQ(reshowPass(one, Lines{}, filterflags{}, collation()), (Lines{countLine(1), "", one[0]}));

    const Lines headerOnly = countHeader(5);
    EXPECT_EQ(hidePass(headerOnly, filterflags{}, std::nullopt), countHeader(0));
    EXPECT_EQ(showOnlyPass(headerOnly, "HK", std::nullopt), countHeader(0));
    EXPECT_EQ(reshowPass(headerOnly, Lines{}, filterflags{}, collation()), countHeader(0));
}

TEST(ShowOnlyPass, GroupsByPatternAndKeepsDuplicates) {
    const Lines view = fixture();
    EXPECT_EQ(showOnlyPass(view, "HK", std::nullopt),
              (Lines{countLine(5), "", "Adventure Island (U) [h1]", "Kid Icarus (U) [h1][t1]",  // "*[h*"
                     "Hogan (U) [t1]", "Kid Icarus (U) [h1][t1]",                              // "*[t*"
                     "Ice Climber (U) (fixed)"}));                                             // "*(fixed*"
    // The tag's groups come first, then the custom pattern's, duplicates and all.
    EXPECT_EQ(showOnlyPass(view, "RD", customPattern("(J)")),
              (Lines{countLine(3), "", "Bomberman (J) [!]", "Jackal (U) [b1][!]", "Bomberman (J) [!]"}));
    EXPECT_EQ(showOnlyPass(view, std::nullopt, std::nullopt), countHeader(0));
    EXPECT_EQ(showOnlyPass(view, "XX", std::nullopt), countHeader(0));
    EXPECT_EQ(showOnlyPass(view, std::nullopt, customPattern("")), with({countLine(14), ""}, entries(view)));
    EXPECT_EQ(showOnlyPass({"X (U) [h1][t1]"}, "HK", std::nullopt),
              (Lines{countLine(2), "", "X (U) [h1][t1]", "X (U) [h1][t1]"}));
}

TEST(ReshowPass, BringsBackEveryShownTagSorted) {
    const Lines file = fixture();
    // Bad dumps and redumps hidden, then an untagged line and a bad dump taken by hand.
    Lines view = hidePass(file, hiding({"BD", "RD"}), std::nullopt);
    view = hidePass(view, hiding({"BD", "RD"}), customPattern("Zelda"));
    view = hidePass(view, hiding({"BD", "RD"}), customPattern("Hogan"));
    ASSERT_EQ(view.size(), 2u + 8u);

    // Bad Dump shown again; Redump stays hidden.
    const Lines result = reshowPass(view, file, hiding({"RD"}), collation());
    EXPECT_EQ(result, (Lines{countLine(12), "",
                             "adventure island (U) [b1]",   // case-only twin of the next: both kept,
                             "Adventure Island (U) [h1]",   // they differ by more than case
                             "Contra (U) [BF]",
                             "Duck Tales (E) (bad dump)",
                             "Excitebike (U) [o1]",
                             "Frog Demo (PD)",
                             "Galaga (U) [T+Fre]",
                             "Hogan (U) [t1]",              // hacked: its tag is shown, so it returns
                             "Ice Climber (U) (fixed)",
                             "Jackal (U) [b1][!]",          // a shown and a hidden code: it returns
                             "Kid Icarus (U) [h1][t1]",
                             "Lode Runner (pd) [B1]"}));
    // "Zelda II (U)" carries no code and stays away; "Bomberman (J) [!]" is still hidden.
}

TEST(ReshowPass, EqualLinesComeBackOnceAndViewLinesAllStay) {
    const Lines view = {countLine(3), "", "zeta (U) [b1]", "Alpha", "ALPHA"};
    const Lines file = {"ZETA (u) [b1]", "beta [h1]", "BETA [H1]", "Beta [h1]", "gamma [b2]", "alpha [h1]"};
    const Lines result = reshowPass(view, file, filterflags{}, collation());
    ASSERT_EQ(result.size(), 2u + 6u);
    EXPECT_EQ(result[0], countLine(6));
    // "ZETA (u) [b1]" equals a view line but for case; "Beta [h1]" equals the "beta [h1]" before it.
    EXPECT_EQ(keysOf(Lines(result.begin() + 2, result.end())),
              keysOf({"Alpha", "ALPHA", "alpha [h1]", "beta [h1]", "gamma [b2]", "zeta (U) [b1]"}));
    EXPECT_EQ(sorted(Lines(result.begin() + 2, result.end())),
              sorted({"Alpha", "ALPHA", "alpha [h1]", "beta [h1]", "gamma [b2]", "zeta (U) [b1]"}));
}

TEST(ReshowPass, AnEarlierTagWinsAmongEqualLines) {
    // Equal but for case; the first carries only a hack code, the second only a PD code. Tags
    // are restored in table order, so the Public Domain line is the one that comes back.
    const Lines file = {"foo (pd) [h1]", "FOO (PD) [H1]"};
    EXPECT_EQ(reshowPass({}, file, filterflags{}, collation()), (Lines{countLine(1), "", "FOO (PD) [H1]"}));
    EXPECT_EQ(reshowPass({}, file, hiding({"PD"}), collation()), (Lines{countLine(1), "", "foo (pd) [h1]"}));
}

TEST(FilterPasses, AgreeWithThePassesAsTheirStepsRead) {
    std::mt19937 gen(4711);
    const std::vector<std::string> words = {"a", "A", "b", "\xC3\xA9", "E", "Zz", "(PD)", "(pd)", "[b1]",  "[B1]",
                                            "[h", "[t1]", "[!]", "[o]", "(fixed)", "(bad dump)", "[BF]", ""};
    const auto randomLine = [&] {
        std::string line;
        const int n = std::uniform_int_distribution<>(0, 4)(gen);
        for (int i = 0; i < n; ++i) line += (i ? " " : "") + words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(gen)];
        return line;
    };
    for (int round = 0; round < 400; ++round) {
        Lines file, view;
        const int n = std::uniform_int_distribution<>(0, 25)(gen);
        for (int i = 0; i < n; ++i) file.push_back(randomLine());
        for (const auto& line : file)
            if (gen() % 2) view.push_back(line);
        if (gen() % 3 == 0) view.push_back(randomLine());
        if (gen() % 3 == 0) view.insert(view.begin(), {countLine(7), ""});
        filterflags flags;
        for (auto& f : flags.shown) f = gen() % 2;
        std::optional<std::string> custom;
        if (gen() % 2) custom = customPattern(words[gen() % words.size()]);

        EXPECT_EQ(hidePass(view, flags, custom), literalHide(view, flags, custom)) << "round " << round;
        const Lines reshown = reshowPass(view, file, flags, collation());
        const Lines expected = literalReshow(view, file, flags);
        ASSERT_EQ(reshown.size(), expected.size()) << "round " << round;
        EXPECT_EQ(reshown[0], expected[0]);
        EXPECT_EQ(keysOf(reshown), keysOf(expected)) << "round " << round;
        EXPECT_EQ(sorted(reshown), sorted(expected)) << "round " << round;
    }
}

TEST(ReshowPass, ALargeViewSortedOnTwoThreadsAgrees) {
    // Large enough for the key prefixes to be made on two threads; long shared beginnings make
    // many prefixes equal, and a few lines are not UTF-8.
    std::mt19937 gen(1215);
    const std::vector<std::string> words = {"Super", "super", "Mega", "Quest", "Dragon", "\xC9" "clair", "\xE9" "clair",
                                            "Knight", "(U)", "(E)", "[b1]", "[h1C]", "[!]", "(PD)", "[o1]", "[t2]"};
    Lines file;
    for (int i = 0; i < 100000; ++i) {
        std::string line = "Shared Long Title Beginning";
        for (int w = 0; w < 3; ++w) line += " " + words[gen() % words.size()];
        file.push_back(line);
    }
    filterflags flags = hiding({"BD", "HK"});
    Lines view = entries(hidePass(file, flags, std::nullopt));
    ASSERT_GT(view.size(), 50000u);
    filterflags shown;
    // The view in the file's order, as hiding leaves it, and in another order, where the file's
    // lines cannot be walked beside it.
    Lines shuffled = view;
    std::shuffle(shuffled.begin(), shuffled.end(), gen);
    for (const Lines& v : {view, shuffled}) {
        const Lines reshown = reshowPass(v, file, shown, collation());
        const Lines expected = literalReshow(v, file, shown);
        ASSERT_EQ(reshown.size(), expected.size());
        EXPECT_EQ(keysOf(reshown), keysOf(expected));
        EXPECT_EQ(sorted(reshown), sorted(expected));
    }
}

TEST(SortedView, TakesWithRoomForAHeader) {
    SortedView view({"b", "D", "a", "c"}, collation());
    EXPECT_FALSE(view.insert("B"));
    EXPECT_TRUE(view.insert("e"));
    EXPECT_TRUE(view.insert("0"));
    EXPECT_TRUE(view.insert("bb"));
    EXPECT_FALSE(view.insert("E"));
    EXPECT_EQ(view.size(), 7u);
    const Lines taken = std::move(view).take(2);
    EXPECT_EQ(taken, (Lines{"", "", "0", "a", "b", "bb", "c", "D", "e"}));
    SortedView empty({}, collation());
    EXPECT_TRUE(empty.insert("x"));
    EXPECT_EQ(std::move(empty).take(), (Lines{"x"}));
}

TEST(SortedView, EqualLinesKeepTheirOrderWhateverOrderTheViewComesIn) {
    const std::string p(40, 'x');  // longer than the key bytes compared first
    struct Case {
        const char* what;
        Lines view, expected;
    };
    const std::vector<Case> cases = {
        {"in order", {"a", "b", "c"}, {"a", "b", "c"}},
        {"reversed", {"c", "b", "a"}, {"a", "b", "c"}},
        {"ties keep the view's order", {"B", "a", "b", "A"}, {"a", "A", "B", "b"}},
        {"ties reversed", {"b", "B", "A", "a"}, {"A", "a", "b", "B"}},
        {"accented lines merged in", {"\xC3\xA9", "E", "f", "e", "\xC3\x89"}, {"E", "e", "\xC3\xA9", "\xC3\x89", "f"}},
        {"a line not UTF-8", {"f", "\xE9", "e"}, {"e", "\xE9", "f"}},
        {"long shared beginnings", {p + "b", p + "A", p + "a", p + "B", p}, {p, p + "A", p + "a", p + "b", p + "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SortedView(c.view, collation()).take(), c.expected);
    }
    // Lookups past the first key bytes: equal but for case is present, the rest goes in its place.
    SortedView view({p + "b", p + "d", p + "B"}, collation());
    EXPECT_TRUE(view.contains(p + "D"));
    EXPECT_FALSE(view.placeOf(p + "D").has_value());
    EXPECT_EQ(view.placeOf(p + "c"), std::optional<std::size_t>(2));
    EXPECT_TRUE(view.insert(p + "c"));
    EXPECT_FALSE(view.insert(p + "C"));
    EXPECT_TRUE(view.insert(p + "bb"));
    EXPECT_EQ(std::move(view).take(), (Lines{p + "b", p + "B", p + "bb", p + "c", p + "d"}));
}

TEST(WildcardPattern, AgreesWithWildcardMatch) {
    std::mt19937 gen(99);
    const std::string alphabet = "ab[*?";
    const auto randomText = [&](const std::string& from, int maxLength) {
        std::string s(std::uniform_int_distribution<>(0, maxLength)(gen), ' ');
        for (char& c : s) c = from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(gen)];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string pattern = randomText(alphabet, 7);
        const std::string text = randomText("ab[*?", 10);
        EXPECT_EQ(WildcardPattern(pattern).matches(text), wildcardMatch(text, pattern))
            << '"' << text << "\" ~ \"" << pattern << '"';
    }
    EXPECT_TRUE(WildcardPattern("").matches(""));
    EXPECT_FALSE(WildcardPattern("").matches("abc"));
    EXPECT_FALSE(WildcardPattern("?").matches(""));
    EXPECT_TRUE(WildcardPattern("a?c").matches("abc"));
    EXPECT_FALSE(WildcardPattern("a?c").matches("ac"));
    EXPECT_FALSE(WildcardPattern("*c").matches("abcd"));
    EXPECT_FALSE(WildcardPattern("ab*ba").matches("aba"));  // the pieces may not overlap
}
