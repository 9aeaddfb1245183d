// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace sw {

/** ASCII letters compared without regard to case; all other bytes compared as they are. */
bool equalsIgnoreCase(std::string_view a, std::string_view b);

/** The text of a zero-terminated fixed-width field: up to the first NUL, or the whole width. */
std::string fieldText(std::span<const char> field);

/**
 * Stores text with its terminator at the start of a fixed-width field. The bytes after the
 * terminator keep what they held, as the settings files expect. Text that does not fit with
 * its terminator (or that holds a NUL) is refused and the field is left unchanged.
 */
bool setFieldText(std::span<char> field, std::string_view text);

}  // namespace sw
