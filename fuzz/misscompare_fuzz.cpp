// Compares two lists cut from the input (at the first NUL byte) with comparenames and with the
// definition written naively: a name is needed when no name of the other list equals it under
// the collation; each once, first spelling, in collation order.
#include "Collation.h"
#include "MissCompare.h"

#include "FuzzFile.h"

#include <algorithm>

namespace {

using Names = std::vector<std::string>;

const sw::Collation& collation() {
    static const sw::Collation c = sw::Collation::forLocale("en_US");
    return c;
}

Names naiveDifference(const Names& a, const Names& b) {
    const sw::Collation& col = collation();
    Names kept;
    for (const std::string& n : a) {
        const auto same = [&](const std::string& m) { return col.equal(n, m); };
        if (std::none_of(kept.begin(), kept.end(), same) && std::none_of(b.begin(), b.end(), same)) kept.push_back(n);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const std::string& x, const std::string& y) { return col.compare(x, y) < 0; });
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4096));
    const std::size_t cut = std::min(text.find('\0'), text.size());
    const Names yours = fuzzLines(text.substr(0, cut), 64);
    const Names his = fuzzLines(cut < text.size() ? text.substr(cut + 1) : std::string_view(), 64);
    const sw::MissComparison got = sw::comparenames(yours, his, collation());
    if (got.youneed != naiveDifference(yours, his) || got.heneed != naiveDifference(his, yours)) __builtin_trap();
    return 0;
}
