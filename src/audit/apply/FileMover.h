#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sw::audit {

enum class MoveOutcome { moved, clash, failed };

struct MoveResult {
    MoveOutcome outcome = MoveOutcome::failed;
    /** Why it failed, for a failed move. */
    std::string reason;
};

/**
 * Moves a file to a new path, creating the folders it needs, and never replaces a file that
 * is already there: that is a clash and both files stay as they are. The test and the move
 * are one step where the file system allows it (rename without replace, else a hard link),
 * so no other process can slip a file in between.
 */
MoveResult moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

/**
 * Copies a file to a new path the same way: written under a hidden temporary name beside the
 * target (".NAME.swtmp-..."), synced, then moved in without replacing; a file already there is
 * a clash and stays as it is, and a failed copy leaves nothing behind.
 */
MoveResult copyNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

/**
 * Why a file may not be moved to `rel` below `root`: a folder on the way ("NESRen", a
 * category folder) that is a symbolic link would carry it out of the collection, where later
 * runs never look. Nothing when every folder on the way is a real one or does not exist yet.
 */
std::optional<std::string> linkOnTheWay(const std::filesystem::path& root, const std::filesystem::path& rel);

}  // namespace sw::audit
