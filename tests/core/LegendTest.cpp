// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Legend.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sw;

// Checks the fixed legend text twice, first as separate lines and then as the joined text. The
// first test pins the line count, compares selected lines by index and then checks the column
// layout of the entries. The second relies on that layout to test the separators and both ends of
// the joined string.
TEST(Legend, FiftyEightLinesInThreeSections) {
    const auto& lines = legendLines();
    ASSERT_EQ(lines.size(), 58u);
    const struct {
        std::size_t index;
        const char* text;
    } expected[] = {
        {0, "Standard Codes:"},
        {1, ""},
        {2, "   [a] - Alternate"},
        {4, "  [BF] - Bung Fix"},
        {13, "   [x] - Bad Checksum"},
        {14, "  ZZZ_ - Unclassified"},
        {15, "   [!] - Verified Davi Dump"},
        {16, "(???k) - ROM Size"},
        {17, ""},
        {18, "Special Codes:"},
        {19, ""},
        {22, "  (M#) - Multilanguage (# of "},
        {23, "Languages)"},
        {24, "   [M] - Mono Only (NeoGeo Pocket)"},
        {25, "(PC10) - PlayChoice 10 (NES)"},
        {33, "(Adam) - ADAM Version (Coleco)"},
        {35, "  (PD) - Public Domain"},
        {36, ""},
        {37, "County Codes:"},
        {38, ""},
        {39, "   (A) - Australian"},
        {55, " (Unk) - Unknown Country"},
        {56, "   (-) - Unknown Country"},
        {57, " "},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(lines[e.index], e.text) << "line " << e.index;
    }
    // Every entry but the broken line's second half has " - " after a six-character code.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line.back() == ':' || i == 23 || i == 57) continue;
        EXPECT_EQ(line.substr(6, 3), " - ") << "line " << i << ": " << line;
    }
}

TEST(Legend, TextJoinsTheLines) {
    const std::string text = legendText();
    // 58 lines need 57 separators, so none follows the last line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 57);
    EXPECT_EQ(text.substr(0, 38), "Standard Codes:\n\n   [a] - Alternate\n  ");
    EXPECT_EQ(text.substr(text.size() - 26), "   (-) - Unknown Country\n ");
}
