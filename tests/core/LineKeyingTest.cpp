// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LineKeying.h"

#include "MixedLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sw;

namespace {

// Tests how lines are sorted into kinds and whether the cheaper comparisons keep the collator's
// order. Kinds are checked first on fixed lines; then each pair of generated lines is compared by
// the collator, by LineKeying and, where both lines are ranked, by their key bytes. A comparison
// promises only the sign of its result, so sign() reduces each one to -1, 0 or 1 before they are
// matched.
int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

}  // namespace

// The kind depends on the bytes and the locale: "Plain" is kAscii in fr_CA but kUtf8 in da. A lone
// E9 byte is not valid UTF-8 and gives kWindows1252 in both locales tried. Literals are split
// before "ber", "e" and "clair" because a hex escape would swallow those letters as further
// digits.
TEST(LineKeying, KindOfALine) {
    // Canadian French has ASCII keys but no Latin ones, Danish (its "aa") neither.
    const struct {
        const char* locale;
        const char* line;
        LineKeying::Kind kind;
    } cases[] = {
        {"", "Plain Name (U) [!]", LineKeying::kAscii},
        {"", "", LineKeying::kAscii},
        {"", "Caf\xC3\xA9 \xC3\x9C" "ber", LineKeying::kLatin},
        {"", "Stra\xC3\x9F" "e", LineKeying::kUtf8},  // "ß" is no letter with an accent
        {"", "\xCE\xA9mega", LineKeying::kUtf8},
        {"", "\xE9" "clair", LineKeying::kWindows1252},
        {"fr_CA", "Plain", LineKeying::kAscii},
        {"fr_CA", "Caf\xC3\xA9", LineKeying::kUtf8},
        {"da", "Plain", LineKeying::kUtf8},
        {"da", "\xE9" "clair", LineKeying::kWindows1252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.line);
        const Collation collation = Collation::forLocale(c.locale);
        EXPECT_EQ(LineKeying(collation).kindOf(c.line), c.kind);
    }
}

TEST(LineKeying, KeysAndComparisonsAgreeWithTheCollator) {
    for (const char* locale : {"", "de_DE", "sv", "fr_CA", "da"}) {
        SCOPED_TRACE(locale);
        const Collation c = Collation::forLocale(locale);
        const LineKeying keying(c);
        const std::vector<std::string> lines = test::mixedLines(300, 21);
        std::vector<LineKeying::Kind> kinds;
        std::vector<std::string> keys;
        for (const std::string& line : lines) {
            kinds.push_back(keying.kindOf(line));
            std::string key;
            if (LineKeying::ranked(kinds.back())) {
                const std::size_t length = keying.appendRankedKey(line, kinds.back(), key);
                // The key starts empty, so the returned length must equal its whole size.
                EXPECT_EQ(length, key.size());
                EXPECT_EQ(key.find('\0'), std::string::npos);
            }
            // Unranked lines get an empty key too, which keeps keys, kinds and lines on the same
            // index.
            keys.push_back(key);
        }
        // Both orders of a pair and each line against itself are covered, so a comparison that is
        // right one way only fails.
        for (std::size_t a = 0; a < lines.size(); ++a)
            for (std::size_t b = 0; b < lines.size(); ++b) {
                const int expected = sign(c.compare(lines[a], lines[b]));
                ASSERT_EQ(sign(keying.compare(lines[a], kinds[a], lines[b], kinds[b])), expected)
                    << '"' << lines[a] << "\" vs \"" << lines[b] << '"';
                if (LineKeying::ranked(kinds[a]) && LineKeying::ranked(kinds[b])) {
                    // The two kinds may differ here: keys of all ranked kinds must share one byte
                    // order. std::string compares bytes as unsigned.
                    ASSERT_EQ(sign(keys[a].compare(keys[b])), expected) << '"' << lines[a] << "\" vs \"" << lines[b] << '"';
                }
            }
    }
}
