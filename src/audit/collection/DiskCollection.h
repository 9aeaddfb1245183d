// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collection/Collection.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace sw::audit {

/**
 * The kind of the file system holding `folder` (or the nearest folder on the way that exists)
 * when it refuses the names Windows refuses ("FAT", "exFAT (FUSE)"): FAT, exFAT or NTFS
 * mounted by the kernel, a FUSE mount of one (by its type and subtype in
 * /proc/self/mountinfo), or any other kind but Linux's own (ext4, XFS, btrfs, tmpfs, ...)
 * where a file named with such characters cannot be made (tried once, and removed again).
 * Nothing for the others.
 */
std::optional<std::string> windowsNamesOnly(const std::filesystem::path& folder);
bool takesWindowsNamesOnly(const std::filesystem::path& folder);

/**
 * The folders on the disk. Nothing is moved or written without the no-replace rules of core
 * (moveNoReplace, copyNoReplace); new archives and files brought in are written batched: their
 * writeback is started as each is written (sync_file_range), and sync() makes each of them
 * (fdatasync) and the folders they went into (fsync) durable, so that a batch never waits for
 * what other programs write to the same file system. Plans of several folders may be carried
 * out on one collection at once: what a sync is to make durable is kept under a lock, held
 * through the sync, so that a sync never returns while another is still making its files durable.
 */
class DiskCollection final : public Collection {
public:
    /**
     * `copied`: what the new archives make of data a TorrentZip mark vouches for (`checked` with
     * *deep*); checked, a zip is a TorrentZip file for zipFacts() only when its data is what
     * level 9 gives, too. `stop`: once set, an archive being written is abandoned (its temporary
     * removed, nothing replaced).
     */
    explicit DiskCollection(CopiedData copied = CopiedData::trusted, const std::atomic<bool>* stop = nullptr)
        : m_copied(copied), m_stop(stop) {}

    bool taken(const Location& where) const override;
    std::optional<std::string> linkOnTheWay(const Location& where) const override;
    std::optional<ZipFacts> zipFacts(const Location& zip) const override;
    bool holdsMember(const Location& file, const Location& zip, std::uint64_t index, std::uint64_t size,
                     std::uint32_t crc) const override;
    bool sameFileSystem(const Location& a, const Location& b) const override;
    bool namesSameFile(const Location& file, const Location& name) const override;

    MoveResult move(const Location& from, const Location& to) override;
    MoveResult copy(const Location& from, const Location& to, Durability durability) override;
    MoveResult hardLink(const Location& from, const Location& to) override;
    MoveResult clone(const Location& from, const Location& to) override;
    MoveResult extract(const Location& zip, std::uint64_t index, std::uint64_t size, std::uint32_t crc, const Location& to) override;
    Status compare(const Location& a, const Location& b) const override;
    Status remove(const Location& file) override;
    Status sync(const Location& where) override;
    Status syncFile(const Location& file) override;
    Status holdsDump(const Location& file, std::uint64_t size, std::uint32_t crc) const override;
    void sweepTemporaries(const Location& where) override;
    Result<std::filesystem::path> prepareArchive(const Location& target, std::vector<ZipWriterMember> members) override;
    Result<RebuildOutcome> placeArchive(const std::filesystem::path& temp, const Location& target) override;
    void discardArchive(const std::filesystem::path& temp) override;
    Status rewriteArchive(const Location& archive, std::vector<ZipWriterMember> members) override;
    Result<Location> recordMove(const Location& from, const Location& to) override;
    std::optional<std::pair<Location, Location>> readMoveRecord(const Location& record) const override;

private:
    CopiedData m_copied;

    /** A file written to be made durable with the next sync, and the folders its name went into, up to its root. */
    void pending(const Location& file);

    const std::atomic<bool>* m_stop;
    std::mutex m_pendingLock;
    std::vector<std::filesystem::path> m_pendingFiles;
    std::set<std::filesystem::path> m_pendingFolders;
    std::set<std::filesystem::path> m_pendingRoots;
};

}  // namespace sw::audit
