// SPDX-License-Identifier: GPL-3.0-or-later
// Rebuilds a made-up archive: the input is a zip, and the DAT is made from it, each member a
// ROM of one of three games the input's own bytes choose (so members are renamed, games split
// out and originals rewritten or kept). "rename" is then planned and carried out in a fresh
// folder. Whatever the archive holds, the run ends, changes nothing outside the folder, and
// every member that could be read before is still readable in the folder after.
#include "AuditRun.h"
#include "AuditSystem.h"
#include "FuzzFile.h"
#include "archive/ZipArchive.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace sw::audit;

constexpr std::uint64_t kMaxMember = 1 << 20;

/** The bytes of every member of a zip the reader reads whole. */
void readableMembers(const fs::path& file, std::set<std::string>& into) {
    auto zip = ZipArchive::open(file);
    if (!zip) return;
    for (const auto& group : distinctData(zip->members())) {
        const ZipMember& m = zip->members()[group.front()];
        if (m.size > kMaxMember) continue;
        std::string bytes;
        if (zip->read(m, [&](std::span<const std::uint8_t> b) { bytes.append(b.begin(), b.end()); })) into.insert(bytes);
    }
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/** Every file below `dir` but those below `skip`, with its bytes. */
std::set<std::pair<std::string, std::string>> snapshot(const fs::path& dir, const fs::path& skip) {
    std::set<std::pair<std::string, std::string>> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        files.emplace(it->path().string(), it->is_regular_file() ? readFile(it->path()) : std::string());
    }
    return files;
}

std::string hex8(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto zip = ZipArchive::fromBytes(input, "in.zip");
    if (!zip || zip->members().empty() || zip->members().size() > 16) return 0;

    std::string dat = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Fuzz</name></header>\n";
    for (int g = 0; g < 3; ++g) {
        dat += "<game name=\"Game " + std::to_string(g) + "\"><description>g</description>\n";
        for (std::size_t k = 0; k < zip->members().size(); ++k) {
            const ZipMember& m = zip->members()[k];
            if (data[(k * 7) % size] % 3 != g) continue;
            dat += "<rom name=\"Rom " + std::to_string(k) + ".nes\" size=\"" + std::to_string(m.size) + "\" crc=\"" + hex8(m.crc) + "\"/>\n";
        }
        dat += "</game>\n";
    }
    dat += "</datafile>\n";

    const fs::path run = fuzzDir() / "run", roms = run / "roms";
    std::error_code ec;
    fs::remove_all(run, ec);
    fs::create_directories(roms);
    fs::create_directories(run / "outside");
    writeFuzzFile("run/outside/keep.nes", data, size);
    writeFuzzFile("run/NES.dat", reinterpret_cast<const std::uint8_t*>(dat.data()), dat.size());
    writeFuzzFile("run/roms/in.zip", data, size);
    std::set<std::string> before;
    readableMembers(roms / "in.zip", before);
    const auto outside = snapshot(run, roms);

    auto options = parseArguments({"rename", "--no-cache", "--dat", (run / "NES.dat").string()});
    const auto system = systemOfShortname("NES");
    if (!options || !system) __builtin_trap();
    std::ostringstream out, err;
    const sw::dat::ToolLocation tool{std::string(system->exe()), run / "tool", run / "tool"};
    const sw::dat::DataEnvironment env{(run / "data").string(), (run / "shared").string(), (run / "home").string()};
    RunContext context{roms, tool, env, out, err};
    context.readOnly = [](const fs::path&) { return false; };
    context.writable = [](const fs::path&) { return true; };
    runAudit(*options, *system, context);

    if (snapshot(run, roms) != outside) __builtin_trap();
    std::set<std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(roms)) {
        if (!entry.is_regular_file()) continue;
        after.insert(readFile(entry.path()));
        readableMembers(entry.path(), after);
    }
    for (const std::string& bytes : before)
        if (!after.contains(bytes)) __builtin_trap();
    return 0;
}
