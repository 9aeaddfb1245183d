// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileNames.h"

#include <gtest/gtest.h>

using namespace sw;

// Checks which names may serve as a file name as they stand, and how other names and category
// folders are turned into ones that stay inside their directory.
TEST(FileNames, PlainFileNames) {
    for (const char* plain : {"Blocky Quest (E) [!]", "a.b", "...", "Wait... What", ".hidden", "x..y"})
        EXPECT_TRUE(isPlainFileName(plain)) << plain;
    for (const char* unplain : {"", ".", "..", "../x", "a/b", "c\\d", "Two\rLines", "Tab\there", "Del\x7f"})
        EXPECT_FALSE(isPlainFileName(unplain)) << unplain;
    // The explicit length carries the text past the NUL, where a C string would end as "nul" and
    // pass.
    EXPECT_FALSE(isPlainFileName(std::string_view("nul\0inside", 10)));
}

TEST(FileNames, TheMappingFromANameToItsFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"Game (U) [!]", "Game (U) [!]"},  {".hidden", "_hidden"}, {".", "_"},       {"..", "_."},
        {"../x", "_._x"},                   {"a/b\\c", "a_b_c"},    {"Two\rLines", "Two_Lines"},
        {"Wait... What", "Wait... What"},
    };
    // For "../x" the leading dot and the slash each become "_", which gives "_._x"; dots further
    // in stay.
    for (const auto& [name, file] : cases) EXPECT_EQ(fileNameOf(name), file) << name;
    EXPECT_FALSE(fileNameOf("").has_value());
    // 255 bytes is the longest name accepted, the limit of common Linux file systems.
    EXPECT_FALSE(fileNameOf(std::string(256, 'x')).has_value());
    EXPECT_EQ(fileNameOf(std::string(255, 'x')), std::string(255, 'x'));
}

TEST(FileNames, FoldersStayInsideAndVisible) {
    const std::pair<const char*, const char*> cases[] = {
        {"Adventure/Maze/", "Adventure/Maze/"}, {"", ""}, {"/abs//./x/", "abs/x/"}, {".hid/x", "_hid/x/"},
    };
    for (const auto& [dir, folder] : cases) EXPECT_EQ(folderNameOf(dir), folder) << dir;
    // A ".." is refused even where the path would not leave the base, as in "x/..", instead of
    // being resolved.
    for (const char* outside : {"..", "../", "a/../../b/", "x/.."}) EXPECT_FALSE(folderNameOf(outside).has_value()) << outside;
}
