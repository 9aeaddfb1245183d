// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ArgumentParser.h"
#include "AuditRun.h"
#include "scan/ProgressChannel.h"

#include "dat/DataFolders.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace sw::audit {

/** Everything an add takes from its surroundings, so a test can give its own. */
struct AddContext {
    dat::DataEnvironment env;
    std::ostream& out;
    std::ostream& err;
    /** The name messages start with ("shelfwarden-audit: "). */
    std::string program;
    /** This program's own binary: a system's tool is one of ours when its path leads there. */
    std::filesystem::path self;
    /** The digest cache's database; empty: no cache. */
    std::filesystem::path cacheFile = {};
    std::chrono::nanoseconds cacheRecentWindow = kRecentWindow;
    std::function<bool(const std::filesystem::path&)> readOnly = isReadOnlyMedium;
    std::function<bool(const std::filesystem::path&)> writable = isWritableFolder;
    /** Set when the run is to stop (SIGTERM); never set when null. */
    const std::atomic<bool>* stop = nullptr;
    ProgressChannel* progressChannel = nullptr;
};

/**
 * add --shelf DIR FOLDER...: brings every dump of the FOLDERs that a DAT of the shelf's systems
 * knows into that system's ROM folder, under the names "rename" gives (hacked dumps as
 * "renamebad" names them), unless the collection has the game already; the FOLDERs are only
 * read. The systems are the records of DIR/settings.ini whose located tool is this program and
 * whose ROM folder exists, is writable and lies apart from the FOLDERs; the others are skipped
 * with a line each. Each system that receives files gets its Have and Miss lists written anew
 * and its Log lists what came in ("SOURCE -> SHORTRen/NAME"); the files no DAT knows are listed
 * in ShelfUnknown.txt in the first FOLDER (in DIR when that one is read-only). With --dry-run it
 * prints the steps, system by system, and changes nothing. Gives the exit status: 0 done, 1
 * when nothing could be done (the settings cannot be read, no system can take dumps),
 * kSomeStepsFailed, kStoppedOnRequest.
 */
int runAdd(const AuditOptions& options, const AddContext& context);

}  // namespace sw::audit
