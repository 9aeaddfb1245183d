// SPDX-License-Identifier: GPL-3.0-or-later
// The wildcard matchers on a many-star pattern, and the three filter passes over a generated
// report of a million ROM-like lines, in process (bench/filter_vs_grep.sh times the whole
// command against grep and sort).
#include "core/Collation.h"
#include "core/TagFilter.h"
#include "core/WildcardMatch.h"
#include "core/WildcardPattern.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// 30 stars between single letters, against 10,000 letters that almost match: each star has
// thousands of places to try, which plain recursion explores one combination at a time.
const std::string kManyStars = [] {
    std::string p = "*";
    for (int i = 0; i < 29; ++i) p += "a*";
    return p + "b";
}();
const std::string kLongLine(10000, 'a');
const std::string kLongMatchingLine = std::string(9999, 'a') + "b";

void BM_WildcardMatch30Stars(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sw::wildcardMatch(kLongLine, kManyStars));
}
BENCHMARK(BM_WildcardMatch30Stars)->Unit(benchmark::kMicrosecond);

void BM_WildcardMatch30StarsMatching(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sw::wildcardMatch(kLongMatchingLine, kManyStars));
}
BENCHMARK(BM_WildcardMatch30StarsMatching)->Unit(benchmark::kMicrosecond);

void BM_WildcardPattern30Stars(benchmark::State& state) {
    const sw::WildcardPattern pattern(kManyStars);
    for (auto _ : state) benchmark::DoNotOptimize(pattern.matches(kLongLine));
}
BENCHMARK(BM_WildcardPattern30Stars)->Unit(benchmark::kMicrosecond);

/** A Miss-list header and a million titles with region and dump codes (as bench/make_report.sh makes them). */
const sw::Lines& report() {
    static const sw::Lines lines = [] {
        const char* words[] = {"Super", "Mega",   "Ultra",  "Adventure", "Quest",  "Legend", "Dragon", "Knight",
                               "Castle", "Island", "Racing", "Soccer",    "Tennis", "Ninja",  "Space",  "Star",
                               "Galaxy", "Robot",  "Puzzle", "Pinball",   "Tiger",  "Shadow", "Tower",  "Magic"};
        const char* regions[] = {"(U)", "(E)", "(J)", "(JU)", "(UE)", "(F)", "(G)", "(S)"};
        const char* codes[] = {"[!]",   "[b1]",    "[b2]", "[h1]", "[h2C]", "[t1]", "[o1]",       "[a1]", "[T+Fre]",
                               "(PD)", "(fixed)", "[BF]", "[f1]", "[p1]",  "[x]",  "(bad dump)", "[h1][t1]"};
        std::mt19937 gen(12345);
        const auto pick = [&](auto& from) { return from[gen() % std::size(from)]; };
        sw::Lines out = {" You are missing 1000000 of 2000000 known NES/Famicom roms", ""};
        for (int i = 0; i < 1000000; ++i) {
            std::string line;
            for (unsigned w = 0, n = 3 + gen() % 4; w < n; ++w) line += std::string(w ? " " : "") + pick(words);
            line += " " + std::to_string(gen() % 1000) + " " + pick(regions);
            if (gen() % 10 < 6) line += std::string(" ") + pick(codes);
            out.push_back(std::move(line));
        }
        return out;
    }();
    return lines;
}

sw::filterflags badDumpsHidden() {
    sw::filterflags flags;
    flags[*sw::tagIndex("BD")] = false;
    return flags;
}

void BM_HidePassBadDump(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sw::hidePass(report(), badDumpsHidden(), std::nullopt));
}
BENCHMARK(BM_HidePassBadDump)->Unit(benchmark::kMillisecond);

void BM_ReshowPassAfterHidingBadDump(benchmark::State& state) {
    const sw::Collation collation = sw::Collation::forUserLocale();
    const sw::Lines hidden = sw::hidePass(report(), badDumpsHidden(), std::nullopt);
    for (auto _ : state)
        benchmark::DoNotOptimize(sw::reshowPass(hidden, report(), sw::filterflags{}, collation));
}
BENCHMARK(BM_ReshowPassAfterHidingBadDump)->Unit(benchmark::kMillisecond);

void BM_ShowOnlyPassHacked(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sw::showOnlyPass(report(), "HK", std::nullopt));
}
BENCHMARK(BM_ShowOnlyPassHacked)->Unit(benchmark::kMillisecond);

}  // namespace
