// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Location.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sw::audit {

/** A file found under a root (the collection, or another folder read with it), by its path below that root. */
struct CollectionFile {
    std::filesystem::path root;
    std::filesystem::path rel;
    std::uint64_t size = 0;
    /** A symbolic link to a file of the folder that the scan does not list itself: read as that file, never moved. */
    bool link = false;

    Location location() const { return Location{root, rel}; }
    std::filesystem::path path() const { return root / rel; }
};

struct CollectionListing {
    /** Sorted by path. */
    std::vector<CollectionFile> files;
    /** One line per folder or file that could not be looked at, naming it and the reason. */
    std::vector<std::string> problems;
    /** The records of moves between file systems that a killed run left unfinished, found beside their targets. */
    std::vector<Location> unfinishedMoves;
    /** The folders (the root too) that hold temporaries of runs (isRunTemporaryName), for the sweep; each once. */
    std::vector<Location> temporaryFolders;
};

}  // namespace sw::audit
