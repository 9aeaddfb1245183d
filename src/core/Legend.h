// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace sw {

/**
 * The text of the legend window, line by line: the naming codes of the ROMs and what they
 * mean, in three sections. An entry is its code right-aligned in six characters, " - " and
 * the meaning.
 */
const std::vector<std::string>& legendLines();

/** The legend's lines joined by "\n", as the legend's text box takes them. */
std::string legendText();

}  // namespace sw
