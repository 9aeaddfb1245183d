#pragma once

#include "ArgumentParser.h"
#include "SystemNames.h"
#include "ToolPaths.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace sw::audit {

/** Everything a run takes from its surroundings, so a test can give its own. */
struct RunContext {
    std::filesystem::path workdir;
    ToolLocation tool;
    DataEnvironment env;
    std::ostream& out;
    std::ostream& err;
    /** Show the progress line on standard error. */
    bool progress = false;
    /** The digest cache's database; empty: no cache. */
    std::filesystem::path cacheFile = {};
    /** Whether the working directory is read-only; isReadOnlyMedium unless a test says otherwise. */
    std::function<bool(const std::filesystem::path&)> readOnly = isReadOnlyMedium;
};

/** The names of a system's reports and folders in its working directory. */
struct ReportNames {
    std::string have, miss, log, scan, dupes, groupinfo, renamed, checked;
    explicit ReportNames(std::string_view shortname);
};

/**
 * One run of the tool in the working directory: finds and reads the DAT, lists and matches
 * the collection, renames or moves what the verb asks for, and writes the reports (into the
 * home directory when the working directory is read-only). Gives the exit status: 0 when the
 * run was done (clashes included; they are in the Log), 1 when it could not be done, in which
 * case nothing was moved and no report written.
 */
int runAudit(const AuditOptions& options, const AuditSystem& system, const RunContext& context);

}  // namespace sw::audit
