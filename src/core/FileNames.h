// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

/** The longest file name most Linux file systems take, in bytes. */
inline constexpr std::size_t kMaxNameBytes = 255;

/** True when the text holds a byte below 32 or DEL. */
bool hasControlCharacter(std::string_view text);

/**
 * True when a name from another collector's list may stand for one file: not empty, not "."
 * or "..", and without "/", "\" or a control character (NUL, CR, LF...). Anything else could
 * reach outside a directory or, written into a list, start a line or a field of its own.
 * Dots inside a name ("Wait... What") are fine.
 */
bool isPlainFileName(std::string_view name);

/**
 * The one mapping from a game's name (as a DAT or a Miss list gives it) to the name of its
 * file, shared by the audit tool that names the files and by everything that looks for them:
 * "/", "\" and control characters become "_", and so does a leading "." (a name starting
 * with "." is hidden, and a collection scan would pass it by). Nothing when the name is empty
 * or longer than a file name may be.
 */
std::optional<std::string> fileNameOf(std::string_view name);

/**
 * A category folder ("Adventure/Maze/") mapped the same way, to be joined under the
 * collection's folder: split at "/", empty and "." parts dropped, each other part mapped by
 * fileNameOf and followed by "/". Nothing when a part is ".." or cannot be a file name, so a
 * category can never lead outside the collection. An empty folder gives the empty string.
 */
std::optional<std::string> folderNameOf(std::string_view directory);

/** `dir` as a window shows it: with the home folder written "~" when it lies inside it. */
std::string homeShortened(const std::filesystem::path& dir, const std::filesystem::path& home);

}  // namespace sw
