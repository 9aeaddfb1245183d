// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileLines.h"

#include "core/LineReader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sw;
using namespace sw::test;

// Checks that FileLines splits a text as readLines does, that its views outlive a move, and that
// its errors name the path.
TEST(FileLines, SplitsAsTheLineReaderDoes) {
    const std::string texts[] = {
        "",
        "\n",
        "\r\n",
        "one",
        "one\r\ntwo\r\n",
        "one\ntwo",
        "lone\rcr\r\n\r\n\n",
        "cr at the end\r",
        "old\rmac\r\rlist",
        std::string("nul\0inside\r\n", 13),
        "\xFF\xFE\r\n\x80",
    };
    TempDir dir;
    for (const std::string& text : texts) {
        writeBytes(dir / "f.txt", text);
        const auto expected = readLines(dir / "f.txt");
        ASSERT_TRUE(expected.ok());
        const auto got = FileLines::read(dir / "f.txt");
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_EQ(std::vector<std::string>(got->lines().begin(), got->lines().end()), *expected) << text;
    }
}

TEST(FileLines, ViewsSurviveAMoveOfAShortText) {
    // Three characters fit inside the std::string object itself in the common libraries, so a move
    // puts them at a new address; views into the old object would then dangle.
    FileLines lines = FileLines::fromText("a\nb");
    FileLines moved = std::move(lines);
    EXPECT_EQ(moved.lines(), (std::vector<std::string_view>{"a", "b"}));
}

TEST(FileLines, ErrorsNameTheFile) {
    TempDir dir;
    const auto absent = FileLines::read(dir / "NESMiss.txt");
    ASSERT_FALSE(absent.ok());
    EXPECT_NE(absent.error().message.find((dir / "NESMiss.txt").string()), std::string::npos);
    // On Linux a directory can be opened for reading and fails at the first read, so that error
    // has to name the path too.
    const auto directory = FileLines::read(dir.path());
    ASSERT_FALSE(directory.ok());
    EXPECT_NE(directory.error().message.find(dir.path().string()), std::string::npos);
}
