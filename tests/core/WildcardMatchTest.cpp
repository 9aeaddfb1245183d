// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WildcardMatch.h"

#include <gtest/gtest.h>

#include <random>

using namespace sw;

namespace {

// The plain recursive definition, as the filters were first written: the reference.
bool reference(std::string_view t, std::string_view p) {
    // Once the pattern is used up, the text must be used up too; this anchors a match at the end.
    if (p.empty()) return t.empty();
    // A star either stands for nothing and is dropped, or takes one character and stays. For "ab"
    // and "*b", dropping it fails on a against b; taking the a leaves "b" and "*b", which match.
    if (p[0] == '*') return reference(t, p.substr(1)) || (!t.empty() && reference(t.substr(1), p));
    // Comes after the star, which also matches empty text, and before t[0] is read in the next
    // test.
    if (t.empty()) return false;
    if (p[0] == '?' || p[0] == t[0]) return reference(t.substr(1), p.substr(1));
    return false;
}

}  // namespace

TEST(WildcardMatch, Cases) {
    // Only * and ? have a meaning; brackets, ! and + stand for themselves, unlike in shell
    // patterns.
    const struct {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"", "", true},
        {"a", "", false},
        {"", "*", true},
        {"", "***", true},
        {"anything", "**", true},
        {"", "?", false},
        {"a", "?", true},
        {"ab", "?", false},
        {"Game (U) [b1]", "*[b*", true},
        {"Game (U) [BF]", "*[b*", false},  // case-sensitive
        {"Game (U) [T+Fre]", "*[t*", false},
        {"Game (PD)", "*(PD*", true},
        {"Game [!]", "*[!*", true},
        {"abc", "a*c", true},
        {"abc", "a*b", false},  // anchored at the end
        {"xabc", "abc*", false},  // anchored at the start
        {"aaa", "a*a*a", true},
        {"aa", "a*a*a", false},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*?pi", true},
        {"abcbc", "*bc", true},
        {"[b]", "[b]", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wildcardMatch(c.text, c.pattern), c.match) << '"' << c.text << "\" ~ \"" << c.pattern << '"';
        // The random test below relies on the reference, so it has to pass the same table first.
        EXPECT_EQ(reference(c.text, c.pattern), c.match) << "reference disagrees with the table";
    }
}

TEST(WildcardMatch, AgreesWithTheRecursiveDefinition) {
    // The fixed seed makes the generator give the same numbers in each run, so a failure can be
    // repeated.
    std::mt19937 gen(20261215);
    // The text may hold * and ? too, where they are plain characters. A small alphabet and short
    // lengths make chance matches likely.
    const std::string textAlphabet = "ab[*?";
    const std::string patternAlphabet = "ab[*?";
    auto draw = [&](const std::string& alphabet, int maxLen) {
        // A length of 0 can be drawn, so empty texts and patterns take part.
        std::string s(std::uniform_int_distribution<int>(0, maxLen)(gen), ' ');
        for (char& c : s) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(gen)];
        return s;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::string text = draw(textAlphabet, 9);
        const std::string pattern = draw(patternAlphabet, 7);
        ASSERT_EQ(wildcardMatch(text, pattern), reference(text, pattern)) << '"' << text << "\" ~ \"" << pattern << '"';
    }
}

TEST(WildcardMatch, ManyStarsOnALongLineFinish) {
    // The recursive definition would take exponential time here.
    const std::string text(20000, 'a');
    // The worst case: the stars can divide the run of a's in a huge number of ways, and none of
    // them ends in b.
    EXPECT_FALSE(wildcardMatch(text, "*a*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(wildcardMatch(text + "b", "*a*a*a*a*a*a*a*a*a*a*a*b"));
}
