#include "AuditFixture.h"
#include "digest/DumpDigest.h"
#include "digest/HashCache.h"

#include "dat/Dat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>

#include <fcntl.h>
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
