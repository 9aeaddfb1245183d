// SPDX-License-Identifier: GPL-3.0-or-later
#include "WildcardMatch.h"

#include <cstddef>

namespace sw {

bool wildcardMatch(std::string_view text, std::string_view pattern) {
    // Greedy matching that remembers only the last star: if the part after the last star
    // cannot be placed at some offset, no choice for the earlier stars could help, because
    // the last star can absorb whatever they would have taken. So backtracking to the last
    // star alone gives the same answers as full recursion.
    std::size_t t = 0, p = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace sw
