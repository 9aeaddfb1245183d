// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the games window on a system of 100,000 games (or the count given with --games=N):
// the audit tool's CSV report read, the window's lines made and the table shown and painted
// once; then a filter typed over all of them, and a click on a heading. Offscreen platform.
#include "gui/TGames.h"

#include "FakeDesktop.h"

#include "core/Curator.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Times four steps of the games window: reading the CSV, opening the window, changing the filter
// and sorting a column. report writes the CSV once per process, and each benchmark parses it into
// a table; the window benchmarks then hand that table to the logic and have the lines built from
// it. This count sizes the report, so main sets it before any benchmark runs.
int gameCount = 100000;

/** A report as the tool writes one: a tenth of the names quoted, some games in zips, duplicates, unknown files. */
fs::path report() {
    // The file is written on the first call only, so a later change of gameCount would have no
    // effect on it. The count is part of the file name, which keeps reports of different sizes
    // apart.
    static const fs::path file = [] {
        const fs::path dir = fs::path(SW_BENCH_DATA) / "games";
        fs::create_directories(dir);
        const fs::path csv = dir / ("games-" + std::to_string(gameCount) + ".csv");
        std::ofstream out(csv, std::ios::binary);
        out << "system,game,status,path,roms,missing_roms,regions,languages,kinds,chosen\r\n";
        static const char* const kRegions[][2] = {{"USA", "En"}, {"EUR", "En; Fr; De"}, {"JPN", "Ja"}, {"USA; EUR", "En"}};
        for (int i = 0; i < gameCount; ++i) {
            const auto& region = kRegions[i % 4];
            // The quotes are needed because this title holds a comma, which would otherwise split
            // the field: i = 3 gives "Title, The 3 (USA; EUR)".
            const std::string name = i % 10 == 3 ? "\"Title, The " + std::to_string(i) + " (" + region[0] + ")\""
                                                 : "Some Game Title " + std::to_string(i) + " (" + region[0] + ")";
            const std::string plain = "Some Game Title " + std::to_string(i);
            // Of every five games one is had in a zip, one is had as a loose file, one is
            // incomplete and two are missing.
            switch (i % 5) {
            case 0: out << "NES," << name << ",had," << plain << ".zip/" << plain << ".nes,1/1,," << region[0] << "," << region[1] << ",,yes\r\n"; break;
            case 1: out << "NES," << name << ",had,misc/dump" << i << ".nes,1/1,," << region[0] << "," << region[1] << ",,no\r\n"; break;
            case 2: out << "NES," << name << ",incomplete,multi/" << i << ".zip/a.prg,1/2,b.chr," << region[0] << "," << region[1] << ",,yes\r\n"; break;
            default: out << "NES," << name << ",missing,,0/1,," << region[0] << "," << region[1] << ",,no\r\n"; break;
            }
            // Multiples of 50 are also multiples of 5, so a duplicate row always repeats a game
            // that is had. With 100000 games that makes 2000 duplicates, and 102100 rows with the
            // unknown files below.
            if (i % 50 == 0) out << "NES," << name << ",duplicate,copies/" << i << ".nes,1/1,," << region[0] << "," << region[1] << ",,\r\n";
        }
        for (int i = 0; i < 100; ++i) out << "NES,,unknown,stray" << i << ".bin,,,,,,\r\n";
        return csv;
    }();
    return file;
}

// Member order matters: games is constructed from state and desktop, so they must be declared
// first, and they are then destroyed after it.
struct Window {
    sw::test::FakeDesktop desktop;
    sw::curator state;
    sw::TGames games{state, desktop};
};

void BM_ReadGamesCsv(benchmark::State& state) {
    // Called before the loop so that writing the file is not timed.
    const fs::path csv = report();
    for (auto _ : state) {
        auto table = sw::readGamesCsv(csv, {});
        if (!table) state.SkipWithError(table.error().message.c_str());
        benchmark::DoNotOptimize(table);
    }
    state.counters["games"] = gameCount;
}

void BM_OpenGamesWindow(benchmark::State& state) {
    const fs::path csv = report();
    for (auto _ : state) {
        // A new window for each pass, so that none starts with lines or layout left from the last
        // one.
        Window w;
        auto table = sw::readGamesCsv(csv, {});
        if (!table) state.SkipWithError(table.error().message.c_str());
        w.games.logic().show(std::move(*table));
        w.games.showLines();
        w.games.show();
        // Painted once, as the user first sees it.
        benchmark::DoNotOptimize(w.games.grab());
        // Closing is not part of opening, so the clock stands still for it.
        state.PauseTiming();
        w.games.close();
        state.ResumeTiming();
    }
    state.counters["games"] = gameCount;
}

void BM_FilterKeystroke(benchmark::State& state) {
    Window w;
    auto table = sw::readGamesCsv(report(), {});
    if (!table) return state.SkipWithError(table.error().message.c_str());
    w.games.logic().show(std::move(*table));
    w.games.showLines();
    w.games.show();
    bool flip = false;
    for (auto _ : state) {
        // One letter more or less over every line, as a typist goes.
        w.games.model()->update([&] { w.games.logic().setFilter(flip ? "title 12" : "title 1", std::nullopt, ""); });
        // Alternating the text means each pass sets a filter different from the one in place.
        flip = !flip;
        // Grabbing the viewport makes the table paint within the timed pass, even with no screen.
        benchmark::DoNotOptimize(w.games.table()->viewport()->grab());
    }
    state.counters["games"] = gameCount;
}

// The window is never shown or grabbed here, so the figure is for the model's sort and not for
// painting.
void BM_SortByHeading(benchmark::State& state) {
    Window w;
    auto table = sw::readGamesCsv(report(), {});
    if (!table) return state.SkipWithError(table.error().message.c_str());
    w.games.logic().show(std::move(*table));
    w.games.showLines();
    bool descending = false;
    for (auto _ : state) {
        w.games.model()->sort(static_cast<int>(sw::GameColumn::game), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // Turning the direction round keeps a pass from asking for the order the last one left.
        descending = !descending;
    }
    state.counters["games"] = gameCount;
}

BENCHMARK(BM_ReadGamesCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGamesWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByHeading)->Unit(benchmark::kMillisecond);

}  // namespace

// The platform variable has to be set before QApplication is constructed, since Qt picks its
// platform plugin there, and the application has to exist before a benchmark creates a widget.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The prefix is eight characters long, so "--games=5000" leaves "5000" for atoi. Text that is
    // no number gives 0, and the report then holds only its heading and the 100 unknown files.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--games=", 8) == 0) gameCount = std::atoi(argv[i] + 8);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
