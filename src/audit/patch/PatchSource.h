// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/**
 * The part of a name an IPS patch and the dump it is for share: the name without its bracketed
 * parts ("[!]", "[T+Fre]", "[b1]") and translation parts ("(T+Fre)", "(T-Eng)"), runs of blanks
 * made one, blanks at the ends dropped, ASCII letters lower-cased. "Game (U) [T+Fre]" and
 * "Game (U) [!]" both give "game (u)".
 */
std::string patchNameKey(std::string_view name);

/** True for a name marked as a bad dump: a bracketed part starting "[b" followed by a digit, "]" or nothing else. */
bool isBadDumpName(std::string_view name);

/** True for a name marked as a verified dump: "[!]". */
bool isVerifiedName(std::string_view name);

/** Which owned dump an IPS patch of that name is for. */
struct NameChoice {
    enum class Outcome { chosen, none, ambiguous };
    Outcome outcome = Outcome::none;
    /** The chosen name's index, with `chosen`. */
    std::size_t index = 0;
    /** The names that matched, with `ambiguous`. */
    std::vector<std::size_t> matches = {};
};

/**
 * Chooses among the owned dumps' names (without extension) the one a patch's name (without
 * extension) is for: those whose patchNameKey equals the patch's, bad dumps left out; one such
 * name is chosen; among several, the one verified "[!]" name, else the one name that is its key's
 * own spelling with no bracketed part; anything else is ambiguous.
 */
NameChoice chooseByName(std::string_view patchName, const std::vector<std::string>& names);

}  // namespace sw::audit
