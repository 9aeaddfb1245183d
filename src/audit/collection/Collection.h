// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/ZipArchive.h"
#include "archive/ZipWriter.h"
#include "model/Location.h"

#include "core/NoReplaceRename.h"
#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sw::audit {

/** What a zip's end tells without inflating anything. */
struct ZipFacts {
    /** The members in directory order. */
    std::vector<ZipMember> members;
    /** A rewrite would lose something beyond the members: a prefix, or a comment of its own. */
    bool keptWhole = false;
    bool torrentZipped = false;
};

/**
 * The folders a run works on, as the planner sees them and the executor changes them: every
 * question the plan asks of the disk and every change the executor makes goes through here.
 * DiskCollection is the real one; the tests give one in memory.
 */
class Collection {
public:
    virtual ~Collection() = default;

    // What the planner asks.

    /** True when anything (a file, a folder, a link) has that name. */
    virtual bool taken(const Location& where) const = 0;
    /**
     * Why nothing may be moved to `where`: a folder on the way ("NESRen", a category folder)
     * that is a symbolic link would carry it out of the folders later runs look at. Nothing
     * when every folder on the way is a real one or does not exist yet.
     */
    virtual std::optional<std::string> linkOnTheWay(const Location& where) const = 0;
    /** The directory of a zip, or nothing when it cannot be read as one. */
    virtual std::optional<ZipFacts> zipFacts(const Location& zip) const = 0;
    /**
     * True when the file `file` holds the bytes of the zip's member at `index` (of that size
     * and CRC32): a member an earlier run wrote out before it was stopped.
     */
    virtual bool holdsMember(const Location& file, const Location& zip, std::uint64_t index, std::uint64_t size,
                             std::uint32_t crc) const = 0;
    /** True when a file at `a` can be renamed to `b`: both lie on one file system. */
    virtual bool sameFileSystem(const Location& a, const Location& b) const = 0;
    /**
     * True when `name` is another spelling of the file at `file` itself (a new letter case on a
     * file system that ignores case), so that a move there is no clash.
     */
    virtual bool namesSameFile(const Location& file, const Location& name) const {
        (void)file;
        (void)name;
        return false;
    }

    // What the executor does.

    /** Renames a file without ever replacing another (core moveNoReplace). */
    virtual MoveResult move(const Location& from, const Location& to) = 0;
    /**
     * Copies a file without ever replacing another (core copyNoReplace): synced before it takes
     * its name (`now`), or made durable with others by the next sync (`batched`).
     */
    virtual MoveResult copy(const Location& from, const Location& to, Durability durability) = 0;
    /**
     * Writes the member of the zip at `index` as the file `to`, without replacing anything:
     * under a temporary name beside it, its size and CRC32 checked against what is given,
     * synced, then moved in (a taken name is a clash).
     */
    virtual MoveResult extract(const Location& zip, std::uint64_t index, std::uint64_t size, std::uint32_t crc,
                               const Location& to) = 0;
    /** A second name for the file, without replacing anything; unsupported where the file system has no hard links. */
    virtual MoveResult hardLink(const Location& from, const Location& to) = 0;
    /**
     * A copy that shares the file's blocks (a reflink), under a temporary name first, then moved
     * in without replacing; unsupported where the file system cannot share blocks.
     */
    virtual MoveResult clone(const Location& from, const Location& to) = 0;
    /** Reads both files back in full; an error when they differ or one cannot be read. */
    virtual Status compare(const Location& a, const Location& b) const = 0;
    virtual Status remove(const Location& file) = 0;
    /** Makes everything written on the file system holding `where` durable; the error names it. */
    virtual Status sync(const Location& where) = 0;
    /** Removes what killed runs left of their archives being written in the folder of `where`. */
    virtual void sweepTemporaries(const Location& where) = 0;
    /**
     * Writes a zip of `members` under a hidden temporary name beside `target`, reads it back
     * in full and gives that name; durable only with the next sync. May be called from
     * several threads at once, for different targets.
     */
    virtual Result<std::filesystem::path> prepareArchive(const Location& target, std::vector<ZipWriterMember> members) = 0;
    /** Moves a prepared archive to `target` without replacing anything; a taken name is a clash and the temporary goes. */
    virtual Result<RebuildOutcome> placeArchive(const std::filesystem::path& temp, const Location& target) = 0;
    /** Removes a prepared archive that is not to be placed. */
    virtual void discardArchive(const std::filesystem::path& temp) = 0;
    /** Replaces the zip `archive` with a checked, durable zip of `members`. */
    virtual Status rewriteArchive(const Location& archive, std::vector<ZipWriterMember> members) = 0;
    /** Leaves the durable record that a move from `from` to `to` across file systems is under way; gives where it lies. */
    virtual Result<Location> recordMove(const Location& from, const Location& to) = 0;
    /** What a record names: the source and the target; nothing when it cannot be read. */
    virtual std::optional<std::pair<Location, Location>> readMoveRecord(const Location& record) const = 0;
};

}  // namespace sw::audit
