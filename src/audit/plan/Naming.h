// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Audit.h"

#include "core/Categories.h"
#include "core/ToolRequest.h"
#include "dat/Dat.h"

#include <filesystem>
#include <optional>
#include <string>

namespace sw::audit {

/** Where a file of a known game goes, or why it cannot. */
struct Destination {
    std::filesystem::path rel;
    std::string refused;
    /** Why the name or folder differs from the DAT's, when it does for a reason worth telling. */
    std::string note;
};

/**
 * The names a rename or move gives: the tool's folder ("NESRen", or "NESChk" for hacked
 * dumps), the game's category folder with "dirs", and the file's own name, blanks replaced
 * by the separator; a name the file system cannot take, or one that would lead out of the
 * folder, is refused. On a file system that refuses the names Windows refuses
 * (`windowsNamesOnly`, its kind for the note), every part is mapped by fatName and the change
 * noted; the mapped name is the file's right name from then on.
 */
class Naming {
public:
    Naming(const ToolRequest& request, std::filesystem::path folder, const CategoryMatcher* categories,
           std::optional<std::string> windowsNamesOnly = std::nullopt);

    /** Where the file, a dump of `rom` of `game`, goes. */
    Destination of(const AuditedFile& file, const dat::DatGame& game, const dat::DatRom& rom) const;
    /** Where the zip of a game made out of another archive goes. */
    Destination zipOf(const dat::DatGame& game, const dat::DatRom& firstRom) const;
    /** The name a ROM carries in its game's zip. */
    std::optional<std::string> memberName(const dat::DatRom& rom) const;

private:
    const ToolRequest& m_request;
    std::filesystem::path m_folder;
    const CategoryMatcher* m_categories;
    std::optional<std::string> m_windowsNamesOnly;
};

}  // namespace sw::audit
