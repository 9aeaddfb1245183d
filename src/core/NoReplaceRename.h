// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <filesystem>
#include <string>

namespace sw {

enum class MoveOutcome {
    moved,
    /** The new name is taken: both files stay as they are. */
    clash,
    failed,
    /**
     * A rename cannot do it safely: the new name is on another file system, or on one that has
     * no rename without replace nor hard links (FAT or exFAT through FUSE) and the caller asked
     * to be told (copyWhereRefused false). Nothing was done: the caller copies, syncs, reads
     * back, compares, then removes.
     */
    otherFileSystem,
    /** The file system cannot do it (a hard link on FAT, a clone where blocks cannot be shared): nothing was done. */
    unsupported,
};

struct MoveResult {
    MoveOutcome outcome = MoveOutcome::failed;
    /** Why it failed, for a failed move. */
    std::string reason;
};

/**
 * Moves a file to a new path, creating the folders it needs, and never replaces a file that
 * is already there: that is a clash and both files stay as they are. The test and the move
 * are one step (a rename without replace, else a hard link and an unlink), so no other process
 * can slip a file in between. No call that may replace a file or drop the source is ever used:
 * on a file system that refuses both (FAT or exFAT through FUSE) the file is copied to a new
 * file of the new name (created only where no file has it), synced, read back and compared,
 * and only then is the source removed; with `copyWhereRefused` false that is left to the
 * caller (MoveOutcome::otherFileSystem). A new spelling of the same name on a file system that
 * ignores case (isOtherSpelling) renames the file itself, through a visible temporary name in
 * its folder, which a later run finds as any misnamed file should the move be cut short.
 * A path on another file system is told as such.
 */
MoveResult moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, bool copyWhereRefused = true);

/**
 * Copies a file to a new path the same way: written under a hidden temporary name beside the
 * target (temporaryFor, kind ".swtmp-"), synced, then moved in without replacing; a file
 * already there is a clash and stays as it is, and a failed copy leaves nothing behind. On a
 * file system known to have no rename without replace it is written under its own name,
 * created only where no file has it. Without `synced` the copy is not synced on its own: its
 * caller makes it durable with others, by one sync of the file system, before anything relies
 * on it.
 */
MoveResult copyNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, bool synced = true);

/**
 * moveNoReplace without creating folders, as a Status whose error names both files: "a file
 * of that name is already there" for a taken name.
 */
Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

/**
 * True when the path `name` is another spelling of the file `file` itself, on a file system
 * that ignores letter case: the same folder, names that differ only in case, and looked up,
 * `name` finds `file` (the same inode; or, where FUSE gives each looked-up name an inode
 * number of its own, the same stat and no entry of the folder spelled as `name`).
 */
bool isOtherSpelling(const std::filesystem::path& file, const std::filesystem::path& name);

/** Reads both files in full; an error naming the file when they differ or one cannot be read. */
Status compareFiles(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace sw
