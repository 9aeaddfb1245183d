// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SafeName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

TEST(SafeName, NamesNeverLeaveTheirFolder) {
    EXPECT_EQ(safeFileName("Game (U) [!].nes"), "Game (U) [!].nes");
    // Each separator becomes "_" and so does the first dot, leaving one plain name; later dots
    // stay.
    EXPECT_EQ(safeFileName("../../etc/passwd"), "_._.._etc_passwd");
    EXPECT_EQ(safeFileName("a\\b\nc"), "a_b_c");
    // A leading "." would hide the file from the next run.
    EXPECT_EQ(safeFileName(".."), "_.");
    EXPECT_EQ(safeFileName("."), "_");
    EXPECT_EQ(safeFileName(".hidden.nes"), "_hidden.nes");
    EXPECT_FALSE(safeFileName("").has_value());
    EXPECT_FALSE(safeFileName(std::string(256, 'x')).has_value());

    EXPECT_EQ(safeSubdirectory("Adventure/Maze/"), "Adventure/Maze/");
    // Empty and "." parts are dropped, which also turns an absolute path into a relative one.
    EXPECT_EQ(safeSubdirectory("/abs//./x/"), "abs/x/");
    EXPECT_EQ(safeSubdirectory(""), "");
    // A ".." part refuses the whole path instead of being rewritten.
    EXPECT_FALSE(safeSubdirectory("a/../../b/").has_value());
    EXPECT_EQ(safeSubdirectory(".hid/x"), "_hid/x/");
    // Replaced space by space: two in a row give two underscores.
    EXPECT_EQ(withSeparator("A B  C", "_"), "A_B__C");
    EXPECT_EQ(reportLine("two\r\nlines"), "two  lines");
}

}  // namespace
}  // namespace sw::audit
