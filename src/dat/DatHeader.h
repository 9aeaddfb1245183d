#pragma once

#include "core/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw::dat {

/** The name and version a DAT's header gives; empty when it gives none. */
struct DatHeader {
    std::string name;
    std::string version;
    /** The XML header's author, or empty. */
    std::string author = {};
};

/**
 * The header of a DAT text, Logiqx XML or clrmamepro, read without checking the games. Nothing
 * when the text is neither.
 */
std::optional<DatHeader> readDatHeader(std::string_view text);

/**
 * The header of a DAT file, read from its first bytes only: the games after the header are
 * neither read nor checked. The error names the file: it cannot be read, or it does not begin
 * as a DAT with a header.
 */
Result<DatHeader> readDatHeaderFile(const std::filesystem::path& dat);

}  // namespace sw::dat
