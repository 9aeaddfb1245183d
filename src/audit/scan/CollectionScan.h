// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sw::audit {

/** A file of the collection, by its path relative to the working directory. */
struct CollectionFile {
    std::filesystem::path rel;
    std::uint64_t size = 0;
    /** A symbolic link to a file of the folder that the scan does not list itself: read as that file, never moved. */
    bool link = false;
};

/** Which files make up the collection. */
struct ScanRules {
    /** Look into every subfolder, not only the top of the working directory. */
    bool recursive = false;
    /**
     * Folders of the tool's own ("NESRen", "NESChk"), names compared ignoring case: always
     * looked into with everything below them, so what an earlier run filed away still counts.
     */
    std::vector<std::string> ownFolders;
    /** Names at the top that are not part of the collection (the reports, the DAT), case ignored. */
    std::vector<std::string> skipNames;
};

struct CollectionListing {
    /** Sorted by path. */
    std::vector<CollectionFile> files;
    /** One line per folder or file that could not be looked at, naming it and the reason. */
    std::vector<std::string> problems;
};

/**
 * The regular files of the collection in `root`. Hidden names (".x") are left out, as are
 * symbolic links to folders (they could lead in circles or out of the collection); a
 * symbolic link to a file outside `root` is left out and named in `problems`, as is one to a
 * file the scan lists itself (the file counts once). A link to a file of the folder the scan
 * does not list is listed, marked as a link.
 */
CollectionListing listCollection(const std::filesystem::path& root, const ScanRules& rules);

}  // namespace sw::audit
