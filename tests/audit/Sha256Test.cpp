// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 from a DAT: read by both readers, checked where size and CRC32 do not tell ROMs apart
// and under a deep scan, and kept in the digest cache.
#include "AuditFixture.h"
#include "digest/DumpDigest.h"
#include "digest/HashCache.h"
#include "report/DatWriting.h"

#include "dat/Dat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace sw::audit {

using namespace sw::dat;
namespace {

namespace fs = std::filesystem;
using test::AuditBench;
using ::testing::HasSubstr;
using ::testing::Not;

std::span<const std::uint8_t> bytesOf(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }
std::string sha256HexOf(std::string_view bytes) { return test::hexOf(sha256Of(bytesOf(bytes))); }

/** A clrmamepro DAT whose ROMs give size, CRC32 and SHA-256 only. */
std::string sha256Dat(const std::vector<std::pair<std::string, std::string>>& games) {
    std::string text = "clrmamepro ( name \"Made-up\" )\n";
    for (const auto& [name, bytes] : games)
        text += "game (\n name \"" + name + "\"\n rom ( name \"" + name + ".nes\" size " + std::to_string(bytes.size()) + " crc " +
                hex8(test::crcOf(bytes)) + " sha256 " + sha256HexOf(bytes) + " )\n)\n";
    return text;
}

/** Three dumps of one size and CRC32, each other bytes. */
struct Colliding {
    std::string real = test::romBytes(1, 1000);
    std::string other = test::forgeCrc(test::romBytes(2, 996), test::crcOf(real));
    std::string third = test::forgeCrc(test::romBytes(3, 996), test::crcOf(real));
};

TEST(Sha256, BothDatFormatsKeepItAndABadOneIsNamed) {
    const std::string sha = sha256HexOf("abc");
    const std::string xml = "<?xml version=\"1.0\"?>\n<datafile>\n <game name=\"G\">\n  <rom name=\"g.nes\" size=\"3\" crc=\"352441c2\" sha256=\"" +
                            sha + "\"/>\n </game>\n</datafile>\n";
    const std::string text = "clrmamepro ( name \"T\" )\ngame ( name \"G\" rom ( name g.nes size 3 crc 352441c2 sha256 " + sha + " ) )\n";
    for (const auto& [dat, file] : {std::pair{xml, "a.xml"}, {text, "a.dat"}}) {
        const auto read = Dat::parse(dat, file);
        ASSERT_TRUE(read.ok()) << read.error().message;
        ASSERT_TRUE(read->roms().at(0).sha256.has_value()) << file;
        EXPECT_EQ(test::hexOf(*read->roms()[0].sha256), sha) << file;
        EXPECT_TRUE(read->hasSha256());
        std::string shortened = dat;
        shortened.replace(shortened.find(sha), sha.size(), sha.substr(1));
        const auto bad = Dat::parse(shortened, file);
        ASSERT_FALSE(bad.ok()) << file;
        EXPECT_THAT(bad.error().message, HasSubstr(std::string(file) + ":"));
        EXPECT_THAT(bad.error().message, HasSubstr("SHA-256"));
    }
}

TEST(Sha256, DecidesOnlyWhereSizeAndCrcDoNotTellRomsApart) {
    const Colliding c;
    const std::string single = test::romBytes(9, 500);
    const auto dat = Dat::parse(sha256Dat({{"Alpha", c.real}, {"Beta", c.other}, {"Single", single}}), "t.dat");
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    EXPECT_TRUE(dat->sha256Decides(test::crcOf(c.real), 1000));
    EXPECT_FALSE(dat->sha256Decides(test::crcOf(single), 500));
    EXPECT_TRUE(dat->sha256DecidesAtSize(1000));
    EXPECT_FALSE(dat->sha256DecidesAtSize(500));
    // The same ROM in two games is no collision.
    const auto shared = Dat::parse(sha256Dat({{"Alpha", c.real}, {"Alpha Again", c.real}}), "t.dat");
    ASSERT_TRUE(shared.ok());
    EXPECT_FALSE(shared->sha256DecidesAny());
}

/** Two ROMs of one size and CRC32: the dump is had as the one whose SHA-256 it has, or as neither. */
TEST(Sha256Check, ACollidingDumpIsHadOnlyAsTheRomItsSha256Names) {
    const Colliding c;
    struct Case {
        const char* what;
        std::string dump;
        bool alpha, beta;
    };
    const std::vector<Case> cases{{"the first ROM", c.real, true, false},
                                  {"the second ROM", c.other, false, true},
                                  {"neither", c.third, false, false}};
    for (const Case& k : cases) {
        for (const bool zipped : {false, true}) {
            AuditBench bench;
            bench.writeDatText(sha256Dat({{"Alpha (U)", c.real}, {"Beta (U)", c.other}}));
            if (zipped) test::writeZip(bench.rom("dump.zip"), {{"dump.nes", k.dump}});
            else bench.put("dump.nes", k.dump);
            const auto run = bench.run({"list"});
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string have = bench.report("Have.txt");
            EXPECT_EQ(have.find("Alpha (U)") != std::string::npos, k.alpha) << k.what << (zipped ? " zipped\n" : "\n") << have;
            EXPECT_EQ(have.find("Beta (U)") != std::string::npos, k.beta) << k.what << (zipped ? " zipped\n" : "\n") << have;
            if (!k.alpha && !k.beta) {
                EXPECT_THAT(run.err, HasSubstr("but its SHA-256 does not"));
            }
        }
    }
}

TEST(Sha256Check, DeepChecksTheSha256OfEveryDump) {
    const Colliding c;
    for (const bool deep : {false, true}) {
        AuditBench bench;
        bench.writeDatText(sha256Dat({{"Alpha (U)", c.real}, {"Gamma (U)", test::romBytes(5, 700)}}));
        bench.put("forged.nes", c.other);
        bench.put("gamma.nes", test::romBytes(5, 700));
        const auto run = deep ? bench.run({"scan", "deep"}) : bench.run({"scan"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Without a collision in the DAT only a deep scan reads the SHA-256: the forgery is then told apart.
        EXPECT_EQ(bench.report("Have.txt").find("Alpha (U)") == std::string::npos, deep) << bench.report("Have.txt");
        EXPECT_THAT(bench.report("Have.txt"), HasSubstr("Gamma (U)"));
        if (deep) {
            EXPECT_THAT(run.err, HasSubstr("forged.nes: size and CRC32 agree with Alpha (U) (Alpha (U).nes) but its SHA-256 does not"));
        }
    }
}

/** The cache's entries for a file, read as a later run would. */
std::optional<std::vector<CachedDigest>> kept(const AuditBench& bench, const fs::path& file) {
    std::ostringstream warnings;
    HashCache cache(bench.cacheFile(), warnings);
    cache.load(bench.roms());
    return cache.find(file, *FileStamp::of(file));
}

bool keepsSha256(const std::vector<CachedDigest>& entries, std::string_view bytes) {
    const Sha256Digest want = sha256Of(bytesOf(bytes));
    return std::any_of(entries.begin(), entries.end(), [&](const CachedDigest& d) { return d.sha256 == want; });
}

TEST(Sha256Cache, KeepsItAndARowWithoutItIsReadAgainNotMisread) {
    const Colliding c;
    AuditBench bench;
    bench.cacheRecentWindow = {};
    bench.writeDatText(sha256Dat({{"Alpha (U)", c.real}}));
    bench.put("forged.nes", c.other);
    test::writeZip(bench.rom("forged.zip"), {{"inside.nes", c.other}});
    // A run that needs no SHA-256 leaves rows as the earlier layout wrote them: none has one.
    auto run = bench.run({"scan"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto row = kept(bench, bench.rom("forged.nes"));
    ASSERT_TRUE(row.has_value());
    EXPECT_FALSE(keepsSha256(*row, c.other));
    EXPECT_EQ(encodeDigests(*row).front(), '\x01');
    EXPECT_THAT(bench.report("Have.txt"), HasSubstr("Alpha (U)"));
    // A deep run reads the file again for its SHA-256 and keeps it; the next deep run answers the same from the cache.
    for (int pass = 0; pass < 2; ++pass) {
        run = bench.run({"scan", "deep"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(bench.report("Have.txt"), Not(HasSubstr("Alpha (U)"))) << pass;
        EXPECT_THAT(run.err, HasSubstr("forged.zip/inside.nes: size and CRC32 agree with Alpha (U)")) << pass;
        EXPECT_THAT(run.err, Not(HasSubstr("warning"))) << run.err;
        for (const fs::path& file : {bench.rom("forged.nes"), bench.rom("forged.zip")}) {
            row = kept(bench, file);
            ASSERT_TRUE(row.has_value()) << file;
            EXPECT_TRUE(keepsSha256(*row, c.other)) << file;
        }
    }
}

TEST(Sha256Cache, RowBytesOfBothLayoutsReadBackAndNoOtherDoes) {
    CachedDigest plain{"m", "w", 3, 7, {}, {}};
    plain.sha1.emplace();
    CachedDigest withSha256 = plain;
    withSha256.sha256 = sha256Of(bytesOf("abc"));
    // The earlier layout, byte for byte: format 1, one entry, member, variant, size, CRC, flags 2, SHA-1.
    std::string earlier("\x01\x01\0\0\0\x01\0\0\0m\x01\0\0\0w\x03\0\0\0\0\0\0\0\x07\0\0\0\x02", 28);
    earlier += std::string(20, '\0');
    EXPECT_EQ(decodeDigests(earlier), std::vector<CachedDigest>{plain});
    EXPECT_EQ(encodeDigests({plain}), earlier);
    const std::string bytes = encodeDigests({plain, withSha256});
    EXPECT_EQ(bytes.front(), '\x02');
    EXPECT_EQ(decodeDigests(bytes), (std::vector<CachedDigest>{plain, withSha256}));
    // A SHA-256 flag in a row of the earlier layout is damage, not a digest.
    std::string flagged = bytes;
    flagged[0] = '\x01';
    EXPECT_FALSE(decodeDigests(flagged).has_value());
    // Nor is a row of the SHA-256 layout without one: it would not encode to its own bytes.
    std::string unflagged = earlier;
    unflagged[0] = '\x02';
    EXPECT_FALSE(decodeDigests(unflagged).has_value());
    EXPECT_FALSE(decodeDigests(std::string("\x02\0\0\0\0", 5)).has_value());
}

}  // namespace
}  // namespace sw::audit
