// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

struct archive;

namespace sw::audit {

/** What reading an archive hands on, member by member, in the archive's order. */
struct ArchiveSink {
    /** A regular file begins: its name in the archive and the size its header gives. */
    std::function<void(const std::string& name, std::uint64_t size)> begin;
    /** The member's bytes, chunk by chunk. */
    std::function<void(std::span<const std::uint8_t> bytes)> data;
    /** The member's bytes are all handed on. */
    std::function<void()> end;
};

/** What a file's first bytes say it is: the archive kinds the audit reads, or none of them. */
enum class ArchiveKind { none, zip, sevenZip, rar };

/** The kind of archive a file is by its first bytes (never by its name); none when it cannot be read. */
ArchiveKind archiveKindOf(const std::filesystem::path& file);

/** "zip", "7z", "RAR"; for none, "7z" or "RAR" by the file's name, else "zip". */
std::string archiveKindName(ArchiveKind kind, const std::filesystem::path& file);

/**
 * A 7z or RAR archive read front to back one regular file at a time, at the caller's pace:
 * after next() names a member, pump() hands its bytes on, or the next call to next() skips
 * them. Folders and links inside are passed over, so positions count regular files only.
 */
class StreamedCursor {
public:
    /**
     * Opens the archive, read as what its bytes are (a zip named .7z is read as a zip); an error
     * names it, the kind it was read as, and the reason ("not a readable 7z archive: ...").
     */
    static Result<std::unique_ptr<StreamedCursor>> open(const std::filesystem::path& archive);
    ~StreamedCursor();
    StreamedCursor(const StreamedCursor&) = delete;
    StreamedCursor& operator=(const StreamedCursor&) = delete;

    /** The next regular file's name and size, or nothing at the end; an encrypted member or a damaged archive is an error. */
    Result<std::optional<std::pair<std::string, std::uint64_t>>> next();
    /** Hands the bytes of the member next() named to the sink, chunk by chunk. */
    Status pump(const std::function<void(std::span<const std::uint8_t>)>& sink);

private:
    StreamedCursor(std::filesystem::path path, ::archive* a, std::string kind)
        : m_path(std::move(path)), m_archive(a), m_kind(std::move(kind)) {}
    std::filesystem::path m_path;
    ::archive* m_archive;
    /** The kind the archive is read as, for messages. */
    std::string m_kind;
};

/**
 * Reads a 7z or RAR archive (whatever libarchive reads of them; a zip under such a name is
 * read as the zip it is) in one streamed pass:
 * nothing is held in memory beyond a buffer, and solid archives are unpacked once. Folders
 * and links inside are skipped. An error names the archive and the reason; an encrypted
 * member is one.
 */
Status readArchive(const std::filesystem::path& archive, const ArchiveSink& sink);

/** True for the names of archives read through readArchive: ".7z" and ".rar", case ignored. */
bool isOtherArchiveName(const std::filesystem::path& file);

}  // namespace sw::audit
