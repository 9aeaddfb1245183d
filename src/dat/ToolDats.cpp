/*
 * Finds the DATs that a tool named in the settings would read and sums them up for the shelf. A
 * toolpath becomes a ToolLocation, which datDirectories and findDats turn into files; shelfDat
 * then reads each file's header.
 */
#include "dat/ToolDats.h"

#include "dat/DatHeader.h"

#include "core/TextUtil.h"
#include "core/ToolCommand.h"

namespace sw::dat {

namespace fs = std::filesystem;

ToolLocation locatedTool(const fs::path& toolpath) {
    ToolLocation location{toolpath.filename().string(), toolpath.parent_path(), {}};
    std::error_code ec;
    // canonical follows every link but fails for a missing file; binaryDir then stays empty and
    // the search leaves that folder out.
    if (const fs::path real = fs::canonical(toolpath, ec); !ec) location.binaryDir = real.parent_path();
    return location;
}

std::vector<fs::path> toolDats(const fs::path& toolpath, std::string_view shortname, const DataEnvironment& env) {
    // Finding none is an ordinary outcome here, so the error text is dropped.
    if (auto dats = findDats(shortname, datDirectories(locatedTool(toolpath), env))) return std::move(*dats);
    return {};
}

ShelfDat shelfDat(const SystemRecord& record, const DataEnvironment& env) {
    ShelfDat shelf;
    const std::string tool = record.toolpathText();
    if (tool.empty() || equalsIgnoreCase(tool, kUnset)) return shelf;
    std::error_code ec;
    // Only a regular file is opened for its mark: a FIFO would block the shelf.
    if (fs::is_regular_file(tool, ec) && isWindowsProgram(tool)) {
        shelf.kind = ShelfDat::Kind::foreign;
        return shelf;
    }
    const std::vector<fs::path> dats = toolDats(tool, record.shortnameText(), env);
    shelf.kind = dats.empty() ? ShelfDat::Kind::none : ShelfDat::Kind::found;
    for (const fs::path& dat : dats) {
        ShelfDatFile file{dat, {}, {}, {}};
        if (auto header = readDatHeaderFile(dat)) {
            file.name = header->name;
            file.version = header->version;
        } else {
            // A DAT whose header cannot be read stays listed, with the reason in place of its name
            // and version.
            file.problem = header.error().message;
        }
        shelf.files.push_back(std::move(file));
    }
    return shelf;
}

}  // namespace sw::dat
