// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Plain, slow definitions that the fast code is checked against, by the fuzz targets and the
// unit tests alike.

#include "core/Collation.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

/**
 * The wildcard rule written the plainest way, for checking the fast matchers: "*" any run of
 * bytes, "?" one byte, anything else itself, the whole text against the whole pattern. A
 * table over (text position, pattern position), so it is slow but cannot be clever.
 */
inline bool referenceMatch(std::string_view text, std::string_view pattern) {
    // can[j] : the first i bytes of the text match the first j bytes of the pattern.
    std::vector<char> can(pattern.size() + 1, 0), next(pattern.size() + 1, 0);
    can[0] = 1;
    for (std::size_t j = 1; j <= pattern.size(); ++j) can[j] = can[j - 1] && pattern[j - 1] == '*';
    for (std::size_t i = 1; i <= text.size(); ++i) {
        next[0] = 0;
        for (std::size_t j = 1; j <= pattern.size(); ++j) {
            const char p = pattern[j - 1];
            if (p == '*') next[j] = next[j - 1] || can[j];
            else next[j] = can[j - 1] && (p == '?' || p == text[i - 1]);
        }
        can.swap(next);
    }
    return can[pattern.size()] != 0;
}

/**
 * One side of a Miss-list comparison by its definition: the names of `a` equal to no name of
 * `b` under the collation, each once as first spelled in `a`, in collation order. Every name
 * is compared with every other, so it is slow but cannot be clever.
 */
inline std::vector<std::string> referenceDifference(const std::vector<std::string>& a,
                                                    const std::vector<std::string>& b, const sw::Collation& col) {
    std::vector<std::string> kept;
    for (const std::string& n : a) {
        const auto same = [&](const std::string& m) { return col.equal(n, m); };
        if (std::none_of(kept.begin(), kept.end(), same) && std::none_of(b.begin(), b.end(), same)) kept.push_back(n);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const std::string& x, const std::string& y) { return col.compare(x, y) < 0; });
    return kept;
}
