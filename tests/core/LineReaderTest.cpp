// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LineReader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sw;
using sw::test::TempDir;
using sw::test::writeBytes;

namespace {
// Tests reading lists from disk: splitting into lines, the limit on line length, reading only a
// first line, and finding a file whatever the case of its name. The tests write exact bytes into a
// temporary directory and read them back through the real file functions. linesOf() does this
// round trip for the splitting tests; on a failed read it records the failure and returns no
// lines, so that the caller's comparison still runs without dereferencing an error.
std::vector<std::string> linesOf(std::string_view bytes) {
    TempDir dir;
    writeBytes(dir / "f.txt", bytes);
    auto lines = readLines(dir / "f.txt");
    EXPECT_TRUE(lines.ok());
    return lines.ok() ? *lines : std::vector<std::string>{};
}
}  // namespace

TEST(LineReader, LineEndsAndBytes) {
    using L = std::vector<std::string>;
    const struct {
        // A std::string with an explicit length, since one case holds a NUL that would cut a plain
        // C string short.
        std::string bytes;
        L lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\n", {"a", ""}},
        {"a\rb\n", {"a", "b"}},  // a lone CR ends a line too
        {"x\r\r\n", {"x", ""}},
        {"old\rmac\rlist\r", {"old", "mac", "list"}},
        {"\r\r", {"", ""}},
        {std::string("n\0l\n\xff\xfe", 6), {std::string("n\0l", 3), "\xff\xfe"}},
        {"mixed\nends\r\nhere", {"mixed", "ends", "here"}},
    };
    // An end closes a line and does not open another: "a\n" followed by "\n" gives "a" and one
    // empty line, not two. In "x\r\r\n" the first CR ends "x" and the CR LF pair ends the empty
    // line.
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST(LineReader, LongLinesCrossTheBuffer) {
    const std::string longLine(10 * 1024 * 1024, 'x');
    const std::string other(70000, 'y');
    // 70000 bytes pass the 64 KiB chunk once, and 10 MiB spans many chunks, so a line must be
    // gathered over repeated reads. No limit is passed, and the long line must come back whole.
    const auto lines = linesOf(other + "\r\n" + longLine + "\nend");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], other);
    EXPECT_EQ(lines[1], longLine);
    EXPECT_EQ(lines[2], "end");
}

TEST(LineReader, CrLfSplitAcrossABufferBoundary) {
    // The CR is the last byte of the first 64 KiB chunk and the LF the first of the next.
    const std::string first((1 << 16) - 1, 'a');
    EXPECT_EQ(linesOf(first + "\r\nb"), (std::vector<std::string>{first, "b"}));
    // Here the byte after the boundary is no LF and must be kept as the start of the next line.
    EXPECT_EQ(linesOf(first + "\rb"), (std::vector<std::string>{first, "b"}));
    // The file ends while an LF could still follow: the CR ends the one line and adds no empty
    // one.
    EXPECT_EQ(linesOf(first + "\r"), (std::vector<std::string>{first}));
}

TEST(LineReader, ALineOverTheLimitStopsTheReadingNamingTheFileAndTheLine) {
    TempDir dir;
    const std::string at(16, 'a'), over(17, 'o');
    const struct {
        std::string bytes;
        std::size_t lines;     // read before it stops
        std::size_t tooLong;   // the line refused, 0 for none
    } cases[] = {
        {at + "\n" + at, 2, 0},
        {at + "\r\n" + over + "\r\nz", 1, 2},  // CR LF ends one line
        {"a\rb\r\r" + over, 3, 4},              // a lone CR ends one too
        {"a\n" + over, 1, 2},                    // the last line, without an end
        {over + "\n", 0, 1},
        {"a\n" + std::string(3 << 20, 'x') + "\n", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 60));
        writeBytes(dir / "f.txt", c.bytes);
        auto reader = LineReader::open(dir / "f.txt", 16);
        ASSERT_TRUE(reader.ok());
        std::size_t read = 0;
        // next() returns false at the end of the file and at a refused line alike; only the checks
        // after the loop tell the two apart.
        for (std::string line; reader->next(line);) {
            EXPECT_LE(line.size(), 16u);
            ++read;
        }
        EXPECT_EQ(read, c.lines);
        EXPECT_EQ(reader->tooLong(), c.tooLong != 0);
        // A line over the limit is reported by tooLong() alone and does not count as a failed
        // read.
        EXPECT_FALSE(reader->failed());
        auto all = readLines(dir / "f.txt", 16);
        EXPECT_EQ(all.ok(), c.tooLong == 0);
        if (c.tooLong != 0) {
            EXPECT_EQ(reader->lineNumber(), c.tooLong);
            // Named by file and line, the line itself never in it.
            EXPECT_EQ(all.error().message, (dir / "f.txt").string() + ": line " + std::to_string(c.tooLong) +
                                                 " is longer than 16 bytes; no list has such lines");
        }
    }
    writeBytes(dir / "f.txt", std::string(kMaxListLine, 'k') + "\n" + std::string(kMaxListLine + 1, 'k'));
    auto lines = readLines(dir / "f.txt", kMaxListLine);
    ASSERT_FALSE(lines.ok());
    EXPECT_NE(lines.error().message.find(": line 2 is longer than 64 KiB"), std::string::npos) << lines.error().message;
}

TEST(LineReader, MissingFileOrDirectoryIsAnErrorNamingIt) {
    TempDir dir;
    // On Linux a directory can be opened like a file and fails only when read, so that error has
    // to be reported as well.
    for (const auto& p : {dir / "nope.txt", dir.path()}) {
        auto lines = readLines(p);
        ASSERT_FALSE(lines.ok());
        EXPECT_NE(lines.error().message.find(p.string()), std::string::npos) << lines.error().message;
    }
}

TEST(ReadFirstLine, CutsToTheLimitAndDropsTheLineEnd) {
    TempDir dir;
    const struct {
        std::string bytes;
        std::string first;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"abc\r\nrest", "abc"},
        {"ab\rrest", "ab"},
        {"abcdef\n", "abcde"},
        {"abcde\r\n", "abcde"},
        {"abcdefghij", "abcde"},
    };
    for (const auto& c : cases) {
        writeBytes(dir / "f", c.bytes);
        // With a limit of 5, "abcdef" is cut to "abcde", while "abc\r\nrest" stops at the line end
        // before the limit. An empty file succeeds with an empty string.
        auto first = readFirstLine(dir / "f", 5);
        ASSERT_TRUE(first.ok());
        EXPECT_EQ(*first, c.first) << c.bytes;
    }
}

TEST(FindFileIgnoreCase, ExactNameFirstElseAnyCase) {
    TempDir dir;
    writeBytes(dir / "NESMISS.TXT", "x");
    // The result carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(findFileIgnoreCase(dir.path(), "NESMiss.txt"), dir / "NESMISS.TXT");
    EXPECT_EQ(findFileIgnoreCase(dir / "nesmiss.txt"), dir / "NESMISS.TXT");
    writeBytes(dir / "NESMiss.txt", "y");
    // Both spellings are there now, and the exact one must win over the other.
    EXPECT_EQ(findFileIgnoreCase(dir.path(), "NESMiss.txt"), dir / "NESMiss.txt");
    // The whole name has to match; sharing the ending "NESMiss.txt" is not enough.
    EXPECT_EQ(findFileIgnoreCase(dir.path(), "SNESMiss.txt"), std::nullopt);
    // A directory that isn't there gives no result, just like a name that isn't found.
    EXPECT_EQ(findFileIgnoreCase(dir / "missing-dir", "a.txt"), std::nullopt);
}
