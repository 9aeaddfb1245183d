#pragma once

#include "core/Result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sw::dat {

/** The text of one DAT and the file name it goes by: its own, or its member's in a zip. */
struct DatText {
    std::string name;
    std::string text;
    /** Where it was read, for messages: "FILE" or "FILE/MEMBER". */
    std::filesystem::path shownAs;
};

/**
 * The DATs a file holds: the file itself, or, for a zip (told by its content), each member
 * whose name ends in ".dat" or ".xml", in the archive's order. Errors name the file: one that
 * cannot be read, a zip that is damaged or holds no DAT, a member too large to be a DAT.
 */
Result<std::vector<DatText>> readDatTexts(const std::filesystem::path& file);

/** True for a name the DAT folders and zips hold DATs under: ".dat" or ".xml", case ignored. */
bool isDatFileName(std::string_view name);

}  // namespace sw::dat
