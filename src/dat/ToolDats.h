// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dat/DataFolders.h"

#include "core/Shelf.h"
#include "core/SystemRecord.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace sw::dat {

/** Where a tool located in the settings will look: beside its name as located and beside the file it leads to. */
ToolLocation locatedTool(const std::filesystem::path& toolpath);

/** The DAT files the located tool of a system will read, in the order it takes them; none when it finds none. */
std::vector<std::filesystem::path> toolDats(const std::filesystem::path& toolpath, std::string_view shortname,
                                            const DataEnvironment& env);

/**
 * The shelf's DATs of a record: each DAT its located tool reads with the name and version of
 * its header (read from the start of the file only), "none" when it finds none, and "foreign"
 * for a Windows program, which keeps its own database.
 */
ShelfDat shelfDat(const SystemRecord& record, const DataEnvironment& env);

}  // namespace sw::dat
