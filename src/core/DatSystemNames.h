// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace sw {

/**
 * The catalogue short name ("NES", "7800", "PCE"...) of the system a DAT's own name belongs
 * to, or nothing for a name of no catalogue system. Reads the names the DAT publishers put in
 * a header's <name> ("Nintendo - Nintendo Entertainment System (Headered)", "Atari - 7800",
 * "NEC - PC Engine - TurboGrafx 16"...): letter case, blanks and punctuation are ignored, as
 * is a trailing "(…)" remark (a header kind, a date, "Parent-Clone").
 */
std::optional<std::string_view> systemOfDatName(std::string_view datName);

/** The DAT names the table knows for a short name (case ignored), first the usual one. */
std::span<const std::string_view> datNamesOfSystem(std::string_view shortname);

}  // namespace sw
