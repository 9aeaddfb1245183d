// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "FuseImage.h"
#include "digest/DumpDigest.h"
#include "digest/HashCache.h"
#include "match/Matcher.h"
#include "scan/CollectionScan.h"

#include "dat/Dat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace sw::audit {

using namespace sw::dat;
namespace {

namespace fs = std::filesystem;

CachedDigest digestOf(std::string_view bytes, std::string member = {}) {
    DumpHasher hasher(DigestRequest{true, true, {}, false, {}}, bytes.size());
    hasher.update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    const Hashes whole = hasher.finish().whole;
    return CachedDigest{std::move(member), {}, whole.size, whole.crc, whole.md5, whole.sha1};
}


class HashCacheTest : public ::testing::Test {
protected:
    fs::path file(std::string_view name) const { return dir.path() / "roms" / std::string(name); }
    void put(std::string_view name, std::string_view bytes) {
        fs::create_directories(dir.path() / "roms");
        sw::test::writeBytes(file(name), bytes);
    }
    /** Stores the digests of each named file as it is now, in a fresh cache session. */
    void remember(const std::vector<std::string>& names, std::chrono::nanoseconds recentWindow = {}) {
        // No recent window by default: the files a test has just made are kept.
        HashCache cache(cacheFile(), warnings, recentWindow);
        cache.load(dir.path() / "roms");
        for (const std::string& n : names)
            cache.store(file(n), *FileStamp::of(file(n)), {digestOf(sw::test::readBytes(file(n)))});
        cache.flush(true);
    }
    std::optional<std::vector<CachedDigest>> recall(std::string_view name) {
        HashCache cache(cacheFile(), warnings);
        cache.load(dir.path() / "roms");
        return cache.find(file(name), *FileStamp::of(file(name)));
    }
    fs::path cacheFile() const { return dir.path() / "cache" / "shelfwarden" / "digests.sqlite"; }

    sw::test::TempDir dir;
    std::ostringstream warnings;
};

TEST_F(HashCacheTest, KeepsDigestsOfAnUnchangedFileAcrossSessions) {
    put("a.nes", test::romBytes(1, 5000));
    remember({"a.nes"});
    const auto found = recall("a.nes");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, std::vector<CachedDigest>{digestOf(test::romBytes(1, 5000))});
    EXPECT_EQ(found->front().crc, test::crcOf(test::romBytes(1, 5000)));
    EXPECT_EQ(warnings.str(), "");
}

TEST_F(HashCacheTest, AnyChangeToTheFileMissesTheCache) {
    const std::string before = test::romBytes(1, 5000);
    const struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    } cases[] = {
        {"touched", [](const fs::path& f) { ::utimensat(AT_FDCWD, f.c_str(), nullptr, 0); }},
        {"same size, modification time set back",
         [&](const fs::path& f) {
             struct stat st {};
             ::stat(f.c_str(), &st);
             sw::test::writeBytes(f, test::romBytes(2, 5000));
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, f.c_str(), times, 0);
         }},
        {"replaced by another file of that size",
         [&](const fs::path& f) {
             sw::test::writeBytes(f.string() + ".new", test::romBytes(3, 5000));
             fs::rename(f.string() + ".new", f);
         }},
        {"truncated", [](const fs::path& f) { fs::resize_file(f, 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("a.nes", before);
        remember({"a.nes"});
        ASSERT_TRUE(recall("a.nes").has_value());
        // A change in the tick the file was made in could leave its times as they were: that
        // is what the recent window is for.
        test::nextClockTick();
        c.change(file("a.nes"));
        EXPECT_FALSE(recall("a.nes").has_value());
    }
}

TEST_F(HashCacheTest, AFileChangedJustBeforeTheRunIsNotKept) {
    put("fresh.nes", test::romBytes(1, 100));
    remember({"fresh.nes"}, kRecentWindow);
    EXPECT_FALSE(recall("fresh.nes").has_value());
}

TEST_F(HashCacheTest, FilesGoneFromTheScannedFolderArePruned) {
    put("a.nes", "aaaa");
    put("b.nes", "bbbb");
    remember({"a.nes", "b.nes"});
    const FileStamp gone = *FileStamp::of(file("b.nes"));
    fs::remove(file("b.nes"));
    {
        HashCache cache(cacheFile(), warnings);
        cache.load(dir.path() / "roms");
        ASSERT_TRUE(cache.find(file("b.nes"), gone));
    }
    {
        // A run over the folder: only the file still there is looked up.
        HashCache cache(cacheFile(), warnings);
        cache.load(dir.path() / "roms");
        ASSERT_TRUE(cache.find(file("a.nes"), *FileStamp::of(file("a.nes"))));
        cache.flush(true);
    }
    HashCache cache(cacheFile(), warnings);
    cache.load(dir.path() / "roms");
    EXPECT_TRUE(cache.find(file("a.nes"), *FileStamp::of(file("a.nes"))));
    EXPECT_FALSE(cache.find(file("b.nes"), gone));
}

TEST_F(HashCacheTest, ADamagedCacheFileIsMadeAnewWithOneWarning) {
    put("a.nes", "aaaa");
    fs::create_directories(cacheFile().parent_path());
    sw::test::writeBytes(cacheFile(), std::string(8192, '\x5a'));
    remember({"a.nes"});
    EXPECT_NE(warnings.str().find("was damaged"), std::string::npos) << warnings.str();
    const std::string text = warnings.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(recall("a.nes").has_value());
}

TEST_F(HashCacheTest, ACacheThatCannotBeMadeIsBypassedWithOneWarning) {
    sw::test::writeBytes(dir.path() / "cache", "a file where the folder should be");
    put("a.nes", "aaaa");
    HashCache cache(cacheFile(), warnings, {});
    EXPECT_FALSE(cache.active());
    cache.load(dir.path() / "roms");
    cache.store(file("a.nes"), *FileStamp::of(file("a.nes")), {digestOf("aaaa")});
    cache.flush(true);
    EXPECT_FALSE(cache.find(file("a.nes"), *FileStamp::of(file("a.nes"))));
    EXPECT_NE(warnings.str().find("cannot be made"), std::string::npos) << warnings.str();
    const std::string text = warnings.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

/**
 * A collection matched with a cache whose file system kind is told by the test: the cache is
 * poisoned (a file's row holds another file's digests under its own stamp), so its answers
 * show whether the stamps were trusted.
 */
class CacheTrust : public ::testing::Test {
protected:
    void SetUp() override {
        sw::test::writeBytes(dir.path() / "NES.dat", test::datXml({{"Alpha (U)", alpha}, {"Beta (U)", beta}}));
        fs::create_directories(roms());
        sw::test::writeBytes(roms() / "a.nes", alpha);
        sw::test::writeBytes(roms() / "b.nes", beta);
        test::writeZip(roms() / "x.zip", {{"m.nes", alpha}});
        test::writeZip(roms() / "y.zip", {{"m.nes", beta}});
        test::writeZip(roms() / "z.zip", {{"m.nes", alpha}});
        dat.emplace(*sw::dat::Dat::load(dir.path() / "NES.dat"));
        // Rows of every file, kept where stamps are trusted, to poison the cache with.
        match(kExt4, referenceFile());
    }
    fs::path roms() const { return dir.path() / "roms"; }
    fs::path cacheFile() const { return dir.path() / "cache.sqlite"; }
    fs::path referenceFile() const { return dir.path() / "reference.sqlite"; }
    /** The game each file was found to be ("" for none), and the members inflated. */
    std::pair<std::map<std::string, std::string>, std::size_t> match(std::optional<std::int64_t> kind, const fs::path& file = {}) {
        HashCache cache(file.empty() ? cacheFile() : file, warnings, {});
        cache.setFileSystemKind([kind](const fs::path&) { return kind; });
        cache.load(roms());
        MatchOptions options;
        options.cache = &cache;
        const Audit audit = matchCollection(*dat, listCollection(roms(), {}).files, options, {});
        cache.flush(true);
        std::map<std::string, std::string> games;
        for (const AuditedFile& f : audit.files) {
            const Dump& dump = audit.dumps[f.dumps.front()];
            games[f.file.rel.string()] = dump.rom ? dat->games()[dat->roms()[*dump.rom].game].name : "";
        }
        return {games, audit.inflations};
    }
    /** Gives `to` the row of `from` under its own stamp: what a same-size copy with its times kept leaves on exFAT. */
    void copyRow(const std::string& from, const std::string& to) {
        HashCache reference(referenceFile(), warnings, {});
        reference.load(roms());
        const auto row = reference.find(roms() / from, *FileStamp::of(roms() / from));
        ASSERT_TRUE(row.has_value()) << from;
        HashCache cache(cacheFile(), warnings, {});
        cache.load(roms());
        cache.store(roms() / to, *FileStamp::of(roms() / to), *row);
        cache.flush(false);
    }

    static constexpr std::int64_t kExt4 = 0xEF53;
    const std::string alpha = test::romBytes(1, 4096), beta = test::romBytes(2, 4096);
    sw::test::TempDir dir;
    std::optional<sw::dat::Dat> dat;
    std::ostringstream warnings;
};

TEST_F(CacheTrust, StoredDigestsAreUsedOnlyWhereTheFileSystemsStampsTellEveryChange) {
    constexpr std::int64_t kXfs = 0x58465342, kMsdos = 0x4D44, kExfat = 0x2011BAB0, kFuse = 0x65735546,
                           kNfs = 0x6969, kSmb = 0xFE534D42;
    const struct Case {
        const char* what;
        std::optional<std::int64_t> kind;
        bool exact;
    } cases[] = {
        {"ext4", kExt4, true},   {"XFS", kXfs, true},  {"FAT", kMsdos, false},        {"exFAT", kExfat, false},
        {"FUSE", kFuse, false},  {"NFS", kNfs, false}, {"SMB", kSmb, false},          {"unknown", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keepsExactStamps(c.kind.value_or(0)), c.exact);
        fs::remove(cacheFile());
        const auto [truth, firstInflations] = match(c.kind);
        EXPECT_EQ(truth.at("a.nes"), "Alpha (U)");
        EXPECT_EQ(truth.at("z.zip"), "Alpha (U)");
        EXPECT_EQ(firstInflations, 3u);
        // An unchanged zip is matched again without inflating a member where stamps are
        // trusted; elsewhere its members are read again like loose files.
        EXPECT_EQ(match(c.kind).second, c.exact ? 0u : 3u);
        copyRow("b.nes", "a.nes");  // a loose file's row, of another content
        copyRow("y.zip", "z.zip");  // a zip's row, of another directory
        const auto [games, inflations] = match(c.kind);
        // Trusted stamps give the kept answer; elsewhere the file is read again.
        EXPECT_EQ(games.at("a.nes"), c.exact ? "Beta (U)" : "Alpha (U)");
        EXPECT_EQ(games.at("z.zip"), c.exact ? "Beta (U)" : "Alpha (U)");
        EXPECT_EQ(games.at("x.zip"), "Alpha (U)");
        EXPECT_EQ(inflations, c.exact ? 0u : 3u);
    }
}

TEST_F(CacheTrust, AZipMemberOfTheSameSizeAndCrcIsReadAgainWhereStampsAreNotTrusted) {
    // A member replaced by other bytes of the same name, size and CRC32: the directory is the
    // one kept, only the SHA-1 tells them apart.
    const std::string gamma = test::forgeCrc(test::romBytes(3, 4092), 0x1234abcd);
    const std::string forged = test::forgeCrc(test::romBytes(4, 4092), 0x1234abcd);
    sw::test::writeBytes(dir.path() / "NES.dat", test::datXml({{"Alpha (U)", alpha}, {"Beta (U)", beta}, {"Gamma (U)", gamma}}));
    dat.emplace(*sw::dat::Dat::load(dir.path() / "NES.dat"));
    sw::test::writeBytes(roms() / "g.zip", test::storedZip({{"m.nes", gamma}}));
    sw::test::writeBytes(roms() / "h.zip", test::storedZip({{"m.nes", forged}}));
    match(kExt4, referenceFile());
    const struct Case {
        const char* what;
        std::optional<std::int64_t> kind;
    } cases[] = {{"FAT", 0x4D44}, {"exFAT", 0x2011BAB0}, {"FUSE", 0x65735546}, {"NFS", 0x6969}, {"unknown", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(cacheFile());
        EXPECT_EQ(match(c.kind).first.at("h.zip"), "");
        copyRow("g.zip", "h.zip");  // what a rewrite in place with the times kept leaves there
        const auto [games, inflations] = match(c.kind);
        EXPECT_EQ(games.at("g.zip"), "Gamma (U)");
        EXPECT_EQ(games.at("h.zip"), "");
        EXPECT_EQ(inflations, 5u);
    }
}

/**
 * The same on a real FAT file system: an image mounted through FUSE (fusefat), skipped only
 * where /dev/fuse or the programs are missing. A same-size rewrite in place with the times set
 * back, and a zip replaced by another of the same size and times, give the new answer.
 */
TEST(CacheOnFat, ASameSizeRewriteWithItsTimesKeptIsReadAgain) {
    test::AuditBench bench;
    std::string why;
    const auto image = test::FuseImage::mount(test::ImageKind::fat, bench.home() / "fat.img", bench.roms(), why);
    if (!image) GTEST_SKIP() << why;
    ASSERT_FALSE(keepsExactStamps(*fileSystemKindOf(bench.roms())));

    // Within one cluster: fusefat fails a write past a truncated file's first cluster.
    const std::string alpha = test::romBytes(1, 1024), beta = test::romBytes(2, 1024);
    bench.writeDat({{"Alpha (U)", alpha}, {"Beta (U)", beta}});
    bench.cacheRecentWindow = {};
    bench.put("a.nes", alpha);
    // Written beside and copied in: a zip libzip writes on fusefat comes out unreadable.
    test::writeZip(bench.home() / "first.zip", {{"m.nes", alpha}});
    sw::test::writeBytes(bench.rom("z.zip"), sw::test::readBytes(bench.home() / "first.zip"));
    // Both stamped two seconds back, so the cache keeps them whatever FAT's clock steps are.
    const auto setBack = [](const fs::path& f, const struct stat& st) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, f.c_str(), times, 0);
    };
    struct stat oldA {}, oldZ {};
    ::stat(bench.rom("a.nes").c_str(), &oldA);
    oldA.st_mtim.tv_sec -= 4;
    setBack(bench.rom("a.nes"), oldA);
    ::stat(bench.rom("z.zip").c_str(), &oldZ);
    oldZ.st_mtim.tv_sec -= 4;
    setBack(bench.rom("z.zip"), oldZ);
    ::stat(bench.rom("a.nes").c_str(), &oldA);
    ::stat(bench.rom("z.zip").c_str(), &oldZ);
    auto run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(bench.report("Have.txt").find("Beta"), std::string::npos);

    sw::test::writeBytes(bench.rom("a.nes"), beta);
    setBack(bench.rom("a.nes"), oldA);
    test::writeZip(bench.home() / "other.zip", {{"m.nes", beta}});
    sw::test::writeBytes(bench.rom("z.zip"), sw::test::readBytes(bench.home() / "other.zip"));
    setBack(bench.rom("z.zip"), oldZ);
    run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bench.report("Have.txt").find("Alpha"), std::string::npos) << bench.report("Have.txt");
    EXPECT_NE(bench.report("Have.txt").find("Beta"), std::string::npos) << bench.report("Have.txt");
}

TEST(CachedDigests, BytesRoundTripAndDamagedBytesReadAsNothing) {
    const std::vector<CachedDigest> digests{digestOf("abc", "x/member.nes"), CachedDigest{"", "headerless", 3, 7, {}, {}}};
    const std::string bytes = encodeDigests(digests);
    EXPECT_EQ(decodeDigests(bytes), digests);
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, bytes.size() / 2, bytes.size() - 1})
        EXPECT_FALSE(decodeDigests(std::string_view(bytes).substr(0, cut)).has_value()) << cut;
    EXPECT_FALSE(decodeDigests(bytes + "x").has_value());
}

}  // namespace
}  // namespace sw::audit
