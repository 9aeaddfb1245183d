// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/ZipArchive.h"
#include "archive/ZipNames.h"

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/** Hands a member's bytes, in order, to the sink; an error names where they could not be read. */
using MemberFeed = std::function<Status(const ChunkSink&)>;

/**
 * Who checks a member's CRC32 as its bytes stream in: the writer (`writer`), or the feed, which
 * fails unless they have the CRC32 asked for (`feed`: a zip's member read against its
 * directory's entry, when that entry gives the same CRC32).
 */
enum class CrcCheck { writer, feed };

/**
 * Writes one TorrentZip archive into an open, empty file, member by member in the order they
 * are added (`torrentZipOrder` gives the order the format asks for). Every member is deflated
 * raw at zlib level 9 with the default window and memory level, as its bytes stream through:
 * nothing is held beyond a buffer, whatever the member's size. Every entry carries the fixed
 * time 23:32:00 of 24 December 1996, version made by 0, version needed 20 (45 for an entry
 * with zip64 fields), flag 2, its name stored as storedZipName() says (in code page 437 where
 * that spells it, else in UTF-8 with flag 0x800 added), no extra field but zip64's where a
 * size or offset does not fit, no data descriptor and no comment. The archive's
 * comment is "TORRENTZIPPED-" and the CRC32 of the central directory in upper-case hex.
 */
class TorrentZipWriter {
public:
    /** `fd` is open for writing at offset 0; `path` names the file in messages. */
    TorrentZipWriter(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}

    /**
     * Adds a member whose bytes `feed` hands on: they must be `size` bytes with CRC32 `crc`,
     * else it is an error naming the member. A name `refusedMemberName` refuses is an error.
     */
    Status add(const std::string& name, std::uint64_t size, std::uint32_t crc, const MemberFeed& feed,
               CrcCheck check = CrcCheck::writer);
    /**
     * Adds a member from data already deflated the way this writer deflates (a member of
     * another TorrentZip archive), copied as it is: `deflated` hands on `compressedSize` bytes.
     * They are not inflated here, so the archive must be read back before it is trusted.
     */
    Status addDeflated(const std::string& name, std::uint64_t size, std::uint32_t crc, std::uint64_t compressedSize,
                       const MemberFeed& deflated);
    /** Writes the central directory and the end records. */
    Status finish();

private:
    struct Entry {
        std::string name;
        StoredZipName stored;
        std::uint64_t size = 0, compressedSize = 0, offset = 0;
        std::uint32_t crc = 0;
    };
    /** Writes a member's local header, its compressed size left to `end`, and lists the member. */
    Status begin(const std::string& name, std::uint64_t size, std::uint32_t crc);
    /** Puts the member's compressed size, now known, into its local header and its entry. */
    Status end(std::uint64_t compressed);
    bool write(const void* bytes, std::size_t count);
    Error error(const std::string& reason) const;

    int m_fd;
    std::filesystem::path m_path;
    std::uint64_t m_offset = 0;
    std::vector<Entry> m_entries;
    bool m_failed = false;
};

/** Why the zip writer refuses a member name (empty, longer than 65535 bytes, a control character, not UTF-8), or nothing. */
std::optional<std::string> refusedMemberName(std::string_view name);

/**
 * A refused member name made one the writer takes, the way a DAT name is made a file name:
 * control characters and bytes that are not UTF-8 become "_"; an empty name becomes "_".
 */
std::string mappedMemberName(std::string_view name);

/**
 * True when `a` comes before `b` in a TorrentZip archive: by the names' Unicode values with
 * ASCII letters lower-cased, then by the names themselves. The names are compared as they
 * read (in UTF-8, whose byte order is that of the code points), not as they are stored: "â"
 * comes before "é", though code page 437 stores "é" as 0x82 and "â" as 0x83.
 */
bool torrentZipOrder(std::string_view a, std::string_view b);

}  // namespace sw::audit
