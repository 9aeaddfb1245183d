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
    /** The new name is on another file system, which a rename cannot reach: nothing was done. */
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
 * are one step where the file system allows it (rename without replace, else a hard link),
 * so no other process can slip a file in between; on a file system with neither (FAT) the
 * name is tested, then the file renamed. A new spelling of the same name on a file system
 * that ignores case renames the file itself. A path on another file system is told as such.
 */
MoveResult moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

/**
 * Copies a file to a new path the same way: written under a hidden temporary name beside the
 * target (temporaryFor, kind ".swtmp-"), synced, then moved in without replacing; a file
 * already there is a clash and stays as it is, and a failed copy leaves nothing behind.
 * Without `synced` the copy is not synced on its own: its caller makes it durable with others,
 * by one sync of the file system, before anything relies on it.
 */
MoveResult copyNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, bool synced = true);

/**
 * moveNoReplace without creating folders, as a Status whose error names both files: "a file
 * of that name is already there" for a taken name.
 */
Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace sw
