// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a large report: the line reader against a plain std::getline loop.
#include "core/LineReader.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Times two ways of turning one CRLF report into a vector of lines. bigReport writes the file on
// its first call and hands the same path to both benchmarks; its stream is closed when the lambda
// returns, so the text is complete before a reader opens it.
const std::filesystem::path& bigReport() {
    static const std::filesystem::path file = [] {
        auto f = std::filesystem::temp_directory_path() / "shelfwarden-bench-report.txt";
        std::ofstream out(f, std::ios::binary);
        out << " You are missing 1000000 of 2000000 known NES/Famicom\r\n\r\n";
        for (int i = 0; i < 1000000; ++i) out << "Some Game Title Number " << i << " (U) [b" << i % 7 << "]\r\n";
        return f;
    }();
    return file;
}

void BM_ReadLines(benchmark::State& state) {
    for (auto _ : state) {
        auto lines = sw::readLines(bigReport());
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

void BM_GetlineBaseline(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(bigReport(), std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            // std::getline cuts at LF only, so the CR of each CRLF ending is still on the line and
            // has to come off here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_GetlineBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
