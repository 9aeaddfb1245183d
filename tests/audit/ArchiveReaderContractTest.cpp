// SPDX-License-Identifier: GPL-3.0-or-later
// The contract every ArchiveReader keeps, run over each format the audit reads: zip (ZipArchive)
// and 7z (libarchive, streamed), each archive made here. RAR goes through the same streamed
// reader as 7z but is left out: Debian has no RAR writer to make one with.
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "archive/ArchiveReader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using Members = std::vector<std::pair<std::string, std::string>>;

std::size_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

struct ZipFormat {
    static constexpr const char* kName = "Zip";
    static constexpr const char* kFile = "set.zip";
    static constexpr bool kListsAhead = true;
    static void write(const fs::path& file, const Members& members) { test::writeZip(file, members); }
    static Result<std::unique_ptr<ArchiveReader>> open(const fs::path& file) { return openZipReader(file); }
    /** Where the first member's data starts: after its local header, name and extra field. */
    static std::size_t dataStart(const std::string& bytes) { return 30 + le16(bytes, 26) + le16(bytes, 28); }
};

struct SevenZipFormat {
    static constexpr const char* kName = "SevenZip";
    static constexpr const char* kFile = "set.7z";
    static constexpr bool kListsAhead = false;
    static void write(const fs::path& file, const Members& members) { test::write7z(file, members); }
    static Result<std::unique_ptr<ArchiveReader>> open(const fs::path& file) { return openStreamedReader(file); }
    /** The packed streams follow the 32 bytes of the signature header. */
    static std::size_t dataStart(const std::string&) { return 32; }
};

/** A member as a read offered it: its entry, the bytes handed on, and whether it was closed. */
struct Seen {
    ArchiveEntry entry;
    std::string bytes;
    bool closed = false;
};

template <class Format>
class ArchiveReaderContract : public ::testing::Test {
protected:
    sw::test::TempDir dir;

    fs::path make(const Members& members) {
        const fs::path file = dir / Format::kFile;
        Format::write(file, members);
        return file;
    }

    /** Reads the archive through its reader, refusing a sink to the members named in `skip`. */
    static Status readAll(const fs::path& file, std::vector<Seen>& seen, const std::set<std::string>& skip = {}) {
        auto reader = Format::open(file);
        if (!reader) return reader.error();
        return (*reader)->read(
            [&](const ArchiveEntry& entry) -> ChunkSink {
                seen.push_back({entry, {}, false});
                if (skip.contains(entry.name)) return {};
                return [&seen](std::span<const std::uint8_t> bytes) { seen.back().bytes.append(bytes.begin(), bytes.end()); };
            },
            [&](const ArchiveEntry& entry) {
                EXPECT_EQ(entry.name, seen.back().entry.name);
                seen.back().closed = true;
            });
    }
};

struct FormatName {
    template <class Format>
    static std::string GetName(int) { return Format::kName; }
};
using Formats = ::testing::Types<ZipFormat, SevenZipFormat>;
TYPED_TEST_SUITE(ArchiveReaderContract, Formats, FormatName);

// libarchive's 7z writer stores the members without data after the others, so the empty ones
// stand last here, where every writer leaves them: the order given is the archive's.
TYPED_TEST(ArchiveReaderContract, MembersComeInTheArchivesOrderWithTheirNamesSizesAndBytes) {
    const Members sets[] = {
        {{"a.nes", test::romBytes(1, 100000)}, {"sub/b.nes", test::romBytes(2, 10)}, {"c.nes", test::romBytes(3, 70000)},
         {"empty.nes", ""}},
        {{"only empty.nes", ""}},
    };
    for (const Members& members : sets) {
        SCOPED_TRACE(members.front().first);
        const fs::path file = this->make(members);
        auto reader = TypeParam::open(file);
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        // A zip lists its members, CRC32 and all, before anything is read; a 7z names them only as it goes.
        EXPECT_EQ((*reader)->listsAhead(), TypeParam::kListsAhead);
        const std::vector<ArchiveEntry>& listing = (*reader)->listing();
        ASSERT_EQ(listing.size(), TypeParam::kListsAhead ? members.size() : 0u);
        for (std::size_t k = 0; k < listing.size(); ++k) {
            EXPECT_EQ(listing[k].name, members[k].first);
            EXPECT_EQ(listing[k].size, members[k].second.size());
            EXPECT_EQ(listing[k].crc, std::optional(test::crcOf(members[k].second)));
            EXPECT_EQ(listing[k].index, k);
        }
        std::vector<Seen> seen;
        const Status read = this->readAll(file, seen);
        ASSERT_TRUE(read.ok()) << read.error().message;
        ASSERT_EQ(seen.size(), members.size());
        for (std::size_t k = 0; k < members.size(); ++k) {
            SCOPED_TRACE(members[k].first);
            EXPECT_EQ(seen[k].entry.name, members[k].first);
            EXPECT_EQ(seen[k].entry.size, members[k].second.size());
            EXPECT_EQ(seen[k].entry.index, k);
            EXPECT_EQ(seen[k].entry.sharing, std::vector<std::size_t>{k});
            // A zip's entries carry the directory's CRC32; a 7z's none (its reader checks its own).
            EXPECT_EQ(seen[k].entry.crc, TypeParam::kListsAhead ? std::optional(test::crcOf(members[k].second)) : std::nullopt);
            EXPECT_TRUE(seen[k].closed);
            EXPECT_TRUE(seen[k].bytes == members[k].second) << seen[k].bytes.size() << " bytes read back";
        }
    }
}

TYPED_TEST(ArchiveReaderContract, ASkippedMemberLeavesTheOthersWhole) {
    const Members members = {{"a.nes", test::romBytes(4, 50000)}, {"b.nes", test::romBytes(5, 20000)},
                             {"c.nes", test::romBytes(6, 3000)}, {"d.nes", ""}};
    std::vector<Seen> seen;
    const Status read = this->readAll(this->make(members), seen, {"a.nes", "c.nes"});
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_EQ(seen.size(), members.size());
    for (std::size_t k = 0; k < members.size(); ++k) {
        SCOPED_TRACE(members[k].first);
        const bool skipped = k % 2 == 0;
        EXPECT_EQ(seen[k].entry.name, members[k].first);
        EXPECT_EQ(seen[k].closed, !skipped);
        EXPECT_TRUE(seen[k].bytes == (skipped ? "" : members[k].second)) << seen[k].bytes.size() << " bytes read back";
    }
}

TYPED_TEST(ArchiveReaderContract, ADamagedArchiveIsAnErrorNamingItNeverWrongBytes) {
    const Members members = {{"a.nes", test::romBytes(7, 100000)}, {"b.nes", test::romBytes(8, 30000)}};
    const std::string whole = sw::test::readBytes(this->make(members));
    std::string flipped = whole;
    flipped[TypeParam::dataStart(whole) + 64] ^= 0x5A;  // well inside the first member's data
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"its last bytes missing", whole.substr(0, whole.size() - 10)},
        {"a byte of data changed", flipped},
        {"not an archive at all", "not an archive at all, only text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = this->dir / (std::string("damaged ") + TypeParam::kFile);
        sw::test::writeBytes(file, c.bytes);
        std::vector<Seen> seen;
        const Status read = this->readAll(file, seen);
        ASSERT_FALSE(read.ok());
        EXPECT_NE(read.error().message.find(file.filename().string()), std::string::npos) << read.error().message;
        // What was read before the damage showed may be handed on, but no member ends with wrong bytes.
        for (const Seen& s : seen) {
            if (!s.closed) continue;
            ASSERT_LT(s.entry.index, members.size());
            EXPECT_TRUE(s.bytes == members[s.entry.index].second) << s.entry.name << " closed with wrong bytes";
        }
    }
}

}  // namespace
}  // namespace sw::audit
