// shelfwarden-audit: audits the ROM files of the current directory against a system's DAT.
// Started under a tool's name (DaviNES.exe...) it audits that system.
#include "ArgumentParser.h"
#include "AuditRun.h"
#include "Demo.h"
#include "HashCache.h"
#include "ScanProgress.h"
#include "SystemNames.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace sw::audit;
    const ToolLocation tool = locateTool(argc > 0 ? argv[0] : "shelfwarden-audit");
    const std::string program = tool.programName.empty() ? "shelfwarden-audit" : tool.programName;

    auto options = parseArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (!options) {
        std::cerr << program << ": " << options.error().message << "\n\n" << usageText(program);
        return 2;
    }
    if (options->help) {
        std::cout << usageText(program);
        return 0;
    }
    if (options->version) {
        std::cout << "shelfwarden-audit 1.5\n";
        return 0;
    }
    if (options->clearCache) {
        const std::filesystem::path cache = HashCache::defaultFile();
        if (const sw::Status cleared = HashCache::clear(cache); !cleared) {
            std::cerr << program << ": " << cleared.error().message << "\n";
            return 1;
        }
        if (options->clearCacheOnly) {
            std::cout << program << ": the digest cache " << cache.string() << " is empty\n";
            return 0;
        }
    }
    if (!options->makeDemo.empty()) {
        // The demo's tool links point at this very binary, wherever it was started from.
        std::error_code ec;
        const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) {
            std::cerr << program << ": cannot tell where this program lies: " << ec.message() << "\n";
            return 1;
        }
        const auto made = makeDemo(options->makeDemo, binary);
        if (!made) {
            std::cerr << program << ": " << made.error().message << "\n";
            return 1;
        }
        std::cout << demoGuide(*made);
        return 0;
    }
    const auto system = options->system.empty() ? systemOfProgramName(program) : systemOfShortname(options->system);
    if (!system) {
        std::cerr << program << ": "
                  << (options->system.empty() ? "cannot tell the system from the program name; start it as one of the tool "
                                                "names (DaviNES.exe...) or give --system SHORT"
                                              : "'" + options->system + "' is not the short name of a system (NES, SNES, GBx...)")
                  << "\n";
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path workdir = std::filesystem::current_path(ec);
    if (ec) {
        std::cerr << program << ": cannot tell the current directory: " << ec.message() << "\n";
        return 1;
    }
    RunContext context{workdir, tool, dataEnvironment(), std::cout, std::cerr};
    context.progress = ScanProgress::stderrIsTerminal();
    if (!options->noCache) context.cacheFile = HashCache::defaultFile();
    return runAudit(*options, *system, context);
}
