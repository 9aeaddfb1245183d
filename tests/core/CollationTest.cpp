// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace sw;

// Checks that a Collation orders lines as its locale asks and that its faster forms agree with
// that order. Collation::forLocale gives the object, compare gives the reference order, and the
// sort keys, fixed-size prefixes, ASCII keys and Latin keys are held against the sign of compare.
// The larger key tests build their lines with a seeded generator and try pairs of them. The
// environment test changes process-wide locale variables and unsets them at its end; the other
// tests name their locale outright.
TEST(Collation, IgnoresCaseKeepsAccents) {
    const Collation c = Collation::forLocale("en_US");
    EXPECT_EQ(c.compare("Game (U) [b1]", "GAME (u) [B1]"), 0);
    EXPECT_NE(c.compare("cote", "côte"), 0);
    EXPECT_LT(c.compare("apple", "Banana"), 0);  // not byte order, where 'B' < 'a'
    EXPECT_GT(c.compare("banana", "Apple"), 0);
    EXPECT_LT(c.compare("a", "ab"), 0);
}

TEST(Collation, SortKeysOrderAsCompareDoes) {
    const Collation c = Collation::forLocale("en_US");
    // The list mixes what could pull keys and compare apart: case pairs, accents, an empty line,
    // "ß" against "ss", digits, and bytes that are not UTF-8. Its 16 lines give 256 ordered pairs,
    // each line against itself included.
    const std::vector<std::string> lines = {"Zelda (U)", "zelda (u)", "Álbum", "album", "Alpha",   "alpha [b1]",
                                            "ALPHA",     "",          "ß",     "ss",    "Game 10", "Game 9",
                                            "\xE9t\xE9",  // Windows-1252 "été": not valid UTF-8
                                            "\xC3\xA9t\xC3\xA9", "ete", "\x80uro"};
    for (const auto& a : lines)
        for (const auto& b : lines) {
            const int byCompare = c.compare(a, b);
            const std::string ka = c.sortKey(a), kb = c.sortKey(b);
            // std::string compares its characters as unsigned bytes, so a key byte of 0x80 or more
            // ranks above the ASCII ones, as it would with memcmp.
            const int byKey = ka < kb ? -1 : ka == kb ? 0 : 1;
            EXPECT_EQ(byCompare < 0 ? -1 : byCompare > 0 ? 1 : 0, byKey) << '"' << a << "\" vs \"" << b << '"';
        }
}

TEST(Collation, InvalidUtf8IsReadAsWindows1252) {
    const Collation c = Collation::forLocale("en_US");
    // 0xE9 is "é" in Windows-1252, 0x80 the euro sign: they compare as those letters would.
    EXPECT_EQ(c.compare("\xE9t\xE9", "\xC3\xA9t\xC3\xA9"), 0);
    EXPECT_EQ(c.compare("\x80uro", "\xE2\x82\xAC" "uro"), 0);
    // Two different broken lines are not lumped together as replacement characters.
    EXPECT_NE(c.compare("\xE9t\xE9", "\xE8t\xE8"), 0);
}

TEST(Collation, LocaleNameFromTheEnvironment) {
    // The first variable that is not empty decides, in the order LC_ALL, LC_COLLATE, LANG. Its
    // value is then cut at "." or "@", so "sv_SE.UTF-8" gives "sv_SE" and "fr_FR@euro" gives
    // "fr_FR". C and POSIX name no language and give an empty string, as do three empty variables.
    const struct {
        const char* lcAll;
        const char* lcCollate;
        const char* lang;
        const char* expected;
    } cases[] = {
        {"", "", "de_DE.UTF-8", "de_DE"},
        {"", "sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE"},
        {"fr_FR@euro", "sv_SE", "de_DE", "fr_FR"},
        {"C.UTF-8", "", "", ""},
        {"POSIX", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.lcAll, 1);
        ::setenv("LC_COLLATE", c.lcCollate, 1);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(userCollationLocale(), c.expected) << c.lcAll << '|' << c.lcCollate << '|' << c.lang;
    }
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_COLLATE");
    ::unsetenv("LANG");
}

TEST(Collation, PosixLocaleStillIgnoresCase) {
    const Collation c = Collation::forLocale("C");
    EXPECT_EQ(c.compare("abc", "ABC"), 0);
    EXPECT_LT(c.compare("abc", "ABD"), 0);
    EXPECT_EQ(c.localeName(), "root");
}

TEST(Collation, LocaleTailoringIsUsed) {
    // Swedish sorts "ä" after "z"; German sorts it with "a".
    EXPECT_GT(Collation::forLocale("sv_SE").compare("\xC3\xA4", "z"), 0);
    EXPECT_LT(Collation::forLocale("de_DE").compare("\xC3\xA4", "z"), 0);
}

TEST(Collation, KeyPrefixesNeverContradictTheOrder) {
    const Collation c = Collation::forLocale("en_US");
    std::mt19937 gen(7);
    const std::vector<std::string> pieces = {"a", "A", "b", "Zelda ", "zelda ", "\xC3\xA9", "e", "E", " ", "(U)", "[b1]", "1", "10", "\xE9"};
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        std::string line;
        for (int n = static_cast<int>(gen() % 8); n > 0; --n) line += pieces[gen() % pieces.size()];
        lines.push_back(line);
    }
    for (std::size_t size : {std::size_t{1}, std::size_t{4}, std::size_t{20}}) {
        // The two buffers are reused for all pairs of one size. A key shorter than the buffer must
        // therefore overwrite the rest as well, or bytes of an earlier line would take part in the
        // comparison.
        std::vector<std::uint8_t> pa(size), pb(size);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string& a = lines[i];
            const std::string& b = lines[i + 1];
            c.sortKeyPrefix(a, pa);
            c.sortKeyPrefix(b, pb);
            // Equal prefixes decide nothing: different lines can share one, above all at a size of
            // one byte, and a sort then has to fall back on compare. Unequal prefixes must already
            // give the right order.
            if (pa == pb) continue;
            EXPECT_EQ(pa < pb, c.compare(a, b) < 0) << '"' << a << "\" vs \"" << b << '"';
        }
        c.sortKeyPrefix("abc", pa);
        c.sortKeyPrefix("ABC", pb);
        EXPECT_EQ(pa, pb);  // equal lines, equal prefixes
    }
}

TEST(Collation, AsciiKeysOrderAsCompareDoes) {
    // Danish sorts "aa" as "å", Czech "ch" after "h": those contractions leave ASCII keys out.
    const struct {
        const char* locale;
        bool asciiKeys;
    } locales[] = {{"", true}, {"en_US", true}, {"de_DE", true}, {"fr_CA", true}, {"ja", true},
                   {"da", false}, {"cs", false}};
    std::mt19937 gen(7);
    const std::string alphabet = "aAbBcChHzZ09 -_.,'()[]!&+~`|\t\x01";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), any(0, 0x7F), length(0, 8);
    std::vector<std::string> names(1500);
    for (auto& n : names) {
        const std::size_t k = length(gen);
        // The fifth character, at index 4, is drawn from all of 0 to 0x7F, NUL and control codes
        // included. The others come from an alphabet that holds "a", "c" and "h" in both cases, so
        // that pairs such as "aa" and "ch" can turn up.
        for (std::size_t i = 0; i < k; ++i) n += static_cast<char>(i % 5 == 4 ? any(gen) : alphabet[pick(gen)]);
    }
    for (const auto& l : locales) {
        SCOPED_TRACE(l.locale);
        const Collation c = Collation::forLocale(l.locale);
        ASSERT_EQ(c.hasAsciiKeys(), l.asciiKeys);
        if (!l.asciiKeys) continue;
        // The keys come from a clone and the order from the original, so a clone that lost its key
        // tables or its locale would fail here.
        const Collation copy = c.clone();
        EXPECT_TRUE(copy.hasAsciiKeys());
        std::vector<std::string> keys;
        for (const auto& n : names) {
            std::string k;
            copy.appendAsciiKey(n, k);
            // Names may hold a NUL but keys may not, which leaves the zero byte free to mark the
            // end of a key.
            EXPECT_EQ(k.find('\0'), std::string::npos);
            keys.push_back(k);
        }
        std::uniform_int_distribution<std::size_t> index(0, names.size() - 1);
        // 1500 names make 2.25 million ordered pairs, so a random 20000 are tried for each locale.
        // ASSERT ends the test at the first wrong pair instead of printing thousands.
        for (int i = 0; i < 20000; ++i) {
            const std::size_t a = index(gen), b = index(gen);
            const int byCompare = c.compare(names[a], names[b]);
            const int byKey = keys[a] < keys[b] ? -1 : keys[a] == keys[b] ? 0 : 1;
            ASSERT_EQ(byCompare < 0 ? -1 : byCompare > 0 ? 1 : 0, byKey)
                << '"' << names[a] << "\" vs \"" << names[b] << '"';
        }
    }
}

TEST(Collation, AsciiLines) {
    EXPECT_TRUE(isAsciiLine(""));
    EXPECT_TRUE(isAsciiLine("Plain name (U) [!] with a tail past eight"));
    EXPECT_FALSE(isAsciiLine("Caf\xC3\xA9"));
    // The one byte above 0x7F stands at index 24, behind 24 ASCII bytes, so a scan in blocks of
    // eight meets it only in what is left over.
    EXPECT_FALSE(isAsciiLine("long enough ASCII, then \xE9"));
    EXPECT_FALSE(isAsciiLine("\x80 first"));
}

TEST(Collation, LatinKeysOrderAsCompareDoes) {
    // Canadian French weighs accents from the end of the line, Danish has "aa": no Latin keys.
    // Swedish sorts "ä" as a letter of its own: it keeps its keys, but not for that letter.
    const struct {
        const char* locale;
        bool latinKeys;
    } locales[] = {{"", true}, {"de_DE", true}, {"sv", true}, {"tr", true}, {"fr_CA", false}, {"da", false}};
    const std::vector<std::string> pieces = {"a", "A", "e", "E", "\xC3\xA9", "\xC3\x89", "\xC3\xA8", "\xC3\xAB", "o",
                                             "\xC3\xB6", "\xC3\x96", "u", "\xC3\xBC", "n", "\xC3\xB1", "c", "\xC3\xA7",
                                             "s", "\xC5\xA1", "\xC3\xA5", "\xC3\xA4", "\xC4\x8D", "i", "\xC4\xB1",
                                             "\xC4\xB0", "\xC3\x9F", "\xC3\xA6", " ", "-", "1", "(U)", "\x01", "z"};
    std::mt19937 gen(17);
    std::vector<std::string> lines(3000);
    for (auto& line : lines)
        for (std::size_t n = gen() % 7; n > 0; --n) line += pieces[gen() % pieces.size()];
    for (const auto& l : locales) {
        SCOPED_TRACE(l.locale);
        const Collation c = Collation::forLocale(l.locale);
        ASSERT_EQ(c.hasLatinKeys(), l.latinKeys);
        if (!l.latinKeys) continue;
        // A key for ASCII lines and for those of keyed letters alone; "ß" and "æ" are not keyed.
        std::vector<std::optional<std::string>> keys;
        std::size_t keyed = 0;
        for (const auto& line : lines) {
            std::string k;
            // Both kinds of key go into one vector and are compared with each other below, so
            // ASCII keys and Latin keys must share one order.
            if (isAsciiLine(line)) {
                c.appendAsciiKey(line, k);
            } else if (const auto length = c.appendLatinKey(line, k)) {
                EXPECT_EQ(*length, k.size());
                ++keyed;
            } else {
                EXPECT_TRUE(k.empty());
                // An empty optional keeps keys[i] in step with lines[i]; without it later keys
                // would be matched with the wrong lines.
                keys.emplace_back();
                continue;
            }
            EXPECT_EQ(k.find('\0'), std::string::npos);
            keys.emplace_back(k);
        }
        // Guards against a pass that comes from nearly everything being refused: more than 300 of
        // the 3000 lines must have got a Latin key.
        EXPECT_GT(keyed, lines.size() / 10);
        std::string scratch = "kept";
        // A refusal must leave the caller's string as it was, even though letters stand ahead of
        // the "ß". The literal is split because "e" is a hex digit and would be read into the \x9F
        // escape.
        EXPECT_FALSE(c.appendLatinKey("Stra\xC3\x9F" "e", scratch));
        EXPECT_EQ(scratch, "kept");
        std::uniform_int_distribution<std::size_t> index(0, lines.size() - 1);
        for (int i = 0; i < 30000; ++i) {
            const std::size_t a = index(gen), b = index(gen);
            if (!keys[a] || !keys[b]) continue;
            const int byCompare = c.compare(lines[a], lines[b]);
            const int byKey = *keys[a] < *keys[b] ? -1 : *keys[a] == *keys[b] ? 0 : 1;
            ASSERT_EQ(byCompare < 0 ? -1 : byCompare > 0 ? 1 : 0, byKey) << '"' << lines[a] << "\" vs \"" << lines[b] << '"';
        }
    }
}
