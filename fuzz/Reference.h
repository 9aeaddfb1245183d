#pragma once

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
