// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "digest/DumpDigest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sw::audit {

using namespace sw::dat;
namespace {

// Gives a view of the characters without copying them, so the string behind it must outlive the
// span. The length comes from the view, so zero bytes inside a std::string are kept.
std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Sha1, KnownVectors) {
    // FIPS 180 examples.
    EXPECT_EQ(sha1Hex(sha1Of(bytesOf("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex(sha1Of(bytesOf(""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // These 56 bytes leave no room in the first 64-byte block for the padding bit and the 8-byte
    // length, so the padding runs into a second block.
    EXPECT_EQ(sha1Hex(sha1Of(bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(DumpDigest, HashesOfWholeFileAndWithoutNesHeaderInOnePass) {
    sw::test::TempDir dir;
    const std::string body = test::romBytes(7, 3 << 20);  // over the read buffer, so chunks join
    // The explicit lengths make 4 + 12 = 16 bytes, the size of an iNES header.
    const std::string header = std::string("NES\x1a", 4) + std::string(12, '\x01');
    sw::test::writeBytes(dir / "h.nes", header + body);
    sw::test::writeBytes(dir / "plain.nes", body);
    // By position: no MD5, SHA-1 wanted, an NES header to strip, no big-endian form, nothing to
    // put in front. The CRC comes without being asked for.
    const DigestRequest request{false, true, {HeaderKind::nes}, false, {}};

    const auto headered = digestFile(dir / "h.nes", request);
    ASSERT_TRUE(headered.ok());
    EXPECT_EQ(headered->whole.size, body.size() + 16);
    EXPECT_EQ(headered->whole.crc, test::crcOf(header + body));
    EXPECT_EQ(sha1Hex(*headered->whole.sha1), test::sha1HexOf(header + body));
    ASSERT_TRUE(headered->stripped.has_value());
    EXPECT_EQ(headered->header, HeaderKind::nes);
    EXPECT_EQ(headered->stripped->crc, test::crcOf(body));
    EXPECT_EQ(sha1Hex(*headered->stripped->sha1), test::sha1HexOf(body));
    EXPECT_FALSE(headered->whole.md5.has_value());

    // With no header kind in the request there are no stripped hashes, even though this file has a
    // header.
    EXPECT_FALSE(digestFile(dir / "h.nes", DigestRequest{})->stripped.has_value());
    const auto plain = digestFile(dir / "plain.nes", request);
    EXPECT_EQ(plain->whole.crc, test::crcOf(body));
    // The same request on a file without a header leaves stripped empty, rather than repeating the
    // hashes of the whole file.
    EXPECT_FALSE(plain->stripped.has_value());
}

TEST(DumpDigest, Md5KnownVectorAndHeaderBytesHashedInFront) {
    const std::string_view abc = "abc";
    EXPECT_EQ(test::hexOf(md5Of(bytesOf(abc))), "900150983cd24fb0d6963f7d28e17f72");
    DigestRequest request;
    request.md5 = true;
    request.sha1 = true;
    // The digest gets one entry for each of these, in the same order: the hashes of the prefix
    // followed by the dump.
    request.prefixes = {"NES\x1a", "x"};
    DumpHasher hasher(request, 3);
    hasher.update(bytesOf("a"));
    hasher.update(bytesOf("bc"));
    const DumpDigest digest = hasher.finish();
    ASSERT_EQ(digest.prefixed.size(), 2u);
    // The literal is in two pieces because \x1a would otherwise take the a, b and c after it as
    // more hex digits. The size counts the prefix as well: 4 + 3 = 7.
    EXPECT_EQ(digest.prefixed[0].crc, test::crcOf("NES\x1a" "abc"));
    EXPECT_EQ(digest.prefixed[0].size, 7u);
    EXPECT_EQ(sha1Hex(*digest.prefixed[1].sha1), test::sha1HexOf("xabc"));
    EXPECT_EQ(test::hexOf(*digest.prefixed[1].md5), test::hexOf(md5Of(bytesOf("xabc"))));
}

TEST(DumpDigest, ByteOrderFormsAndHeadersSurviveAnyChunking) {
    // 4 + 1020 = 1024 bytes is a multiple of 4, so both loops below end on a whole word. The first
    // word 80 37 12 40 becomes 37 80 40 12 when swapped and 40 12 37 80 as little-endian.
    const std::string bigEndian = std::string("\x80\x37\x12\x40", 4) + test::romBytes(3, 1020);
    std::string swapped = bigEndian, little = bigEndian;
    for (std::size_t i = 0; i < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    for (std::size_t i = 0; i < little.size(); i += 4) std::reverse(little.begin() + static_cast<std::ptrdiff_t>(i), little.begin() + static_cast<std::ptrdiff_t>(i) + 4);
    const std::string copier = std::string(512, '\0') + test::romBytes(4, 1024);
    // Chunks of 1, 3 and 7 bytes cut through the words and the 512-byte header, so the result must
    // not depend on where an update ends; 4096 hands over each dump in one call.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
        for (const auto& [dump, form] : {std::pair{swapped, bigEndian}, std::pair{little, bigEndian}, std::pair{copier, copier.substr(512)}}) {
            const DigestRequest request{false, true, {HeaderKind::copier}, true, {}};
            DumpHasher hasher(request, dump.size());
            for (std::size_t at = 0; at < dump.size(); at += chunk) hasher.update(bytesOf(std::string_view(dump).substr(at, chunk)));
            const DumpDigest digest = hasher.finish();
            // The copier dump has its result in stripped, the two reordered dumps have theirs in
            // bigEndian.
            const std::optional<Hashes>& got = dump == copier ? digest.stripped : digest.bigEndian;
            ASSERT_TRUE(got.has_value()) << chunk;
            EXPECT_EQ(got->crc, test::crcOf(form)) << chunk;
            EXPECT_EQ(sha1Hex(*got->sha1), test::sha1HexOf(form)) << chunk;
        }
    }
}

TEST(DumpDigest, UnreadableFileIsNamed) {
    sw::test::TempDir dir;
    const auto digest = digestFile(dir / "gone.nes", DigestRequest{});
    ASSERT_FALSE(digest.ok());
    EXPECT_NE(digest.error().message.find("gone.nes"), std::string::npos);
}

TEST(DumpHasher, KnownDigestsOfAbc) {
    DumpHasher hasher(DigestRequest{true, true, {}, false, {}}, 3);
    hasher.update(bytesOf("abc"));
    const Hashes d = hasher.finish().whole;
    EXPECT_EQ(d.size, 3u);
    EXPECT_EQ(d.crc, 0x352441c2u);
    EXPECT_EQ(sha1Hex(*d.sha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
    std::string md5;
    // The comma keeps both appends inside the loop body; the high four bits go first, as hex is
    // written.
    for (std::uint8_t b : *d.md5) md5 += "0123456789abcdef"[b >> 4], md5 += "0123456789abcdef"[b & 15];
    EXPECT_EQ(md5, "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace sw::audit
