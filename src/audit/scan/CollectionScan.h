// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Listing.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sw::audit {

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
    /**
     * A folder of new downloads rather than a collection: a symbolic link to a file anywhere is
     * listed (read as the file it names, never moved), and each link to a folder, not followed,
     * is named in `problems`.
     */
    bool incoming = false;
    /** A file of the tool's own wherever it lies (a CSV report, a DAT made of a folder): never part of the collection. */
    std::function<bool(const std::filesystem::path&)> ownFile;
};

/**
 * The regular files of the collection in `root`. Hidden names (".x") are left out, as are
 * symbolic links to folders (they could lead in circles or out of the collection); a
 * symbolic link to a file outside `root` is left out and named in `problems`, as is one to a
 * file the scan lists itself (the file counts once). A link to a file of the folder the scan
 * does not list is listed, marked as a link. The records of unfinished moves to another file
 * system (isMoveRecordName) are listed apart.
 */
CollectionListing listCollection(const std::filesystem::path& root, const ScanRules& rules);

}  // namespace sw::audit
