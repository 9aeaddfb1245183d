// SPDX-License-Identifier: GPL-3.0-or-later
// The shelf of 19 systems with 100,000-line Miss lists and large DATs: it reads first lines,
// headers and file times only, against reading every report whole.
#include "dat/ToolDats.h"

#include "core/Catalogue.h"
#include "core/LineReader.h"
#include "core/Shelf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Times computing the shelf table against reading each system's Miss list in full, on one set of
// files kept on disk. shelfData creates the files once per process and returns the records, the
// data environment and the root folder that both benchmarks work from. The shelf benchmark passes
// these on through ShelfSources, while the other builds each report's path from the record's ROM
// folder and short name.
struct ShelfData {
    sw::SystemRecords systems;
    sw::dat::DataEnvironment env;
    fs::path root;
};

const ShelfData& shelfData() {
    static const ShelfData data = [] {
        ShelfData d;
        d.root = fs::path(SW_BENCH_DATA) / "shelf";
        // The DATs written below go under the first of these folders, "data"; "nosys" and "home"
        // are not created here.
        d.env = {(d.root / "data").string(), (d.root / "nosys").string(), (d.root / "home").string()};
        const fs::path dats = d.root / "data/shelfwarden/dats";
        fs::create_directories(dats);
        const fs::path tool = d.root / "shelfwarden-audit";
        std::ofstream(tool) << "#!/bin/sh\n";
        for (int record = 0; record < sw::kSystemCount; ++record) {
            // The record is filled through a reference into d.systems, so the folder and tool path
            // set below land in the returned data.
            sw::SystemRecord& r = d.systems[static_cast<std::size_t>(record)] = sw::SystemRecord::defaults(record);
            const std::string shortname = r.shortnameText();
            const fs::path roms = d.root / "roms" / shortname;
            fs::create_directories(roms);
            r.setRomdir(roms.string());
            r.setToolpath(tool.string());
            // A list left by an earlier run is kept, which spares writing it again. After a change
            // to the generated text the old file must be deleted, or the new text never appears.
            // The DATs below follow the same rule.
            if (!fs::exists(roms / (shortname + "Miss.txt"))) {
                std::ofstream miss(roms / (shortname + "Miss.txt"), std::ios::binary);
                miss << " You are missing 100000 of 150000 known " << shortname << "\r\n\r\n";
                for (int i = 0; i < 100000; ++i) miss << "Some Game Title Number " << i << " (U) [b" << i % 7 << "]\r\n";
            }
            if (!fs::exists(dats / (shortname + ".dat"))) {
                std::ofstream dat(dats / (shortname + ".dat"), std::ios::binary);
                dat << "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Maker - " << shortname
                    << "</name><version>20240101</version></header>\n";
                for (int i = 0; i < 10000; ++i)
                    dat << "<game name=\"Game " << i << "\"><rom name=\"g" << i << ".bin\" size=\"4096\" crc=\"0000abcd\"/></game>\n";
                dat << "</datafile>\n";
            }
        }
        return d;
    }();
    return data;
}

void BM_ShelfOfNineteenSystems(benchmark::State& state) {
    const ShelfData& d = shelfData();
    sw::ShelfSources sources;
    sources.base = d.root;
    sources.home = d.root / "home";
    sources.isReadOnlyMedium = [](const fs::path&) { return false; };
    // Capturing d by reference is sound because it refers to the static inside shelfData, which
    // outlives the benchmark.
    sources.datsOf = [&d](const sw::SystemRecord& record) { return sw::dat::shelfDat(record, d.env); };
    for (auto _ : state) {
        sw::ShelfTable table = sw::computeShelf(d.systems, sources);
        // A system left out would make the shelf look faster than it is, so a short count ends the
        // benchmark with an error.
        if (table.runCount != sw::kSystemCount) state.SkipWithError("a system was not read");
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_ShelfOfNineteenSystems)->Unit(benchmark::kMillisecond);

// What a shelf that read each report whole would cost.
void BM_ReadingEveryReportWhole(benchmark::State& state) {
    const ShelfData& d = shelfData();
    for (auto _ : state) {
        // The sum gives the loop a result to keep; a report that cannot be read adds nothing to
        // it.
        std::size_t lines = 0;
        for (const sw::SystemRecord& r : d.systems)
            if (auto all = sw::readLines(fs::path(r.romdirText()) / (r.shortnameText() + "Miss.txt"))) lines += all->size();
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReadingEveryReportWhole)->Unit(benchmark::kMillisecond);

}  // namespace
