#pragma once

#include "Categories.h"
#include "Curator.h"
#include "Progress.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

inline constexpr std::string_view kCouldntFind = "Couldn't find ";
inline constexpr std::string_view kAlreadyExist = "Already exist in destination directory : ";
inline constexpr std::string_view kUnsafeName = "Not copied, the name is not a plain file name : ";
inline constexpr std::string_view kNoError = "No error";

/** Where the files come from and go to, and how the collection is arranged. */
struct CopyOptions {
    /** The base ROM directory. */
    std::filesystem::path from;
    /** The destination directory. */
    std::filesystem::path to;
    /** The SEP character the collection's file names use in place of blanks; 0 for none. */
    char sep = 0;
    /** The category layout's table; nullptr for a flat collection. */
    const CategoryTable* categories = nullptr;
};

/**
 * True when a name from another collector's list may be searched for: not empty, not "." or
 * "..", and without "/", "\" or NUL. Anything else could reach outside the base directory.
 */
bool isPlainFileName(std::string_view name);

/**
 * Copies the file of each name into `to`: the file "name.*" in `from`, or in the name's
 * category directory under it, the first in byte order (a name spelled in another letter case
 * is found when no file has the exact case). A copy never replaces an existing file, and a
 * copy that fails leaves nothing behind.
 *
 * Gives the log: first a line per name that copies nothing ("Couldn't find " and the search
 * path, or the refusal of a name that is not a plain file name or whose category directory
 * leads outside `from`), then "Already exist in destination directory : " and the destination
 * for each copy that failed; "No error" alone when everything was copied. `progress` counts
 * the copies.
 */
std::vector<std::string> copyneeded(const std::vector<std::string>& names, const CopyOptions& options,
                                    const Progress& progress = {});

/**
 * copyneeded with the copy options of the state: `copyfrom`, `copyto`, `copysep`, and
 * `categories` as they stand when `copydirs` is set (the caller loads them first).
 */
std::vector<std::string> copyneeded(const curator& state, const std::vector<std::string>& names,
                                    const Progress& progress = {});

}  // namespace sw
