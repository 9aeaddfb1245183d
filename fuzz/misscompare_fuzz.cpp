// SPDX-License-Identifier: GPL-3.0-or-later
// Compares two lists cut from the input (at the first NUL byte) with comparenames and with the
// definition written naively (referenceDifference).
#include "core/Collation.h"
#include "core/MissCompare.h"

#include "FuzzFile.h"
#include "Reference.h"

#include <algorithm>

namespace {

using Names = std::vector<std::string>;

const sw::Collation& collation() {
    static const sw::Collation c = sw::Collation::forLocale("en_US");
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4096));
    const std::size_t cut = std::min(text.find('\0'), text.size());
    const Names yours = fuzzLines(text.substr(0, cut), 64);
    const Names his = fuzzLines(cut < text.size() ? text.substr(cut + 1) : std::string_view(), 64);
    const sw::MissComparison got = sw::comparenames(yours, his, collation());
    if (got.youneed != referenceDifference(yours, his, collation()) ||
        got.heneed != referenceDifference(his, yours, collation()))
        __builtin_trap();
    return 0;
}
