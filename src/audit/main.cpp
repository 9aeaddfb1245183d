// SPDX-License-Identifier: GPL-3.0-or-later
// shelfwarden-audit: audits the ROM files of the current directory against a system's DAT.
// Started under a tool's name (DaviNES.exe...) it audits that system.
#include "ArgumentParser.h"
#include "AuditRun.h"
#include "AuditSystem.h"
#include "DirToDat.h"
#include "Messages.h"
#include "ShelfAdd.h"
#include "StopRequest.h"
#include "demo/Demo.h"
#include "digest/HashCache.h"
#include "scan/ProgressChannel.h"
#include "scan/ScanProgress.h"

#include "core/TerminalText.h"
#include "dat/DatImport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

/** Sends a stream through an EscapingBuffer while it lives, then flushes it and gives it its own buffer back. */
class Escaped {
public:
    explicit Escaped(std::ostream& stream) : m_stream(stream), m_own(stream.rdbuf()), m_escaping(m_own) { m_stream.rdbuf(&m_escaping); }
    ~Escaped() {
        m_stream.flush();
        m_stream.rdbuf(m_own);
    }
    Escaped(const Escaped&) = delete;
    Escaped& operator=(const Escaped&) = delete;

private:
    std::ostream& m_stream;
    std::streambuf* m_own;
    sw::EscapingBuffer m_escaping;
};

/** --import-dat: installs each DAT (or each of a zip) for its system; the others still go in when one fails. */
int importDats(const sw::audit::AuditOptions& options, const std::string& program) {
    using namespace sw::audit;
    using namespace sw::dat;
    std::string forced;
    if (!options.system.empty()) {
        const auto system = systemOfShortname(options.system);
        if (!system) {
            said(std::cerr, program) << "'" << options.system << "' is not the short name of a system; the short names are: "
                      << shortnameList() << "\nTry --help.\n";
            return 2;
        }
        forced = system->shortname();
    }
    const std::filesystem::path dir = importDirectory(dataEnvironment());
    if (dir.empty()) {
        said(std::cerr, program) << "neither XDG_DATA_HOME nor HOME is set: no folder to install DATs in\n";
        return 1;
    }
    int status = 0;
    for (const std::filesystem::path& file : options.importDats) {
        const auto imported = sw::dat::importDats(file, dir, forced);
        if (imported) {
            std::cout << importReport(*imported);
        } else {
            said(std::cerr, program) << imported.error().message << "\n";
            status = 1;
        }
    }
    return status;
}

/** Prints an answer on standard output; a failed write (a full disk...) is status 1 with a message. */
int answer(const std::string& text, const std::string& program) {
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout) return 0;
    const int error = errno;
    sw::audit::said(std::cerr, program) << "cannot write to standard output";
    if (error != 0) std::cerr << ": " << std::strerror(error);
    std::cerr << "\n";
    return 1;
}

/** Run before any library's initialisers: a stop request from the program's first moment on is a stop, never an abrupt end. */
void installStopHandlerEarly(int, char**, char**) { sw::audit::installStopHandler(); }
[[gnu::section(".preinit_array"), gnu::used]] void (*kEarlyStopHandler)(int, char**, char**) = installStopHandlerEarly;

}  // namespace

int main(int argc, char** argv) {
    using namespace sw::audit;
    using namespace sw::dat;
    // Names from DATs, archives and the folder may hold control bytes: whatever the tool
    // prints shows them as \xNN, so none reaches the terminal as an escape sequence.
    const Escaped escapedOut(std::cout), escapedErr(std::cerr);
    const ToolLocation tool = locateTool(argc > 0 ? argv[0] : "shelfwarden-audit");
    const std::string program = tool.programName.empty() ? "shelfwarden-audit" : tool.programName;

    auto options = parseArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (!options) {
        said(std::cerr, program) << options.error().message << "\nTry --help.\n";
        return 2;
    }
    if (options->help) return answer(usageText(program), program);
    if (options->version) return answer("shelfwarden-audit " SHELFWARDEN_VERSION "\n", program);
    if (options->clearCache) {
        const std::filesystem::path cache = HashCache::defaultFile();
        if (const sw::Status cleared = HashCache::clear(cache); !cleared) {
            said(std::cerr, program) << cleared.error().message << "\n";
            return 1;
        }
        if (options->clearCacheOnly) {
            said(std::cout, program) << "the digest cache " << cache.string() << " is empty\n";
            return 0;
        }
    }
    if (!options->makeDemo.empty()) {
        // The demo's tool links point at this very binary, wherever it was started from.
        std::error_code ec;
        const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) {
            said(std::cerr, program) << "cannot tell where this program lies: " << ec.message() << "\n";
            return 1;
        }
        const auto made = makeDemo(options->makeDemo, binary);
        if (!made) {
            said(std::cerr, program) << made.error().message << "\n";
            return 1;
        }
        std::cout << demoGuide(*made);
        return 0;
    }
    if (!options->importDats.empty()) return importDats(*options, program);
    if (options->add) {
        std::error_code ec;
        const std::filesystem::path binary = std::filesystem::canonical("/proc/self/exe", ec);
        if (ec) {
            said(std::cerr, program) << "cannot tell where this program lies: " << ec.message() << "\n";
            return 1;
        }
        AddContext context{dataEnvironment(), std::cout, std::cerr, program, binary};
        context.stop = &stopRequest();
        ProgressChannel channel = ProgressChannel::fromEnvironment();
        if (channel.enabled()) context.progressChannel = &channel;
        if (!options->noCache) context.cacheFile = HashCache::defaultFile();
        return runAdd(*options, context);
    }
    const auto system = options->system.empty() ? systemOfProgramName(program) : systemOfShortname(options->system);
    if (!system) {
        said(std::cerr, program)
                  << (options->system.empty() ? "cannot tell the system from the program name; start it as one of the tool "
                                                "names (DaviNES.exe...) or give --system SHORT"
                                              : "'" + options->system + "' is not the short name of a system; the short names are: " +
                                                    shortnameList())
                  << "\nTry --help.\n";
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path workdir = std::filesystem::current_path(ec);
    if (ec) {
        said(std::cerr, program) << "cannot tell the current directory: " << ec.message() << "\n";
        return 1;
    }
    RunContext context{workdir, tool, dataEnvironment(), std::cout, std::cerr};
    context.progress = ScanProgress::stderrIsTerminal();
    context.stop = &stopRequest();
    ProgressChannel channel = ProgressChannel::fromEnvironment();
    if (channel.enabled()) context.progressChannel = &channel;
    if (!options->noCache) context.cacheFile = HashCache::defaultFile();
    if (options->dir2dat) return runDirToDat(*options, *system, context);
    return runAudit(*options, *system, context);
}
