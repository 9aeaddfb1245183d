// SPDX-License-Identifier: GPL-3.0-or-later
#include "dat/DataFolders.h"

#include "dat/DatFiles.h"

#include "core/LineReader.h"
#include "core/TextUtil.h"

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

#ifndef SW_AUDIT_DATADIR
// Works out where the tool lies and which directories may hold its data, then searches those for
// DATs and for the category file. locateTool and dataEnvironment gather the inputs, datDirectories
// turns them into one ordered list, and findDats stops at the first directory of that list that
// has a match. Order is therefore priority throughout. An unknown location is carried as an empty
// path, which the list building drops.
#define SW_AUDIT_DATADIR "/usr/local/share"
#endif

namespace sw::dat {

namespace fs = std::filesystem;

namespace {

// Unset and set-but-empty variables look the same to the callers, since both give "".
std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/** The directory of PATH holding an executable of that name, as a shell would find it. */
std::optional<fs::path> searchPath(std::string_view name) {
    const std::string path = envOrEmpty("PATH");
    std::size_t pos = 0;
    // "<=" lets an empty last entry count, and an empty entry means the current directory: for
    // "/bin:" (size 5) the first turn ends at 4, the second starts at 5 and yields ".".
    while (pos <= path.size()) {
        const std::size_t end = std::min(path.find(':', pos), path.size());
        const fs::path dir = end > pos ? fs::path(path.substr(pos, end - pos)) : fs::path(".");
        pos = end + 1;
        const fs::path candidate = dir / std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) return dir;
    }
    return std::nullopt;
}

// Keeps the first position of a directory, so a later duplicate never lowers its priority. The
// comparison is on the normalised text only: two links to one directory stay two entries.
void addUnique(std::vector<fs::path>& dirs, const fs::path& dir) {
    if (dir.empty()) return;
    const fs::path normal = dir.lexically_normal();
    if (std::find(dirs.begin(), dirs.end(), normal) == dirs.end()) dirs.push_back(normal);
}

}  // namespace

ToolLocation locateTool(std::string_view argv0) {
    ToolLocation tool;
    const fs::path started(argv0);
    tool.programName = started.filename().string();
    std::error_code ec;
    // A name with a directory part was not looked up through PATH. Its relative form is resolved
    // against the current directory, so this must run before the process changes directory.
    if (started.has_parent_path()) {
        tool.startedDir = fs::absolute(started.parent_path(), ec);
    } else if (auto dir = searchPath(tool.programName)) {
        tool.startedDir = fs::absolute(*dir, ec);
    }
    // The kernel's link to the running binary; when it cannot be read, binaryDir stays empty.
    const fs::path binary = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) tool.binaryDir = binary.parent_path();
    return tool;
}

DataEnvironment dataEnvironment() {
    return DataEnvironment{envOrEmpty("XDG_DATA_HOME"), envOrEmpty("XDG_DATA_DIRS"), envOrEmpty("HOME")};
}

std::vector<fs::path> datDirectories(const ToolLocation& tool, const DataEnvironment& env) {
    std::vector<fs::path> dirs;
    // A demo's tools read the demo's DATs: an import of a real DAT must not take their place.
    std::error_code ec;
    if (!tool.startedDir.empty() && fs::exists(tool.startedDir / kDemoToolsMark, ec)) addUnique(dirs, tool.startedDir);
    // The user's imported DATs first: an import is what the tool then reads.
    if (const fs::path data = programDataDirectory(env); !data.empty()) addUnique(dirs, data / "dats");
    // Changes nothing when the demo mark already put this directory first.
    addUnique(dirs, tool.startedDir);
    addUnique(dirs, tool.binaryDir);
    const std::string dataDirs = env.xdgDataDirs.empty() ? "/usr/local/share:/usr/share" : env.xdgDataDirs;
    std::size_t pos = 0;
    // Same walk as in searchPath, but here an empty or relative entry is skipped instead of
    // meaning the current directory.
    while (pos <= dataDirs.size()) {
        const std::size_t end = std::min(dataDirs.find(':', pos), dataDirs.size());
        const fs::path dir(dataDirs.substr(pos, end - pos));
        pos = end + 1;
        if (dir.is_absolute()) addUnique(dirs, dir / "shelfwarden/dats");
    }
    // Where an install put it relative to the binary (PREFIX/bin and PREFIX/share), then where
    // the build was configured to install.
    if (!tool.binaryDir.empty()) addUnique(dirs, tool.binaryDir.parent_path() / "share/shelfwarden/dats");
    // With the default macro and XDG_DATA_DIRS unset this repeats an entry already listed, and
    // addUnique drops it.
    addUnique(dirs, fs::path(SW_AUDIT_DATADIR) / "shelfwarden/dats");
    return dirs;
}

Result<std::vector<fs::path>> findDats(std::string_view shortname, const std::vector<fs::path>& dirs, const fs::path& importDir) {
    const std::string name = std::string(shortname) + ".dat";
    for (const fs::path& dir : dirs) {
        std::vector<fs::path> found;
        if (auto file = findFileIgnoreCase(dir, name)) found.push_back(*file);
        std::error_code ec;
        if (auto folder = findFileIgnoreCase(dir, shortname); folder && fs::is_directory(*folder, ec)) {
            std::vector<fs::path> inFolder;
            for (const auto& entry : fs::directory_iterator(*folder, ec)) {
                const std::string file = entry.path().filename().string();
                std::error_code fec;
                if (entry.is_regular_file(fec) && (isDatFileName(file) || (file.size() > 4 && equalsIgnoreCase(file.substr(file.size() - 4), ".zip"))))
                    inFolder.push_back(entry.path());
            }
            // Directory iteration has no set order; sorting makes the result the same on every
            // run.
            std::sort(inFolder.begin(), inFolder.end());
            found.insert(found.end(), inFolder.begin(), inFolder.end());
        }
        // Directories are not merged: one DAT here hides all those of later directories. A
        // successful result is never empty, which findDat relies on.
        if (!found.empty()) return found;
    }
    std::string message = "no DAT of " + std::string(shortname) + " found. ";
    if (!importDir.empty())
        message += "Install one (Logiqx XML or clrmamepro, or a zip of them) with --import-dat FILE: it goes into " +
                   (importDir / std::string(shortname)).string() + "; or name one with --dat FILE.";
    else
        message += "Name one (Logiqx XML or clrmamepro, or a zip of them) with --dat FILE.";
    message += "\nLooked for " + name + " and the folder " + std::string(shortname) + " in:";
    for (const fs::path& dir : dirs) message += "\n  " + dir.string();
    return Error{message};
}

Result<fs::path> findDat(std::string_view shortname, const std::vector<fs::path>& dirs) {
    auto found = findDats(shortname, dirs);
    if (!found) return found.error();
    return found->front();
}

fs::path programDataDirectory(const DataEnvironment& env) {
    // Relative values are to be ignored, as the XDG base directory rules say.
    fs::path dataHome(env.xdgDataHome);
    // A relative XDG_DATA_HOME such as "data" is replaced by the default under HOME. If the
    // outcome is still not absolute, the result is empty, so nothing depends on the current
    // directory.
    if (!dataHome.is_absolute() && !env.home.empty()) dataHome = fs::path(env.home) / ".local/share";
    return dataHome.is_absolute() ? (dataHome / "shelfwarden").lexically_normal() : fs::path();
}

std::optional<fs::path> findCategoryFile(const ToolLocation& tool, const fs::path& workdir, const DataEnvironment& env) {
    // The installed tool's own folder is usually one the user cannot write: the file the
    // program keeps comes first.
    for (const fs::path& dir : {workdir, programDataDirectory(env), tool.startedDir, tool.binaryDir})
        if (!dir.empty())
            if (auto found = findFileIgnoreCase(dir, "Daviinfo.cfg")) return found;
    return std::nullopt;
}

}  // namespace sw::dat
