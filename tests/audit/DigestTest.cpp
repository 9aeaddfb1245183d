#include "AuditFixture.h"
#include "FileDigest.h"
#include "ZipDirectory.h"

#include <gtest/gtest.h>

namespace sw::audit {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Sha1, KnownVectors) {
    // FIPS 180 examples.
    EXPECT_EQ(sha1Hex(sha1Of(bytesOf("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex(sha1Of(bytesOf(""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1Hex(sha1Of(bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(FileDigest, CrcOfWholeFileAndWithoutNesHeader) {
    sw::test::TempDir dir;
    const std::string body = test::romBytes(7, 3 << 20);  // over the read buffer, so chunks join
    const std::string header = std::string("NES\x1a", 4) + std::string(12, '\x01');
    sw::test::writeBytes(dir / "h.nes", header + body);
    sw::test::writeBytes(dir / "plain.nes", body);

    const auto headered = digestFile(dir / "h.nes", true);
    ASSERT_TRUE(headered.ok());
    EXPECT_EQ(headered->size, body.size() + 16);
    EXPECT_EQ(headered->crc, test::crcOf(header + body));
    ASSERT_TRUE(headered->headerlessCrc.has_value());
    EXPECT_EQ(*headered->headerlessCrc, test::crcOf(body));

    EXPECT_FALSE(digestFile(dir / "h.nes", false)->headerlessCrc.has_value());
    const auto plain = digestFile(dir / "plain.nes", true);
    EXPECT_EQ(plain->crc, test::crcOf(body));
    EXPECT_FALSE(plain->headerlessCrc.has_value());

    EXPECT_EQ(sha1Hex(*sha1File(dir / "h.nes", 16)), test::sha1HexOf(body));
}

TEST(FileDigest, UnreadableFileIsNamed) {
    sw::test::TempDir dir;
    const auto digest = digestFile(dir / "gone.nes", false);
    ASSERT_FALSE(digest.ok());
    EXPECT_NE(digest.error().message.find("gone.nes"), std::string::npos);
}

TEST(ZipDirectory, GivesCrcAndSizeOfMembersAndSkipsFolders) {
    sw::test::TempDir dir;
    const std::string a = test::romBytes(1, 5000), b = test::romBytes(2, 10);
    test::writeZip(dir / "set.zip", {{"a.nes", a}, {"sub/", ""}, {"sub/b.nes", b}});
    const auto members = readZipDirectory(dir / "set.zip");
    ASSERT_TRUE(members.ok()) << members.error().message;
    ASSERT_EQ(members->size(), 2u);
    EXPECT_EQ((*members)[0].name, "a.nes");
    EXPECT_EQ((*members)[0].crc, test::crcOf(a));
    EXPECT_EQ((*members)[0].size, a.size());
    EXPECT_EQ((*members)[1].name, "sub/b.nes");

    std::string inflated;
    ASSERT_TRUE(readZipMember(dir / "set.zip", (*members)[0].index, [&](std::span<const std::uint8_t> bytes) {
                    inflated.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                }).ok());
    EXPECT_EQ(inflated, a);
}

TEST(ZipDirectory, NotAZipIsAnErrorNamingTheFile) {
    sw::test::TempDir dir;
    sw::test::writeBytes(dir / "fake.zip", "PK but not really");
    const auto members = readZipDirectory(dir / "fake.zip");
    ASSERT_FALSE(members.ok());
    EXPECT_NE(members.error().message.find("fake.zip: not a readable zip archive"), std::string::npos);
}

}  // namespace
}  // namespace sw::audit
