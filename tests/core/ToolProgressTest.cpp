// SPDX-License-Identifier: GPL-3.0-or-later
// The progress stream the audit tool writes and the busy window reads: one line format, read
// back to the same figures, anything else refused.
#include "core/Progress.h"
#include "core/ToolProgress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

using namespace sw;

// Checks the progress line in both directions and the texts made from its figures. progressLine
// writes a ToolProgress, parseProgressLine must rebuild an equal one or refuse the line, and
// progressText and groupedCount give the wording people read. The cases are tables run in loops,
// with the row's text or count attached to a failure. The round trip includes an absent time left,
// zero byte totals and the largest 64-bit counts.
TEST(ToolProgress, LinesReadBackToTheSameFigures) {
    const ToolProgress cases[] = {
        {ToolPhase::reading, 0, 0, 0, 0, std::nullopt},
        {ToolPhase::reading, 12, 4567, 80100000, 2900000000, 33},
        {ToolPhase::planning, 4567, 4567, 2900000000, 2900000000, 0},
        {ToolPhase::applying, 7, 3000, 0, 0, 3601},
        {ToolPhase::applying, 18446744073709551615ull, 18446744073709551615ull, 1, 1, std::nullopt},
    };
    for (const ToolProgress& p : cases) {
        const std::string line = progressLine(p);
        SCOPED_TRACE(line);
        ASSERT_EQ(line.back(), '\n');
        // The only line end is the last character, so a reader that cuts the stream at line ends
        // gets one record for each call.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        EXPECT_EQ(parseProgressLine(line), p);
    }
}

TEST(ToolProgress, OtherLinesAreRefused) {
    // Besides lines with missing parts, the rows hold a sixth figure, an unknown phase, done above
    // total (3 of 2 files, 5 of 4 bytes), a sign, a letter for a number, a double space, a capital
    // P, a number past 64 bits and a tool's ordinary output.
    for (const char* line : {"", "progress", "progress reading 1 2 3 4", "progress reading 1 2 3 4 5 6",
                             "progress sleeping 1 2 3 4 5", "progress reading 3 2 0 0 -", "progress reading 1 2 5 4 -",
                             "progress reading -1 2 3 4 5", "progress reading 1 2 3 4 x", "progress reading 1  2 3 4 5",
                             "Progress reading 1 2 3 4 5", "progress reading 1 2 3 4 99999999999999999999",
                             "DaviNES.exe: 11 of 24 known games found"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseProgressLine(line));
    }
}

TEST(ToolProgress, TextNamesThePhaseTheFiguresAndTheTimeLeft) {
    // 93 seconds become 1:33, and bytes are divided by 1,000,000 and kept to one decimal: 80100000
    // gives 80.1.
    EXPECT_EQ(progressText({ToolPhase::reading, 12, 4567, 80100000, 2900000000, 93}),
              "Reading: 12 of 4567 files, 80.1 of 2900.0 MB, 1:33 left");
    // With zero byte totals and no time left, both of those parts drop out, commas included.
    EXPECT_EQ(progressText({ToolPhase::applying, 7, 3000, 0, 0, std::nullopt}), "Applying: 7 of 3000 steps");
}

TEST(ToolProgress, CountsGroupTheirThousands) {
    // 999 and 1000 lie on either side of the first comma; 100000 has a full leading group, which
    // must not get a comma in front.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {2916, "2,916"}, {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(sw::groupedCount(count), text) << count;
}
