// SPDX-License-Identifier: GPL-3.0-or-later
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

/**
 * The system a DAT text is for: the one its header's name gives (systemOfDatName). Nothing when
 * it has no header or the name names no system. The audit tool and the DAT import both decide by it.
 */
std::optional<std::string_view> systemOfDat(std::string_view text);

}  // namespace sw::dat
