// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SortedView.h"

#include "MixedLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace sw;

TEST(SortedView, AgreesWithTheCollatorOnMixedScripts) {
    // Lines of every kind, the ones with accented Latin letters keyed by ranks where the locale
    // has such keys: the view's order, its lookups and its insertions are the collator's.
    for (const char* locale : {"", "de_DE", "fr_CA", "da"}) {
        SCOPED_TRACE(locale);
        const Collation c = Collation::forLocale(locale);
        const auto less = [&c](const std::string& a, const std::string& b) { return c.compare(a, b) < 0; };
        const std::vector<std::string> start = test::mixedLines(1500, 8), more = test::mixedLines(1500, 13);
        std::vector<std::string> expected = start;
        std::stable_sort(expected.begin(), expected.end(), less);
        SortedView view(start, c);
        for (const std::string& line : more) {
            const auto at = std::lower_bound(expected.begin(), expected.end(), line, less);
            const bool absent = at == expected.end() || c.compare(*at, line) != 0;
            ASSERT_EQ(view.contains(line), !absent) << '"' << line << '"';
            ASSERT_EQ(view.insert(line), absent) << '"' << line << '"';
            if (absent) expected.insert(at, line);
            ASSERT_TRUE(view.contains(line)) << '"' << line << '"';
        }
        EXPECT_EQ(std::move(view).take(), expected);
    }
}
