// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collection/Collection.h"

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
 * (moveNoReplace, copyNoReplace); new archives are written batched, made durable by sync.
 */
class DiskCollection final : public Collection {
public:
    /**
     * `copied`: what the new archives make of data a TorrentZip mark vouches for (`checked` with
     * *deep*); checked, a zip is a TorrentZip file for zipFacts() only when its data is what
     * level 9 gives, too.
     */
    explicit DiskCollection(CopiedData copied = CopiedData::trusted) : m_copied(copied) {}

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
    void sweepTemporaries(const Location& where) override;
    Result<std::filesystem::path> prepareArchive(const Location& target, std::vector<ZipWriterMember> members) override;
    Result<RebuildOutcome> placeArchive(const std::filesystem::path& temp, const Location& target) override;
    void discardArchive(const std::filesystem::path& temp) override;
    Status rewriteArchive(const Location& archive, std::vector<ZipWriterMember> members) override;
    Result<Location> recordMove(const Location& from, const Location& to) override;
    std::optional<std::pair<Location, Location>> readMoveRecord(const Location& record) const override;

private:
    CopiedData m_copied;
};

}  // namespace sw::audit
