// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::dat {

/** Where the running tool lies: the directory of the name it was started under, and of the real binary. */
struct ToolLocation {
    /** The file name it was started under ("DaviNES.exe" for a link of that name). */
    std::string programName;
    /** The directory of that name: a link's own directory, found through PATH when needed. */
    std::filesystem::path startedDir;
    /** The directory of the binary the links point to. */
    std::filesystem::path binaryDir;
};

/** The tool's location from argv[0], PATH and the running binary. */
ToolLocation locateTool(std::string_view argv0);

/** The environment values the DAT search depends on; empty means unset. */
struct DataEnvironment {
    std::string xdgDataHome;
    std::string xdgDataDirs;
    std::string home;
};
DataEnvironment dataEnvironment();

/**
 * The file --make-demo leaves in a demo's tools folder: a tool started from there reads the
 * demo's own made-up DATs beside it before any the user imported for the same system.
 */
inline constexpr std::string_view kDemoToolsMark = ".shelfwarden-demo";

/**
 * The directories a DAT is looked for in, in order (a demo's tools folder first, see
 * kDemoToolsMark): "shelfwarden/dats" in the user's data
 * directory ($XDG_DATA_HOME, by default ~/.local/share), where imports go, beside the tool as
 * started, beside the real binary, then in each system data directory ($XDG_DATA_DIRS, by default
 * /usr/local/share:/usr/share), beside the binary's PREFIX/share, and in the data directory the
 * build was configured for. Duplicates are dropped.
 */
std::vector<std::filesystem::path> datDirectories(const ToolLocation& tool, const DataEnvironment& env);

/**
 * A system's DATs in the first of the directories that has any: "SHORT.dat" there and every
 * DAT (".dat", ".xml" or ".zip") in its folder "SHORT" (names case ignored), the folder's in name
 * order, read as one catalogue. The error says where to install one (`importDir`, with
 * --import-dat) and names every directory looked in.
 */
Result<std::vector<std::filesystem::path>> findDats(std::string_view shortname, const std::vector<std::filesystem::path>& dirs,
                                                    const std::filesystem::path& importDir = {});

/** The first of findDats. */
Result<std::filesystem::path> findDat(std::string_view shortname, const std::vector<std::filesystem::path>& dirs);

/**
 * The category file "Daviinfo.cfg" (name case ignored) where the program keeps it: the working
 * directory first, then the program's data directory ($XDG_DATA_HOME/shelfwarden), then beside
 * the tool as started and beside the real binary.
 */
std::optional<std::filesystem::path> findCategoryFile(const ToolLocation& tool, const std::filesystem::path& workdir,
                                                      const DataEnvironment& env);

/** The program's data directory, $XDG_DATA_HOME/shelfwarden (by default ~/.local/share/shelfwarden); empty when neither is set. */
std::filesystem::path programDataDirectory(const DataEnvironment& env);

}  // namespace sw::dat
