// SPDX-License-Identifier: GPL-3.0-or-later
// Puts the input's lines in collation order with LineOrder (keys of ranks for ASCII and Latin
// lines, the collator's keys for the others) and checks the order and equal() against the
// collator itself, pair by pair.
#include "core/Collation.h"
#include "core/LineOrder.h"

#include "FuzzFile.h"

#include <algorithm>

namespace {

const sw::Collation& collation() {
    static const sw::Collation c = sw::Collation::forLocale("en_US");
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 8192));
    const std::vector<std::string> lines = fuzzLines(text, 64);
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const sw::LineOrder order(views, collation());
    const std::vector<std::uint32_t>& sorted = order.order();
    if (sorted.size() != lines.size()) __builtin_trap();
    std::vector<bool> seen(lines.size());
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        if (sorted[k] >= lines.size() || seen[sorted[k]]) __builtin_trap();
        seen[sorted[k]] = true;
        if (k == 0) continue;
        const std::uint32_t a = sorted[k - 1], b = sorted[k];
        const int c = collation().compare(lines[a], lines[b]);
        if (c > 0 || (c == 0 && a > b) || order.equal(a, b) != (c == 0)) __builtin_trap();
    }
    return 0;
}
