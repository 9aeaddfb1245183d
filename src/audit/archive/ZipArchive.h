// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileHandle.h"
#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sw::audit {

/** A file inside a zip archive as its central directory describes it. */
struct ZipMember {
    /** In UTF-8, as decodedZipName() reads the entry's name. */
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    /** The entry's place in the central directory. */
    std::uint64_t index = 0;
    std::uint64_t compressedSize = 0;
    /** Where the entry's local header starts: entries with the same offset share their data. */
    std::uint64_t headerOffset = 0;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
};

/** Receives a member's bytes in order, chunk by chunk. */
using ChunkSink = std::function<void(std::span<const std::uint8_t>)>;

/**
 * A zip archive opened once: the central directory read at opening, members inflated on
 * demand (stored and deflated members; others are refused), streamed in small chunks. The
 * directory is checked before anything is inflated: entries must lie inside the file and
 * must not overlap one another, except entries that name the very same data, which a reader
 * inflates once (see `distinctData`). So the work an archive can cause is bounded by the
 * bytes it really holds, whatever its directory claims.
 */
class ZipArchive {
public:
    /** Opens and checks the archive; an error names it and says why it cannot be read. */
    static Result<ZipArchive> open(const std::filesystem::path& archive);
    /** The same for bytes in memory; `name` only names it in messages. */
    static Result<ZipArchive> fromBytes(std::string bytes, const std::filesystem::path& name);

    /** The files of the archive in directory order: every entry but folder entries without data. */
    const std::vector<ZipMember>& members() const { return m_members; }
    /** The archive's comment. */
    const std::string& comment() const { return m_comment; }
    /**
     * True when its comment is the TorrentZip mark of its central directory, with nothing in
     * front. The mark covers the directory only: that the members' data is deflated as the
     * format asks is trusted, not checked.
     */
    bool marked() const;
    /**
     * True when it is marked and every entry stores its name as a TorrentZip writer does
     * (storedZipName(): code page 437 where that spells the name, else UTF-8 with bit 11).
     */
    bool torrentZipped() const;
    /**
     * True when a rewrite would lose something of the archive beyond its members: a prefix, or a
     * comment of its own (a TorrentZip mark is not one: it is made again).
     */
    bool keptWhole() const { return m_prefixed || (!m_comment.empty() && !marked()); }

    /**
     * Inflates one member to `sink`. Fails, naming the archive and the member, when the
     * member's data is damaged or does not agree with the directory's size and CRC32.
     */
    Status read(const ZipMember& member, const ChunkSink& sink);
    /**
     * Hands on a deflated member's data as it lies in the file, without inflating it: for a
     * writer that copies it into another archive, which must then check it by reading it back.
     */
    Status readDeflated(const ZipMember& member, const ChunkSink& sink);

    /**
     * True when every member's data is what raw deflate at level 9 (window 15, memory level 8)
     * makes of its bytes, as a TorrentZip mark claims; a member stored or unreadable is not.
     * Inflates and deflates every member, holding no more than a buffer of either.
     */
    bool deflatedAsMarked();

    /** How many members were inflated so far. */
    std::size_t inflations() const { return m_inflations; }

private:
    ZipArchive(std::filesystem::path path, std::shared_ptr<FileHandle> fd, std::string bytes, std::uint64_t size)
        : m_path(std::move(path)), m_fd(std::move(fd)), m_bytes(std::move(bytes)), m_size(size) {}
    Status readDirectory();
    bool readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const;
    Error error(std::string_view reason) const;
    Error memberError(const ZipMember& member, std::string_view reason) const;
    /** Where a member's data starts, once its local header and bounds are checked. */
    Result<std::uint64_t> dataOffset(const ZipMember& member) const;
    bool deflatedAtLevel9(const ZipMember& member);

    std::filesystem::path m_path;
    std::shared_ptr<FileHandle> m_fd;
    /** The archive's bytes when it was made from memory. */
    std::string m_bytes;
    std::uint64_t m_size = 0;
    std::vector<ZipMember> m_members;
    std::size_t m_inflations = 0;
    std::string m_comment;
    std::uint32_t m_directoryCrc = 0;
    bool m_prefixed = false;
    /** Every entry's name is stored as storedZipName() stores it. */
    bool m_namesAsWritten = true;
};

/**
 * The members grouped by the data they name, in the order of that data in the file: each
 * group's entries (indices into `members`) share one local header. Reading the first of each
 * group reads the archive once, front to back.
 */
std::vector<std::vector<std::size_t>> distinctData(const std::vector<ZipMember>& members);

/** The files of a zip archive from its central directory alone: nothing is inflated. */
Result<std::vector<ZipMember>> readZipDirectory(const std::filesystem::path& archive);

/** True when the file name ends with ".zip", case ignored. */
bool isZipName(const std::filesystem::path& file);

}  // namespace sw::audit
