// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "archive/StreamedArchive.h"

#include <gtest/gtest.h>

namespace sw::audit {
namespace {

// Checks the archive reader against small archives written to a temporary folder. The tests cover
// the order, sizes and contents of the members it reports, the error for damaged input, and which
// file names count as archives of this kind. Folders are left out of the report, while an empty
// file is still listed with size 0.
TEST(ArchiveReader, ReadsEveryFileOf7zInOnePassAndSkipsFolders) {
    sw::test::TempDir dir;
    const std::string a = test::romBytes(1, 100000), b = test::romBytes(2, 10);
    test::write7z(dir / "set.7z", {{"sub/", ""}, {"sub/a.nes", a}, {"b.nes", b}, {"empty.nes", ""}});
    std::vector<std::pair<std::string, std::string>> seen;
    std::vector<std::uint64_t> sizes;
    const Status read = readArchive(dir / "set.7z", ArchiveSink{
        [&](const std::string& name, std::uint64_t size) { seen.emplace_back(name, ""), sizes.push_back(size); },
        [&](std::span<const std::uint8_t> bytes) { seen.back().second.append(bytes.begin(), bytes.end()); },
        {}});
    ASSERT_TRUE(read.ok()) << read.error().message;
    using Members = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(seen, (Members{{"sub/a.nes", a}, {"b.nes", b}, {"empty.nes", ""}}));
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{a.size(), b.size(), 0}));
}

TEST(ArchiveReader, ADamagedArchiveIsAnErrorNamingIt) {
    sw::test::TempDir dir;
    test::write7z(dir / "set.7z", {{"a.nes", test::romBytes(1, 100000)}});
    std::string bytes = sw::test::readBytes(dir / "set.7z");
    // A 7z file keeps its list of contents at the end, so cutting it in half loses that list while
    // the signature at the start stays intact.
    bytes.resize(bytes.size() / 2);
    sw::test::writeBytes(dir / "cut.7z", bytes);
    sw::test::writeBytes(dir / "text.7z", "not an archive at all");
    for (const char* name : {"cut.7z", "text.7z"}) {
        // The sink has no callbacks; the test needs only the returned status.
        const Status read = readArchive(dir / name, ArchiveSink{});
        ASSERT_FALSE(read.ok()) << name;
        // The message must contain the file's name, so a user with many archives can tell which
        // one failed.
        EXPECT_NE(read.error().message.find(name), std::string::npos) << read.error().message;
    }
}

TEST(ArchiveReader, NamesOfArchivesItReads) {
    EXPECT_TRUE(isOtherArchiveName("x/Game.7z"));
    EXPECT_TRUE(isOtherArchiveName("Game.RAR"));
    EXPECT_FALSE(isOtherArchiveName("Game.zip"));
    // Without a dot, "7z" is a bare name and not an extension.
    EXPECT_FALSE(isOtherArchiveName("7z"));
}

}  // namespace
}  // namespace sw::audit
