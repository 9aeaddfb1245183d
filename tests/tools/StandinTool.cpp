// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the per-system audit tools, for end-to-end tests. Started under any catalogue
// tool name (DaviNES.exe, DaviN64.exe...), it honours the tools' invocation: the verb with an
// optional "d", then " SEP" + character, " changes"/" changesnew" with "-", " dirs", " deep".
// It writes the reports of the verb into its working directory, makes the Ren/Chk folders for
// the renaming and moving verbs, and appends its arguments and working directory to
// "standin-calls.txt" there, followed by "db" when a database named after the system
// (SHORT.dat, any case) lies beside the program. STANDIN_SLEEP_MS makes it sleep first, STANDIN_EXIT makes it end
// with that status, STANDIN_CRASH makes it abort, STANDIN_NOLIST makes it write no report and
// STANDIN_BADHEADER gives its Miss list a first line without numbers. STANDIN_SAY is written to
// its error output before it ends. STANDIN_PROGRESS=N makes it report N steps of reading on the
// descriptor SHELFWARDEN_PROGRESS_FD names, 100 ms apart; SIGTERM then ends it with status 5
// after the step under way, as the program's own tool does. Its last line of standard output is a
// summary, as the program's own tool gives. Asked to "add" (--shelf DIR [--move|--link]
// [--dry-run] FOLDER), it writes no report and prints a fixed plan for FOLDER: the steps under
// their systems' headings in a dry run, then the summary lines; STANDIN_SAY and STANDIN_EXIT
// count there too.
#include "core/Catalogue.h"
#include "core/TextUtil.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_stop{false};
extern "C" void onTerm(int) { g_stop.store(true); }

/** Reports `steps` steps of reading on the progress descriptor; false when stopped on request. */
bool reportProgress(int steps) {
    const char* fdText = std::getenv("SHELFWARDEN_PROGRESS_FD");
    const int fd = fdText ? std::atoi(fdText) : -1;
    std::signal(SIGTERM, onTerm);
    std::signal(SIGPIPE, SIG_IGN);
    for (int k = 0; k <= steps; ++k) {
        if (g_stop.load()) return false;
        const std::string line = "progress reading " + std::to_string(k) + " " + std::to_string(steps) + " " +
                                 std::to_string(k * 1000000) + " " + std::to_string(steps * 1000000) + " " +
                                 std::to_string(steps - k) + "\n";
        if (fd > 2) (void)!::write(fd, line.data(), line.size());
        if (k < steps) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The system name each Miss list carries, as the program's Miss-list reader knows them.
const char* missName(std::string_view shortname) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"CPC", "Amstrad CPC Disk"},   {"2600", "Atari 2600"},     {"5200", "Atari 5200"},
        {"7800", "Atari 7800"},        {"Jag", "Atari Jaguar"},    {"LYNX", "Atari Lynx"},
        {"Col", "ColecoVision"},       {"INTV", "Mattel Intellivision"}, {"N64", "Nintendo 64"},
        {"GBx", "Gameboy"},            {"NES", "NES/Famicom"},     {"SNES", "Super NES/Famicom"},
        {"VBoy", "Nintendo Virtual Boy"}, {"Oric", "Oric Tape"},   {"GG", "Sega Game Gear"},
        {"Gen", "Sega Genesis/MegaDrive/32X"}, {"SMS", "Sega Master System/SG-1000/SC-3000"},
        {"NGPx", "SNK NeoGeo Pocket/Pocket"}, {"PCE", "PC Engine"}};
    for (const auto& [s, name] : kNames)
        if (shortname == s) return name;
    return "Unknown";
}

const std::vector<std::string> kKnown{"Alpha Quest (U) [!]", "Beta Racer (E) [b1]", "Castle Mania (J)",
                                      "Delta Force (U) [h1C]", "Echo Island (PD)",  "Foxtrot Golf (W) [o1]",
                                      "Gamma Zero (JU) [t1]"};

void writeLines(const fs::path& file, const std::string& header, const std::vector<std::string>& lines) {
    std::ofstream out(file, std::ios::binary);
    if (!header.empty()) out << header << "\r\n\r\n";
    for (const auto& l : lines) out << l << "\r\n";
}

/** The answer to "add": a fixed plan over the folder given last. */
int add(int argc, char** argv) {
    bool dryRun = false;
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]) == "--dry-run") dryRun = true;
    const std::string folder = argc > 2 ? argv[argc - 1] : "";
    if (dryRun)
        std::cout << "[NES]\n"
                  << folder << "/alpha.nes -> NESRen/Alpha Quest (U) [!].nes\n"
                  << folder << "/echo.nes -> NESRen/Echo Island (PD).nes\n"
                  << "Name taken, not moved: " << folder << "/castle.nes\n"
                  << "[SNES]\n"
                  << folder << "/gamma.sfc -> SNESRen/Gamma Zero (JU) [t1].sfc\n";
    std::cout << "NES: 2 added, 1 already had, 1 refused\n"
              << "SNES: 1 added, 0 already had, 0 refused\n"
              << "Total: 3 added, 1 already had, 1 refused; 2 files no DAT knows (ShelfUnknown.txt)\n";
    if (dryRun) std::cout << "dry run: nothing was changed\n";
    std::cout << std::flush;
    if (const char* say = std::getenv("STANDIN_SAY")) std::cerr << say << std::flush;
    if (const char* status = std::getenv("STANDIN_EXIT")) return std::atoi(status);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = fs::path(argv[0]).filename().string();
    std::string shortname;
    for (const auto& row : sw::catalogue())
        if (sw::equalsIgnoreCase(row.exe, self)) shortname = std::string(row.shortname);
    if (shortname.empty()) {
        std::cerr << self << ": not named after an audit tool\n";
        return 2;
    }
    const fs::path here = fs::current_path();
    {
        std::ofstream calls(here / "standin-calls.txt", std::ios::app);
        calls << self << '\t' << here.string();
        for (int i = 1; i < argc; ++i) calls << '\t' << argv[i];
        std::error_code ec;
        const fs::path dir = fs::absolute(argv[0], ec).parent_path();
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (sw::equalsIgnoreCase(it->path().filename().string(), shortname + ".dat")) calls << "\tdb";
        calls << '\n';
    }
    if (const char* ms = std::getenv("STANDIN_SLEEP_MS")) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
    if (std::getenv("STANDIN_CRASH")) std::abort();
    if (const char* steps = std::getenv("STANDIN_PROGRESS"); steps && !reportProgress(std::atoi(steps))) {
        std::cout << self << ": stopped on request before anything was changed" << std::endl;
        return 5;
    }

    if (argc > 1 && std::string_view(argv[1]) == "add") return add(argc, argv);
    if (std::getenv("STANDIN_NOLIST")) return 0;
    std::string verb = argc > 1 ? argv[1] : "";
    if (verb.size() > 1 && verb.back() == 'd' && verb != "movebad" && verb != "renamebad") verb.pop_back();
    bool changes = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.starts_with("changes")) changes = true;
    }
    // Whatever lies in the directory is "had"; the rest of the known list is missing.
    std::vector<std::string> have, miss;
    for (const auto& name : kKnown) (fs::exists(here / (name + ".nes")) ? have : miss).push_back(name);
    writeLines(here / (shortname + "Have.txt"), "", have);
    writeLines(here / (shortname + "Miss.txt"),
               std::getenv("STANDIN_BADHEADER")
                   ? std::string(" You are missing some known roms")
                   : " You are missing " + std::to_string(miss.size()) + " of " + std::to_string(kKnown.size()) +
                         " known " + missName(shortname),
               miss);
    if (verb == "rename" || verb == "move") fs::create_directory(here / (shortname + "Ren"));
    if (verb == "renamebad" || verb == "movebad") fs::create_directory(here / (shortname + "Chk"));
    if (changes) writeLines(here / (shortname + "Log.txt"), "", {"changes logged"});
    if (verb == "scan" || verb == "scannew") writeLines(here / (shortname + "Scan.txt"), "", {"scan report"});
    if (shortname == "N64") writeLines(here / "N64Miss-groupinfo.txt", "", {"group info"});
    writeLines(here / ("Davi" + shortname + ".db"), "", {"database"});
    if (const char* say = std::getenv("STANDIN_SAY")) std::cerr << say << std::flush;
    std::cout << self << ": reading the folder\n"
              << self << ": " << have.size() << " of " << kKnown.size() << " known games found" << std::endl;
    if (const char* status = std::getenv("STANDIN_EXIT")) return std::atoi(status);
    return 0;
}
