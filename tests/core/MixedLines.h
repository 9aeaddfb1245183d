// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace sw::test {

/** Made-up lines of mixed scripts: ASCII, accented Latin, Greek, Japanese, Windows-1252 bytes. */
inline std::vector<std::string> mixedLines(std::size_t count, unsigned seed) {
    // The standard fixes the sequence mt19937 gives for a seed, and plain remainders replace the
    // library-dependent distributions, so a seed gives the same lines everywhere.
    std::mt19937 gen(seed);
    // Literals are split after some hex escapes because a following b, c or e would be read as
    // another hex digit.
    const std::vector<std::string> pieces = {
        "Super Mario Bros. Championship Edition - ", "super mario bros. championship edition - ", "Quest", "quest",
        "Caf\xC3\xA9", "CAFE", "cafe", "\xC3\x9C" "ber", "Uber", "Stra\xC3\x9F" "e", "strasse", "\xC3\x86r\xC3\xB8",
        "\xCE\xA9mega", "\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xB4\xE3\x83\xB3", "\xE9" "clair", "\xC9" "CLAIR", "Eclair",
        " ", "-", "(U)", "[b1]", "[!]", "0", "9", "10", "\x01", "\t", "A", "a", "z", "\xC3\xA0", "\xE0"};
    std::vector<std::string> lines(count);
    // Zero to six pieces are joined, so empty and repeated lines can occur.
    for (std::string& line : lines)
        for (std::size_t n = gen() % 7; n > 0; --n) line += pieces[gen() % pieces.size()];
    return lines;
}

}  // namespace sw::test
