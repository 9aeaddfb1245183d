#pragma once

#include "dat/DatHeader.h"
#include "dat/DataFolders.h"

#include "core/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw::dat {

/** One DAT installed for a system. */
struct DatImport {
    std::filesystem::path source;
    std::string shortname;
    DatHeader header;
    std::filesystem::path installed;
    /** The header of the DAT it replaced; nothing when the system had none there. */
    std::optional<DatHeader> replaced;
};

/** The name and version a DAT file's header gives, for messages: "\"NAME\" version V". */
std::string describeDatFile(const std::filesystem::path& file);

/** The catalogue's short names, separated by ", ", for messages. */
std::string shortnameList();

/**
 * Installs the DAT `file` as "SHORT.dat" in `datsDir` (created when missing). The DAT must read
 * as one of the two formats; its system is `forcedShortname` when not empty (a catalogue short
 * name), else the system its header's name belongs to. The file is copied byte for byte and
 * replaces the system's DAT there atomically: the old one stays whole until the new one is
 * complete. Errors name the file; a DAT of no known system gets the list of short names.
 */
Result<DatImport> importDat(const std::filesystem::path& file, const std::filesystem::path& datsDir,
                            std::string_view forcedShortname);

/** What an import did, in one or two lines: which DAT went where, and what it replaced. */
std::string importReport(const DatImport& import);

/** The folder DATs are imported into: $XDG_DATA_HOME/shelfwarden/dats; empty without a home. */
std::filesystem::path importDirectory(const DataEnvironment& env);

}  // namespace sw::dat
