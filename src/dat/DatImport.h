#pragma once

#include "dat/DatHeader.h"
#include "dat/DataFolders.h"

#include "core/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::dat {

/** One DAT installed for a system. */
struct DatImport {
    std::filesystem::path source;
    std::string shortname;
    DatHeader header;
    std::filesystem::path installed;
    /** The header of the DAT of the same name it replaced; nothing when the system had none. */
    std::optional<DatHeader> replaced;
};

/** The name and version a DAT file's header gives, for messages: "\"NAME\" version V". */
std::string describeDatFile(const std::filesystem::path& file);

/** What importing one file did: each DAT it held that was installed, and those of no system served. */
struct DatPackImport {
    std::vector<DatImport> installed;
    /** The header names of the DATs skipped because their name gives no system this tool serves. */
    std::vector<std::string> skipped;
};

/** The catalogue's short names, separated by ", ", for messages. */
std::string shortnameList();

/**
 * Installs the DATs of `file` (a DAT, or a zip of one or many) into `datsDir`, each into the
 * folder of its system ("GBx/"), under its own file name: a system may have several DATs, and
 * the tool reads them all. Each DAT must read as one of the two formats; its system is
 * `forcedShortname` when not empty (a catalogue short name), else the system its header's name
 * belongs to. A DAT with the header name of one already there (in the folder, or as the older
 * "SHORT.dat" beside it) replaces only that one; the old stays whole until the new one is
 * complete, and no other DAT is overwritten. A lone DAT of no known system is an error that
 * lists the short names; in a pack of several, such DATs are skipped and counted.
 */
Result<DatPackImport> importDats(const std::filesystem::path& file, const std::filesystem::path& datsDir,
                                 std::string_view forcedShortname);

/** What an import did: a line or two for each DAT installed, and one line for those skipped. */
std::string importReport(const DatPackImport& import);

/** The folder DATs are imported into: $XDG_DATA_HOME/shelfwarden/dats; empty without a home. */
std::filesystem::path importDirectory(const DataEnvironment& env);

}  // namespace sw::dat
