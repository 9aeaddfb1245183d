// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Categories.h"
#include "FileNames.h"
#include "Progress.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

inline constexpr std::string_view kCouldntFind = "Couldn't find ";
inline constexpr std::string_view kAlreadyExist = "Already exist in destination directory : ";
inline constexpr std::string_view kUnsafeName = "Not copied, the name is not a plain file name : ";
inline constexpr std::string_view kCopyFailed = "Couldn't copy to ";
inline constexpr std::string_view kNoError = "No error";
inline constexpr std::string_view kStoppedOnRequest = "Stopped on request: ";

/** Where the files come from and go to, and how the collection is arranged. */
struct CopyOptions {
    /** The base ROM directory. */
    std::filesystem::path from;
    /** The destination directory. */
    std::filesystem::path to;
    /** The SEP character (one UTF-8 character) the collection's file names use in place of blanks; empty for none. */
    std::string sep;
    /** The category layout's table; nullptr for a flat collection. */
    const CategoryTable* categories = nullptr;
};

/** The log of a copy, and how many copies failed for another reason than an existing destination. */
struct CopyReport {
    std::vector<std::string> log;
    std::size_t failed = 0;
    /** Files found to copy, and of them those copied before the end or a stop. */
    std::size_t found = 0;
    std::size_t copied = 0;
    /** Stopped on request before every file was copied. */
    bool stopped = false;
};

/**
 * Copies the file of each name into `to`: the file "name.*" in `from`, or in the name's
 * category directory under it, the first in byte order (a name spelled in another letter case
 * is found when no file has the exact case). The name searched for is its file name
 * (fileNameOf after the SEP replacement), and the category directory is mapped by
 * folderNameOf, as the audit tool names and files them. A copy never replaces an existing
 * file, and a copy that fails leaves nothing behind.
 *
 * Gives the log: first a line per name that copies nothing ("Couldn't find " and the search
 * path, or the refusal of a name that is not a plain file name or whose category directory
 * leads outside `from`), then a line for each copy that failed, in copy order: "Already exist
 * in destination directory : " and the destination when something lies there, else
 * "Couldn't copy to " the destination, " : " and the system's reason; "No error" alone when
 * everything was copied. `progress` counts the copies.
 *
 * `stop`, when given and set, ends the copy between two files: each file is whole under its
 * name or not there at all, and the log's last line tells how many were copied ("Stopped on
 * request: ...") in place of "No error".
 */
CopyReport copyneeded(const std::vector<std::string>& names, const CopyOptions& options, const Progress& progress = {},
                      const std::atomic<bool>* stop = nullptr);

}  // namespace sw
