// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ArgumentParser.h"
#include "AuditSystem.h"
#include "StopRequest.h"
#include "digest/HashCache.h"
#include "model/Listing.h"
#include "scan/ProgressChannel.h"

#include "dat/DataFolders.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace sw::audit {

/**
 * The tool's own files among a collection's: the reports and CSV reports of the system at the
 * top ("NESHave.txt"), what its SHORTPatched folder holds, and DATs and fixdats anywhere (a
 * .dat or .xml whose header reads as a DAT's).
 */
bool isOwnFile(const CollectionFile& file, std::string_view shortname);

/** True when the user may create files in the directory. */
bool isWritableFolder(const std::filesystem::path& dir);

/** Everything a run takes from its surroundings, so a test can give its own. */
struct RunContext {
    std::filesystem::path workdir;
    dat::ToolLocation tool;
    dat::DataEnvironment env;
    std::ostream& out;
    std::ostream& err;
    /** Show the progress line on standard error. */
    bool progress = false;
    /** The digest cache's database; empty: no cache. */
    std::filesystem::path cacheFile = {};
    /** How long before the run a file must have last changed for the cache to keep its digests. */
    std::chrono::nanoseconds cacheRecentWindow = kRecentWindow;
    /** Whether the working directory is on a read-only medium; isReadOnlyMedium unless a test says otherwise. */
    std::function<bool(const std::filesystem::path&)> readOnly = isReadOnlyMedium;
    /** Whether the user may write in the working directory; isWritableFolder unless a test says otherwise. */
    std::function<bool(const std::filesystem::path&)> writable = isWritableFolder;
    /** Set when the run is to stop (SIGTERM); never set when null. */
    const std::atomic<bool>* stop = nullptr;
    /** Where the machine-readable progress goes; none when null. */
    ProgressChannel* progressChannel = nullptr;
};

/** The exit status of a run that moved files but could not write every report. */
inline constexpr int kMovedButReportsFailed = 3;
/**
 * The exit status of a run that was done, but in which some steps failed and were left as
 * they were (a rebuild on a full disk, a write refused through a link): nothing lost, the Log
 * says which.
 */
inline constexpr int kSomeStepsFailed = 4;

/**
 * One run of the tool in the working directory: finds and reads the DAT, lists and matches
 * the collection, renames or moves what the verb asks for, and writes the reports (into the
 * home directory when the working directory is on a read-only medium; a folder that is merely
 * not writable is an error naming it). Each move is appended to the Log
 * the moment it is made. Gives the exit status: 0 when the run was done (clashes included;
 * they are in the Log), 1 when it could not be done and nothing was moved,
 * kMovedButReportsFailed when files were moved but a report could not be written (the Log
 * then holds every move, or standard error does when even the Log could not be written),
 * kSomeStepsFailed when the reports were written but some steps failed, and
 * kStoppedOnRequest when `stop` was set: while reading and planning the run then changes
 * nothing and writes no report; while applying it finishes the step under way, writes the
 * reports and a Log of the steps done.
 */
int runAudit(const AuditOptions& options, const AuditSystem& system, const RunContext& context);

}  // namespace sw::audit
