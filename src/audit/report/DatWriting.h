// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sw::audit {

/** Text with the characters XML gives a meaning to (&, <, >, ") written as entities, for a DAT. */
std::string xmlEscaped(std::string_view text);

/** A CRC32 as a DAT writes it: eight lower-case hexadecimal digits. */
std::string hex8(std::uint32_t value);

}  // namespace sw::audit
