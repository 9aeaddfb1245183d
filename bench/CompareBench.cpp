// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison's parts (sort keys, the whole set comparison) and the category lookup, on
// made-up names shaped like ROM names.
#include "core/Categories.h"
#include "core/Collation.h"
#include "core/MissCompare.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Times sort-key building, the comparison of two name lists, and category lookup both straight
// from a table and through a prebuilt matcher. makeNames strings names together from the words and
// tags here, lists turns two such sets into a partly overlapping pair, and each benchmark fetches
// its names before its timed loop. The lists and the collation are function-level statics, built
// on first use and shared by the benchmarks.
const char* const kWords[] = {"Adventure", "Blocky", "Castle", "Dragon", "Eagle", "Fever", "Ghost", "Hero",
                              "Island",    "Jungle", "Kart",   "Legend", "Maze",  "Ninja", "Ocean", "Quest",
                              "Racer",     "Saga",   "Tank",   "Turbo",  "Valley", "Wizard", "Zone", "Café"};
const char* const kTags[] = {"(U)", "(E)", "(J)", "(U) [!]", "(E) [b1]", "(PD)"};

// The number in a name is drawn below 4 * n, so 100000 names use 0 to 399999. A given seed yields
// the same names on each run, which keeps timings comparable.
std::vector<std::string> makeNames(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::string> names(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string& s = names[i];
        for (int w = 0; w < 3; ++w) s.append(kWords[gen() % std::size(kWords)]).append(" ");
        s.append(std::to_string(gen() % (4 * n))).append(" ").append(kTags[gen() % std::size(kTags)]);
    }
    return names;
}

/** Two lists sharing 70 % of their names, one in twenty of those in other letter case. */
const std::pair<std::vector<std::string>, std::vector<std::string>>& lists(std::size_t n) {
    static std::pair<std::vector<std::string>, std::vector<std::string>> l;
    // Only one pair is kept: a call with another n rebuilds it in place, which changes what
    // references returned earlier refer to.
    if (l.first.size() != n) {
        l.first = makeNames(n, 1);
        l.second = makeNames(n, 2);
        // For n = 100000 this copies 70000 names and upper-cases 3500 of them. Only the bytes a to
        // z change, so the é of "Café" stays as it is.
        for (std::size_t i = 0; i < n * 7 / 10; ++i) {
            l.second[i] = l.first[i];
            if (i % 20 == 0)
                for (char& c : l.second[i]) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        // Without the shuffle each shared name would stand at the same index in both lists.
        std::shuffle(l.second.begin(), l.second.end(), std::mt19937(3));
    }
    return l;
}

const sw::Collation& collation() {
    static const sw::Collation c = sw::Collation::forLocale("en_US");
    return c;
}

void BM_SortKeys(benchmark::State& state) {
    const auto& names = lists(static_cast<std::size_t>(state.range(0))).first;
    std::string keys;
    for (auto _ : state) {
        // Clearing keeps the buffer, so later passes do not pay for growing it again.
        keys.clear();
        for (const std::string& n : names) collation().appendSortKey(n, keys);
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_SortKeys)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CompareNames(benchmark::State& state) {
    const auto& [a, b] = lists(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto r = sw::comparenames(a, b, collation());
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (a.size() + b.size())));
}
BENCHMARK(BM_CompareNames)->Arg(100000)->Unit(benchmark::kMillisecond);

/** 49 categories keyed on words of the names, as a category file's section has them. */
sw::CategoryTable table49() {
    sw::CategoryTable t;
    for (int i = 0; i < 49; ++i) {
        // Three shapes of pattern come out: i = 0 gives "*Adventure *", i = 24 wraps round to
        // "*Adventure*", and i = 44 (word 20) gives "*Valley*(J)*".
        const std::string key = std::string(kWords[i % std::size(kWords)]) + (i < 24 ? " " : "") + (i >= 44 ? "*(J)" : "");
        t.push_back({"*" + key + "*", "Dir" + std::to_string(i) + "/"});
    }
    return t;
}

void BM_CategoryOf(benchmark::State& state) {
    const auto& names = lists(100000).first;
    const auto table = table49();
    for (auto _ : state)
        for (const std::string& n : names) benchmark::DoNotOptimize(sw::categoryof(table, n));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_CategoryOf)->Unit(benchmark::kMillisecond);

void BM_CategoryMatcher(benchmark::State& state) {
    const auto& names = lists(100000).first;
    // Built before the loop, so the time covers lookups only, over the same names and table as
    // BM_CategoryOf.
    const sw::CategoryMatcher matcher(table49());
    for (auto _ : state)
        for (const std::string& n : names) benchmark::DoNotOptimize(matcher.categoryof(n));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_CategoryMatcher)->Unit(benchmark::kMillisecond);

}  // namespace
