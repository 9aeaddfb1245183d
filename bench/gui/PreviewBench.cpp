// SPDX-License-Identifier: GPL-3.0-or-later
// How long the preview of a run of 10,000 steps (or the count given with --steps=N) takes to
// open: the steps file read, the plan grouped, the window's model built and shown with every
// group expanded; and one keystroke of the filter over it. Runs on the offscreen platform.
//
//   preview_bench [--steps=N] [benchmark options]
#include "gui/TPreview.h"

#include "core/PlanSteps.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::size_t g_steps = 10000;

/** A plan as a rename of a large collection gives: mostly moves, some archives, their originals, refusals and notes. */
std::vector<sw::PlanStep> madeUpPlan(std::size_t count) {
    static const char* const kKinds[] = {"move", "move", "move", "archive written", "original removed", "refused", "noted", "copy"};
    std::vector<sw::PlanStep> steps;
    steps.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string kind = kKinds[i % 8];
        const std::string name = "Some Game Title " + std::to_string(i) + " (U) [!]";
        steps.push_back({kind, "NES", "incoming/dump " + std::to_string(i) + ".nes", kind == "noted" ? "" : "NESRen/" + name + ".nes",
                         kind == "refused" ? "name taken" : kind == "noted" ? "a name was changed for the file system" : ""});
    }
    return steps;
}

fs::path stepsFile() {
    static const fs::path file = [] {
        const fs::path f = fs::temp_directory_path() / "shelfwarden-preview-bench.jsonl";
        std::ofstream(f, std::ios::binary) << sw::stepsText(sw::StepsRun::planned, madeUpPlan(g_steps));
        return f;
    }();
    return file;
}

void ReadStepsFile(benchmark::State& state) {
    const fs::path file = stepsFile();
    for (auto _ : state) {
        auto read = sw::readStepsFile(file);
        if (!read) state.SkipWithError(read.error().message.c_str());
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g_steps));
}
BENCHMARK(ReadStepsFile)->Unit(benchmark::kMillisecond);

void OpenPreview(benchmark::State& state) {
    const fs::path file = stepsFile();
    sw::PreviewLogic logic;
    sw::TPreview window(logic);
    for (auto _ : state) {
        auto read = sw::readStepsFile(file);
        logic.FormShow(std::move(read->steps), "DaviNES.exe rename in /roms", {}, {});
        window.present();
        QApplication::processEvents();
        // Laid out and painted: what the user sees.
        window.view()->viewport()->repaint();
        state.PauseTiming();
        window.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g_steps));
}
BENCHMARK(OpenPreview)->Unit(benchmark::kMillisecond);

void FilterKeystroke(benchmark::State& state) {
    sw::PreviewLogic logic;
    sw::TPreview window(logic);
    logic.FormShow(madeUpPlan(g_steps), "", {}, {});
    window.present();
    QApplication::processEvents();
    bool odd = false;
    for (auto _ : state) {
        // A text most rows hold, then one that keeps a tenth of them.
        window.filterField()->clear();
        QTest::keyClicks(window.filterField(), odd ? QStringLiteral("9") : QStringLiteral("Title"));
        window.view()->viewport()->repaint();
        odd = !odd;
    }
}
BENCHMARK(FilterKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--steps=", 8) == 0) g_steps = std::strtoul(argv[i] + 8, nullptr, 10);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove(stepsFile());
    return 0;
}
