// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/ZipArchive.h"

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sw::audit {

/** A member of an archive as its reader gives it. */
struct ArchiveEntry {
    std::string name;
    std::uint64_t size = 0;
    /** The CRC32 the archive's directory gives (a zip's), known before anything is read. */
    std::optional<std::uint32_t> crc;
    /** Its place among the archive's members, in the archive's order. */
    std::size_t index = 0;
    /** The members whose entries name this very data (a zip's aliases), itself first, by index. */
    std::vector<std::size_t> sharing;
};

/**
 * One way to read every kind of archive the audit reads: zip, 7z and RAR. A zip lists its
 * members before anything is read (its central directory, with the CRC32 of each); a 7z or
 * RAR archive names them only as it is read. Either is read once, front to back.
 */
class ArchiveReader {
public:
    virtual ~ArchiveReader() = default;

    /** True when the members are known before reading (a zip's directory). */
    virtual bool listsAhead() const = 0;
    /** The members known before reading, in the archive's order: a zip's directory; empty for 7z and RAR. */
    virtual const std::vector<ArchiveEntry>& listing() const = 0;

    /** Gives where a member's bytes go, or no sink to skip the member. */
    using Open = std::function<ChunkSink(const ArchiveEntry&)>;
    /** Called after the last bytes of a member that was read. */
    using Close = std::function<void(const ArchiveEntry&)>;
    /**
     * Reads the members in the archive's order: for each (for data several entries share, once,
     * as its first entry) `open` says where its bytes go. A zip member whose bytes do not agree
     * with its directory entry, or a damaged archive, is an error naming the archive.
     */
    virtual Status read(const Open& open, const Close& close) = 0;

    /** How many members were inflated so far (a zip's; data a stream reader unpacks is not counted). */
    virtual std::size_t inflations() const = 0;
};

/** A reader for a zip archive, its directory read and checked now; the error says why it cannot be read. */
Result<std::unique_ptr<ArchiveReader>> openZipReader(const std::filesystem::path& archive);

/** A reader for a 7z or RAR archive; nothing is read before read(). */
std::unique_ptr<ArchiveReader> openStreamedReader(const std::filesystem::path& archive);

}  // namespace sw::audit
