// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Audit.h"
#include "model/LogEntry.h"
#include "model/Selection.h"

#include "core/ToolRequest.h"
#include "dat/Dat.h"

#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/** Every report line ends this way, as the program's text files do. */
inline constexpr std::string_view kLineEnd = "\r\n";

/** " You have N of M known NAME", an empty line, then one game had per line. */
std::string haveText(const dat::Dat& dat, const Audit& audit, std::string_view listname);

/** " You are missing N of M known NAME", an empty line, then one missing game per line. */
std::string missText(const dat::Dat& dat, const Audit& audit, std::string_view listname);

/** The Have list of games counted as `listed` says (by groups, or filtered): the first line ends with its choice. */
std::string haveText(const dat::Dat& dat, const ListedGames& listed, std::string_view listname);

/** The Miss list the same way: the preferred version of each group not had. */
std::string missText(const dat::Dat& dat, const ListedGames& listed, std::string_view listname);

/** Each group had whose preferred version is not owned, "owned name -> preferred name"; empty text when there is none. */
std::string betterText(const dat::Dat& dat, const ListedGames& listed);

/**
 * The Log's line for a step that changed the collection, line end included: "old -> new"
 * (with `reverse` "new <- old") for a file moved or an archive written, "old -> (removed)"
 * for an original archive removed, "old -> old (rewritten)" for one rewritten with what
 * stayed in it and "old -> new (copy)" for a copy.
 */
std::string moveLine(const LogEntry& entry, bool reverse);

/**
 * The Log's lines for the entries, without line ends: the handled ones (all, or only the
 * changes) in order, by new name with `reverse`, then those left in place.
 */
std::vector<std::string> logLines(const std::vector<LogEntry>& entries, ChangeLog changes, bool reverse);

/**
 * The Log of a rename or move: a count line and an empty line, then the files handled as
 * "old -> new" (with `reverse`: "new <- old", ordered by the new name), all of them or only
 * the renamed ones, and after them every file that stayed because of a clash or a failure.
 */
std::string logText(const std::vector<LogEntry>& entries, ChangeLog changes, bool reverse);

/**
 * The Scan log: one line per dump with CRC32, size, path and the game it is, or "unknown";
 * `unknownOnly` keeps the unknown ones. With `deep` the SHA-1 follows and every remark.
 */
std::string scanText(const dat::Dat& dat, const Audit& audit, bool unknownOnly, bool deep);

/** The notes of a run after an empty line, one "Note: " line each; empty text when there are none. */
std::string notesText(const std::vector<std::string>& notes);

/** The duplicate dumps, grouped by game, the one kept first; empty text when there are none. */
std::string dupesText(const dat::Dat& dat, const Audit& audit);

/** The missing games by group (a parent and its clones); empty text when the DAT has no groups. */
std::string groupinfoText(const dat::Dat& dat, const Audit& audit);

/** The path shown for a dump: the file's relative path, and the member after a "/" for a zip. */
std::string dumpPath(const Audit& audit, const Dump& dump);

}  // namespace sw::audit
