// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ArgumentParser.h"
#include "AuditRun.h"
#include "AuditSystem.h"
#include "digest/DumpDigest.h"

#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/** The name of the tool's own dir2dat DATs ends with this. */
inline constexpr std::string_view kDirDatSuffix = " (dir2dat)";

/** One ROM of a folder's DAT: the file's or member's name, and its hashes (MD5, SHA-1 and SHA-256 all given). */
struct FolderRom {
    std::string name;
    Hashes hashes;
};

/** One game of a folder's DAT: a loose file, or an archive and its members. */
struct FolderGame {
    std::string name;
    std::vector<FolderRom> roms;
};

/**
 * Gives the games names of their own, in order: the second and further games of a name
 * become "NAME (2)", "NAME (3)"..., each number skipped that some other game is named already.
 */
void numberAlike(std::vector<FolderGame>& games);

/**
 * A Logiqx XML DAT of the games, in order: a header named "NAME (dir2dat)" (description the
 * same) with `version` and this tool as its author, each ROM with size, CRC32, MD5, SHA-1 and
 * SHA-256. Names are escaped for XML; control characters in them become blanks.
 */
std::string folderDatText(const std::vector<FolderGame>& games, std::string_view name, std::string_view version);

/** True for the text of a DAT dir2dat wrote: the only kind of file it replaces. */
bool isOwnFolderDat(std::string_view text);

/**
 * dir2dat: a DAT of the working directory and its subfolders written to the file the options
 * name (relative to it), atomically; one game for each loose file (named as the file without
 * its extension) and one for each zip, 7z or RAR (its members the ROMs), by sorted paths; the
 * tool's own files (isOwnFile, the category file, CSV files, the file written) and hidden
 * ones are left out. An existing file is replaced only when it is a DAT dir2dat wrote; any
 * other is refused (status 1) with a message naming it. A file that cannot be read is named
 * and left out (status kSomeStepsFailed); a stop request ends the run before the DAT is
 * written (kStoppedOnRequest).
 */
int runDirToDat(const AuditOptions& options, const AuditSystem& system, const RunContext& context);

}  // namespace sw::audit
