// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LineOrder.h"

#include "MixedLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace sw;
using test::mixedLines;

namespace {

/** Checks the order against the collator itself: sorted, equal lines in their order, equal() exact. */
void expectCollatorOrder(const std::vector<std::string>& lines, const Collation& c) {
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const LineOrder order(views, c);
    std::vector<std::uint32_t> positions = order.order();
    ASSERT_EQ(positions.size(), lines.size());
    for (std::size_t k = 1; k < positions.size(); ++k) {
        const std::uint32_t a = positions[k - 1], b = positions[k];
        const int byCollator = c.compare(lines[a], lines[b]);
        ASSERT_LE(byCollator, 0) << '"' << lines[a] << "\" before \"" << lines[b] << '"';
        if (byCollator == 0) {
            ASSERT_LT(a, b) << "equal lines out of their order: \"" << lines[a] << '"';
        }
        ASSERT_EQ(order.equal(a, b), byCollator == 0) << '"' << lines[a] << "\" vs \"" << lines[b] << '"';
    }
    std::mt19937 gen(3);
    for (int i = 0; i < 2000 && !lines.empty(); ++i) {
        const auto a = static_cast<std::uint32_t>(gen() % lines.size()), b = static_cast<std::uint32_t>(gen() % lines.size());
        ASSERT_EQ(order.equal(a, b), c.compare(lines[a], lines[b]) == 0) << '"' << lines[a] << "\" vs \"" << lines[b] << '"';
    }
    std::sort(positions.begin(), positions.end());
    for (std::size_t k = 0; k < positions.size(); ++k) ASSERT_EQ(positions[k], k);
}

}  // namespace

TEST(LineOrder, AgreesWithTheCollatorOnMixedScripts) {
    // Danish has no ASCII keys (its "aa"): there every line is keyed by the collator.
    for (const char* locale : {"", "de_DE", "fr_CA", "da"}) {
        SCOPED_TRACE(locale);
        const Collation c = Collation::forLocale(locale);
        std::vector<std::string> random = mixedLines(3000, 5);
        // In order already, in reverse order, and in a few runs of either, as a pane's lines
        // often come: those are merged rather than sorted.
        std::vector<std::string> ordered = random;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&c](const std::string& a, const std::string& b) { return c.compare(a, b) < 0; });
        std::vector<std::string> reversed(ordered.rbegin(), ordered.rend());
        std::vector<std::string> runs = ordered;
        runs.insert(runs.end(), reversed.begin(), reversed.begin() + 500);
        runs.insert(runs.end(), ordered.begin() + 100, ordered.begin() + 900);
        for (const std::vector<std::string>* lines : {&random, &ordered, &reversed, &runs}) expectCollatorOrder(*lines, c);
    }
}

TEST(LineOrder, ManyLinesWithLongSharedBeginnings) {
    // Enough lines of other kinds for their keys to be made on two threads; shared beginnings
    // longer than the key bytes an entry holds, twice over.
    // Many lines of both kinds, then of the collator's kind alone.
    const Collation c = Collation::forLocale("en_US");
    std::vector<std::string> lines = mixedLines(60000, 9);
    const std::string shared(60, 'x');
    for (std::size_t i = 0; i < lines.size(); i += 2) lines[i] = (i % 4 == 0 ? "\xC3\xA9" : "e") + shared + lines[i];
    expectCollatorOrder(lines, c);
    for (std::string& line : lines) line = "\xC3\xA0 " + line;
    expectCollatorOrder(lines, c);
}

TEST(LineOrder, NoLinesAndOneLine) {
    const Collation c = Collation::forLocale("");
    expectCollatorOrder({}, c);
    expectCollatorOrder({"only"}, c);
    expectCollatorOrder({"", "", "\xC3\xA9", ""}, c);
}
