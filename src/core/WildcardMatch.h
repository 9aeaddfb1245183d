// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace sw {

/**
 * True when the whole text matches the whole pattern: "*" takes any run of bytes (none
 * included), "?" exactly one byte, every other byte itself, case and all. There is no escape
 * and no character class; "[" and "(" are ordinary bytes.
 *
 * Runs in O(text × pattern) at worst, whatever the number of stars, and in about linear time
 * on the "*code*" patterns the filters use.
 */
bool wildcardMatch(std::string_view text, std::string_view pattern);

}  // namespace sw
