// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dat/Dat.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sw::audit {

/** Text with the characters XML gives a meaning to (&, <, >, ") written as entities, for a DAT. */
std::string xmlEscaped(std::string_view text);

/** A CRC32 as a DAT writes it: eight lower-case hexadecimal digits. */
std::string hex8(std::uint32_t value);

/** The first lines of a Logiqx XML DAT, up to and with the opening <datafile>. */
inline constexpr std::string_view kDatPrologue =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" \"http://www.logiqx.com/Dats/datafile.dtd\">\n"
    "<datafile>\n";

/** A ROM's <rom/> line of a game, two tabs in, with every hash and header it has. */
std::string romElement(const dat::DatRom& rom);

}  // namespace sw::audit
