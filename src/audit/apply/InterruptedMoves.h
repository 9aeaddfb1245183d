// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collection/Collection.h"
#include "model/Location.h"
#include "model/LogEntry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sw::audit {

/** What finishing the moves a killed run left did. */
struct FinishedMoves {
    /** The moves finished: "from -> to", as the Log tells any move. */
    std::vector<LogEntry> log;
    /** One line for each record that found the two ends differ or could not be read. */
    std::vector<std::string> notes;
};

/**
 * Finishes the moves to another file system that a killed run left between the copy and the
 * removal of the source, from their records: the source is removed only when the target holds
 * the same bytes, read back now; when they differ both stay and a note says so. A record
 * whose copy never took its name, or whose source is gone already, only goes itself. Files
 * below `home` (the folder the run is about) are named by their path below it, others whole.
 */
FinishedMoves finishInterruptedMoves(Collection& collection, const std::vector<Location>& records,
                                     const std::filesystem::path& home);

}  // namespace sw::audit
