// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileHandle.h"

#include <random>

namespace sw {

// Draws eight base-36 characters from a generator seeded once per thread, so concurrent calls
// share no state.
std::string randomSuffix() {
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s(8, '0');
    for (char& c : s) c = kDigits[gen() % 36];
    return s;
}

}  // namespace sw
