// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Collation.h"
#include "Progress.h"
#include "Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

inline constexpr std::string_view kNotMissList = "This file isn't a Valid Missing file";
inline constexpr std::string_view kNotSameVersion = "You didn't use the same version of DaviXXX.exe, Process Canceled";
inline constexpr std::string_view kNotSameChoice =
    "The two lists do not count the same games (one game, one ROM, or filters), Process Canceled";

/** One side of a comparison: a Miss list as loaded. */
struct MissSide {
    std::int32_t missing = 0;
    /** The known count; two lists come from the same database exactly when theirs are equal. */
    std::int32_t known = -1;
    /** misssystem of the header: the short name, or "" when the system is not recognised. */
    std::string system;
    /** missChoice of the header: how the list counts games (" (one game, one ROM: ...)"), or "" for every game. */
    std::string choice;
    /** The entries: every line from the third on, unchanged. */
    std::vector<std::string> names;
};

/**
 * Loads a Miss list. Errors: exactly kNotMissList when the first line does not begin with
 * " You are missing "; a message naming the file when it cannot be read or its header holds
 * no usable count.
 */
Result<MissSide> loadmissside(const std::filesystem::path& file);

/** The two results: your list less his, his list less yours. */
struct MissComparison {
    std::vector<std::string> youneed;
    std::vector<std::string> heneed;
};

/**
 * Compares the names of two lists as sets under `collation` (case ignored, accents kept):
 * a name is in a result when no name of the other list is equal to it; each result holds a
 * name once, as first spelled in its list, and comes in collation order. Costs about
 * (n + m) log n: every name gets one sort key, then both sides are sorted and walked together.
 * `progress` counts the names keyed.
 */
MissComparison comparenames(const std::vector<std::string>& yours, const std::vector<std::string>& his,
                            const Collation& collation, const Progress& progress = {});

/**
 * comparenames of two lists, after checking their known counts agree (else kNotSameVersion)
 * and that they count games alike (else kNotSameChoice).
 */
Result<MissComparison> comparemisslists(const MissSide& yours, const MissSide& his, const Collation& collation,
                                        const Progress& progress = {});

/** Writes a saved result ("INeed.txt", "HeNeed.txt"): each line followed by CR LF, atomically. */
Status writeresult(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace sw
