// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "archive/ZipArchive.h"
#include "archive/ZipWriter.h"
#include "TorrentZipCheck.h"

#include <zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Tests the zip reader: listing members, inflating them, judging a TorrentZip mark and refusing
// damaged archives. The archives come from the fixture, from ZipWriter or from libzip, some with
// bytes patched by hand. readZipDirectory gives just the members, while ZipArchive hands out data
// through a callback and counts its inflations, which shows how much work was done. Refusals come
// at two stages: a broken structure fails on opening, wrong member data only when that member is
// read.
TEST(ZipArchive, GivesCrcAndSizeOfMembersAndSkipsFolders) {
    sw::test::TempDir dir;
    const std::string a = test::romBytes(1, 5000), b = test::romBytes(2, 10);
    test::writeZip(dir / "set.zip", {{"a.nes", a}, {"sub/", ""}, {"sub/b.nes", b}});
    const auto members = readZipDirectory(dir / "set.zip");
    ASSERT_TRUE(members.ok()) << members.error().message;
    // Three entries go in, but "sub/" is a folder and is left out, so sub/b.nes moves up to
    // position 1.
    ASSERT_EQ(members->size(), 2u);
    EXPECT_EQ((*members)[0].name, "a.nes");
    EXPECT_EQ((*members)[0].crc, test::crcOf(a));
    EXPECT_EQ((*members)[0].size, a.size());
    EXPECT_EQ((*members)[1].name, "sub/b.nes");

    auto zip = ZipArchive::open(dir / "set.zip");
    ASSERT_TRUE(zip.ok());
    std::string inflated;
    // The data may arrive in several pieces, so the callback appends; the result is complete once
    // read has returned ok.
    ASSERT_TRUE(zip->read(zip->members()[0], [&](std::span<const std::uint8_t> bytes) {
                    inflated.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                }).ok());
    EXPECT_EQ(inflated, a);
    // Opening the archive inflates nothing, so the single read accounts for the whole count.
    EXPECT_EQ(zip->inflations(), 1u);
}

TEST(ZipArchive, TellsDataDeflatedAtLevel9FromDataAMarkOnlyClaims) {
    sw::test::TempDir dir;
    std::string text;
    // The rows repeat their words but vary in number (0, 31, 62 and, at i = 32, 992 % 977 = 15),
    // which leaves the deflate levels something to differ in.
    for (int i = 0; text.size() < 100000; ++i) text += "row " + std::to_string(i * 31 % 977) + " of a made-up table\n";
    const std::string bytes = text + test::romBytes(6, 3000), empty;
    // This archive is the positive case. The empty b.bin takes part so that a member without data
    // is judged as well.
    ASSERT_TRUE(ZipWriter::writeNew(dir / "tz.zip", {ZipWriterMember{"a.bin", bytes.size(), test::crcOf(bytes), {}, 0, bytes},
                                                      ZipWriterMember{"b.bin", 0, test::crcOf(""), {}, 0, ""}})
                    .ok());
    // The same members at another level, or stored, under a mark that matches their directory.
    for (const auto& [method, level] : {std::pair{ZIP_CM_DEFLATE, 1u}, std::pair{ZIP_CM_DEFLATE, 6u}, std::pair{ZIP_CM_STORE, 0u}}) {
        const fs::path file = dir / ("level" + std::to_string(level) + ".zip");
        int error = 0;
        zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(za, nullptr);
        for (const char* name : {"a.bin", "b.bin"}) {
            // The buffers stay alive until the archive is written.
            const std::string& data = std::string_view(name) == "a.bin" ? bytes : empty;
            const zip_int64_t i = zip_file_add(za, name, zip_source_buffer(za, data.data(), data.size(), 0), 0);
            ASSERT_GE(i, 0);
            zip_set_file_compression(za, static_cast<zip_uint64_t>(i), method, level);
        }
        // The comment is 22 characters, "TORRENTZIPPED-" (14) and eight hex digits. They are zeros
        // until withTorrentZipMark sets the mark that fits the finished directory.
        zip_set_archive_comment(za, "TORRENTZIPPED-00000000", 22);
        // libzip writes the file on closing, so the bytes can be read back and marked only after
        // this.
        ASSERT_EQ(zip_close(za), 0);
        sw::test::writeBytes(file, test::withTorrentZipMark(sw::test::readBytes(file)));
        auto marked = ZipArchive::open(file);
        ASSERT_TRUE(marked.ok());
        // The mark fits the directory and so counts as present; only a look at the compressed data
        // shows that the claim about the level is false.
        EXPECT_TRUE(marked->marked()) << level;
        EXPECT_FALSE(marked->deflatedAsMarked()) << level;
    }
    auto tz = ZipArchive::open(dir / "tz.zip");
    ASSERT_TRUE(tz.ok());
    EXPECT_TRUE(tz->deflatedAsMarked());
    // Judging the data goes through both members, the empty one included.
    EXPECT_EQ(tz->inflations(), 2u);
}

TEST(ZipArchive, NotAZipIsAnErrorNamingTheFile) {
    sw::test::TempDir dir;
    // The file starts with the letters PK as a zip does, so a look at the first two bytes would
    // not be enough to refuse it.
    sw::test::writeBytes(dir / "fake.zip", "PK but not really");
    const auto members = readZipDirectory(dir / "fake.zip");
    ASSERT_FALSE(members.ok());
    EXPECT_NE(members.error().message.find("fake.zip: not a readable zip archive"), std::string::npos);
}

TEST(ZipArchive, DamagedOrOverlappingArchivesAreRefusedWithTheirName) {
    const std::string bytes = test::romBytes(5, 5000);
    std::string flipped = test::zipOfAliases(bytes, 1);
    // The local header takes 30 bytes and the name m0.nes 6, so data starts at 36 and byte 40 is
    // its fifth byte. The directory stays intact, which is why opening still succeeds.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x55);  // inside the member's data
    auto zip = ZipArchive::fromBytes(flipped, "bad.zip");
    ASSERT_TRUE(zip.ok()) << zip.error().message;
    const Status read = zip->read(zip->members()[0], [](std::span<const std::uint8_t>) {});
    ASSERT_FALSE(read.ok());
    EXPECT_THAT(read.error().message, HasSubstr("bad.zip: cannot read m0.nes in the archive: its CRC32 differs"));

    // Two entries whose data overlap: the second starts inside the first.
    std::string overlapping = test::zipOfAliases(bytes, 2);
    // The first member takes 30 + 6 + 5000 bytes and its directory entry 46 + 6, so the second
    // directory entry starts at 5088.
    const std::size_t secondEntry = 30 + 6 + bytes.size() + 46 + 6;
    // Bytes 42 to 45 of a directory entry hold the offset of the local header, lowest byte first.
    // It was 0, shared with the first entry; 1 puts the second member inside the first.
    overlapping[secondEntry + 42] = 1;
    const auto overlap = ZipArchive::fromBytes(overlapping, "overlap.zip");
    ASSERT_FALSE(overlap.ok());
    EXPECT_THAT(overlap.error().message, HasSubstr("overlap.zip: not a readable zip archive: the data of m0.nes overlaps what follows it"));

    std::string truncated = test::zipOfAliases(bytes, 1);
    // With 100 bytes gone from the front, the offsets recorded at the end of the archive no longer
    // fit the file.
    truncated.erase(10, 100);
    const auto cut = ZipArchive::fromBytes(truncated, "cut.zip");
    ASSERT_FALSE(cut.ok());
    EXPECT_THAT(cut.error().message, HasSubstr("cut.zip: not a readable zip archive"));
}

}  // namespace
}  // namespace sw::audit
