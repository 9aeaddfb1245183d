#pragma once

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sw::audit {

/**
 * One member of an archive to be written: its name there, what it must hold (size and CRC32,
 * checked on reading the new archive back) and where its bytes come from: a member of a zip
 * archive, copied without being inflated and deflated again, or bytes in memory, deflated.
 */
struct ZipWriterMember {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::filesystem::path sourceZip;
    std::uint64_t sourceIndex = 0;
    /** Used when `sourceZip` is empty. */
    std::string bytes;
};

enum class RebuildOutcome { written, clash };

/**
 * When a new archive is made durable: before it is moved to its name (`now`), or together
 * with others by one syncFileSystem() that its caller makes before any original it replaces
 * is removed (`batched`). A kill leaves the same files either way; a power cut before the
 * batch's sync may leave a batched archive unreadable, but never without its original.
 */
enum class Durability { now, batched };

/**
 * Writes zip archives the same way every time: members sorted by name, each with one fixed
 * time and the same attributes, no comment, so the same members give the same bytes.
 *
 * Nothing already on disk is touched until the new archive is whole: it is written beside its
 * target under a hidden temporary name, read back in full (the directory, and every member's
 * CRC32 and size against what was asked for), synced, and only then moved to its name. A kill
 * at any moment leaves at most a hidden temporary file more.
 */
class ZipWriter {
public:
    /** Writes a new archive at `target`; an existing file there is a clash and stays as it is. */
    static Result<RebuildOutcome> writeNew(const std::filesystem::path& target, std::vector<ZipWriterMember> members,
                                           Durability durability = Durability::now);
    /**
     * Replaces `archive` with a checked archive of `members` (taken from it or elsewhere), for an
     * archive that gave some of its members away: the caller has those safe in their new archives.
     */
    static Status rewrite(const std::filesystem::path& archive, std::vector<ZipWriterMember> members);
    /** Reads an archive in full and checks it holds exactly these members, in name order. */
    static Status verify(const std::filesystem::path& archive, std::vector<ZipWriterMember> members);
    /** True for the hidden name of an archive being written ("." NAME ".swtmp-" ...). */
    static bool isTemporaryName(const std::filesystem::path& file);
    /**
     * Makes everything written on the file system that holds `folder` durable: the data of the
     * archives written `batched` and the names they were moved to. An error names the folder.
     */
    static Status syncFileSystem(const std::filesystem::path& folder);

private:
    static Result<std::filesystem::path> writeChecked(const std::filesystem::path& target, std::vector<ZipWriterMember>& members,
                                                      Durability durability);
};

}  // namespace sw::audit
