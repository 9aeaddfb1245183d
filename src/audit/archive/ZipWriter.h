// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sw::audit {

/**
 * One member of an archive to be written: its name there, what it must hold (size and CRC32,
 * checked as it streams in and again on reading the new archive back) and where its bytes
 * come from, the first that is set of: a member of a zip archive (`sourceZip`, the entry's
 * place in its central directory), a member of a 7z or RAR archive (`sourceArchive`, its
 * place among the archive's files, and the name it must have there), a file, or bytes in
 * memory. Whatever the source, the bytes are streamed and deflated again.
 */
struct ZipWriterMember {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::filesystem::path sourceZip = {};
    std::uint64_t sourceIndex = 0;
    /** Used when no other source is set. */
    std::string bytes = {};
    /** A file whose whole content is the member (a loose dump). */
    std::filesystem::path sourceFile = {};
    /** A 7z or RAR archive holding the member at `sourceIndex`, named `sourceMember` there. */
    std::filesystem::path sourceArchive = {};
    std::string sourceMember = {};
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
 * Whether a write first sweeps away the temporaries that a killed run left for its own target
 * (`target`), or its caller has already swept the whole folder once with sweepFolder()
 * (`folderSwept`), which spares a job that writes thousands of archives into one folder
 * reading that folder again for each.
 */
enum class Sweep { target, folderSwept };

/**
 * What becomes of the deflated data of a member taken from a zip whose TorrentZip mark matches
 * its directory: copied as it is (`trusted`: the mark covers only the directory, and checking
 * the data costs the deflate the copy saves), or inflated and deflated again at level 9 like
 * any other member (`checked`): where the data was what level 9 gives, the bytes written are
 * those of the copy; where it was not, the new zip holds what level 9 gives.
 */
enum class CopiedData { trusted, checked };

/**
 * Writes TorrentZip archives (TorrentZipWriter): the same members give the same bytes,
 * whichever archive or file they come from. Members stream through one at a time, so memory
 * does not grow with their size; members of a 7z or RAR archive that the zip needs in
 * another order than the archive's are spilled to hidden temporary files beside the target
 * (at most the game's size) and removed once written.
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
                                           Durability durability = Durability::now, CopiedData copied = CopiedData::trusted);
    /**
     * The first half of writeNew(): writes and checks the archive under a hidden temporary name
     * beside `target`, and returns that name. Nothing else is touched, so several threads may
     * prepare archives for different targets at once.
     */
    static Result<std::filesystem::path> prepareNew(const std::filesystem::path& target, std::vector<ZipWriterMember> members,
                                                    Durability durability, Sweep sweep, CopiedData copied = CopiedData::trusted);
    /** The second half: moves a prepared archive to `target`; an existing file there is a clash, and the temporary goes. */
    static Result<RebuildOutcome> placeNew(const std::filesystem::path& temp, const std::filesystem::path& target,
                                           Durability durability);
    /** Removes the temporaries and spilled members that killed runs left anywhere in `folder`; a live run's stay. */
    static void sweepFolder(const std::filesystem::path& folder);
    /**
     * Replaces `archive` with a checked archive of `members` (taken from it or elsewhere), for an
     * archive that gave some of its members away: the caller has those safe in their new archives.
     */
    static Status rewrite(const std::filesystem::path& archive, std::vector<ZipWriterMember> members,
                          CopiedData copied = CopiedData::trusted);
    /** Reads an archive in full and checks it holds exactly these members, in TorrentZip order. */
    static Status verify(const std::filesystem::path& archive, std::vector<ZipWriterMember> members);
    /** True for the hidden name of an archive being written ("." NAME ".swtmp-" ...) or of a member spilled for it. */
    static bool isTemporaryName(const std::filesystem::path& file);
    /**
     * Makes everything written on the file system that holds `folder` durable: the data of the
     * archives written `batched` and the names they were moved to. An error names the folder.
     */
    static Status syncFileSystem(const std::filesystem::path& folder);
    /**
     * The target whose name the temporaries of `target` carry: the target itself, or for a
     * long name its first 160 bytes, so that a temporary's name is never longer than the
     * file system allows when the target's own name is not.
     */
    static std::filesystem::path temporaryStem(const std::filesystem::path& target);
};

}  // namespace sw::audit
