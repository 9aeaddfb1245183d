// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** The seven things an audit tool is asked to do, in the order of the main window's options. */
enum class ToolVerb { rename, renamebad, list, move, movebad, scan, scannew };

/** Which renames the Log lists: none, every file handled, or only those whose name changed. */
enum class ChangeLog { none, all, changedOnly };

/**
 * What the main window asks an audit tool to do, and what the tool reads back: the verb and
 * its options. Its parameter-string form is the tool's command line; `parseToolRequest` reads
 * that form, so the window and the tool share one grammar.
 */
struct ToolRequest {
    ToolVerb verb = ToolVerb::list;
    /** "d" after list, scan or scannew: subfolders too. */
    bool recursive = false;
    /** The character put in place of blanks in new names (UTF-8), or empty. */
    std::string separator;
    ChangeLog changes = ChangeLog::none;
    /** "-" after changes or changesnew: the Log puts the new name first. */
    bool reverse = false;
    bool dirs = false;
    bool deep = false;

    /**
     * The parameter string: the verb, "d", " SEP" and the character, " changes" or
     * " changesnew", "-", " dirs", " deep", each when asked for, in that order.
     */
    std::string params() const;

    bool operator==(const ToolRequest&) const = default;
};

/** The verb's word ("rename", "scannew"...). */
std::string_view verbWord(ToolVerb verb);

/**
 * Reads the words of a parameter string (already split at blanks). "SEP" with no character is
 * what is left of a blank separator after the split and means a blank. An error names the
 * word that is wrong.
 */
Result<ToolRequest> parseToolRequest(const std::vector<std::string>& words);

bool movesFiles(ToolVerb verb);
bool renamesFiles(ToolVerb verb);
/** renamebad and movebad: the verbs that handle hacked dumps. */
bool handlesHacks(ToolVerb verb);
bool scansFiles(ToolVerb verb);

/** The names of a system's reports and folders in the directory a tool writes them to. */
struct ReportNames {
    std::string have, miss, log, scan, dupes, groupinfo, renamed, checked;
    explicit ReportNames(std::string_view shortname);
};

/**
 * True when a tool's reports for the directory go to the home directory instead: the directory
 * is on an optical file system (ISO 9660, UDF) or on a read-only mount. A folder that is merely
 * not writable by the user is not such a medium.
 */
bool isReadOnlyMedium(const std::filesystem::path& dir);

}  // namespace sw
