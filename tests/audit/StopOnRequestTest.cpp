// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM or SIGINT at chosen moments of a rename, told by the tool's own progress stream: while it reads,
// nothing changes and the reports of the run before stay; while it applies its plan, the step
// under way is finished, the Log lists exactly what was done, and nothing of the collection is
// lost. Either way the tool ends with status 5.
#include "AuditFixture.h"
#include "StopRequest.h"

#include "core/ToolProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sw::audit::test {
namespace {

namespace fs = std::filesystem;
using sw::test::readBytes;

constexpr int kLoose = 2400;
constexpr int kZips = 40;  // of three games each

struct Stopped {
    int status = -1;
    std::vector<ToolProgress> seen;
};

/**
 * Runs a rename in the bench's ROM folder with the progress stream on a pipe, and sends `signal`
 * (SIGTERM unless told) `delay` after the first report of `phase`.
 */
Stopped renameAndStop(AuditBench& bench, ToolPhase phase, std::chrono::microseconds delay, int signal = SIGTERM) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe");
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(ends[1]), dat = (bench.tool() / "NES.dat").string();
    const std::string home = bench.home().string(), data = (bench.home() / "data").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv(kProgressFdVariable, fd.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", data.c_str(), 1);
        // As a terminal's foreground job has it, whatever this test was started with.
        ::signal(SIGINT, SIG_DFL);
        if (::chdir(bench.roms().c_str()) == 0)
            ::execl(SW_AUDIT, SW_AUDIT, "--system", "NES", "--dat", dat.c_str(), "--no-cache", "rename", "changes",
                    static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    Stopped result;
    std::string pending;
    bool sent = false;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const auto report = parseProgressLine(pending.substr(0, end));
            if (!report) continue;
            result.seen.push_back(*report);
            if (!sent && report->phase == phase) {
                std::this_thread::sleep_for(delay);
                ::kill(pid, signal);
                sent = true;
            }
        }
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

/** A collection of loose dumps and zips of three games each, its DAT, and a Have list of an earlier run. */
void makeCollection(AuditBench& bench) {
    std::vector<GameSpec> games;
    for (int i = 0; i < kLoose; ++i) {
        games.push_back({"Loose " + std::to_string(i) + " (U)", romBytes(i, 512)});
        bench.put("dump" + std::to_string(i) + ".nes", games.back().bytes);
    }
    for (int z = 0; z < kZips; ++z) {
        std::vector<std::pair<std::string, std::string>> members;
        for (int k = 0; k < 3; ++k) {
            games.push_back({"Zipped " + std::to_string(z) + "-" + std::to_string(k) + " (E)", romBytes(100000 + z * 3 + k, 700)});
            members.emplace_back("m" + std::to_string(k) + ".nes", games.back().bytes);
        }
        writeZip(bench.rom("three" + std::to_string(z) + ".zip"), members);
    }
    bench.writeDat(games);
    bench.put("NESHave.txt", "the Have list of the run before\r\n");
}

/** The Log's "old -> new" lines. */
std::vector<std::pair<std::string, std::string>> logMoves(const fs::path& log) {
    std::vector<std::pair<std::string, std::string>> moves;
    std::ifstream in(log, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto arrow = line.find(" -> ");
        if (arrow != std::string::npos) moves.emplace_back(line.substr(0, arrow), line.substr(arrow + 4));
    }
    return moves;
}

/** Every game of the DAT is still found: a list run over the collection as it now is. */
void expectNothingLost(AuditBench& bench) {
    const auto listed = runProgram(SW_AUDIT, {"--system", "NES", "--dat", (bench.tool() / "NES.dat").string(), "--no-cache", "list"},
                                   bench.roms(), bench.home());
    const std::string all = std::to_string(kLoose + 3 * kZips);
    EXPECT_NE(listed.out.find(all + " of " + all + " known games found"), std::string::npos) << listed.out << listed.err;
}

TEST(StopOnRequest, WhileReadingNothingChangesAndNoReportIsWritten) {
    AuditBench bench;
    makeCollection(bench);
    const std::vector<std::string> before = filesBelow(bench.roms());
    const Stopped run = renameAndStop(bench, ToolPhase::reading, std::chrono::microseconds(0));
    EXPECT_EQ(run.status, kStoppedOnRequest);
    ASSERT_FALSE(run.seen.empty());
    for (const ToolProgress& p : run.seen) EXPECT_NE(p.phase, ToolPhase::applying);
    EXPECT_EQ(filesBelow(bench.roms()), before);
    EXPECT_EQ(readBytes(bench.rom("NESHave.txt")), "the Have list of the run before\r\n");
}

TEST(StopOnRequest, ARequestSentBeforeTheProgramRunsIsAStopToo) {
    // Held from before the program starts until it takes it: as one sent in its first moments.
    AuditBench bench;
    const GameSpec game{"Alpha (U)", romBytes(1, 512)};
    bench.writeDat({game});
    bench.put("misnamed.nes", game.bytes);
    const std::vector<std::string> before = filesBelow(bench.roms());
    sigset_t term, was;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &term, &was);
    const pid_t pid = startQuietly(SW_AUDIT, {"--system", "NES", "--dat", (bench.tool() / "NES.dat").string(), "--no-cache", "rename"},
                                   bench.roms(), {"HOME=" + bench.home().string()});
    ::kill(pid, SIGTERM);
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kStoppedOnRequest);
    EXPECT_EQ(filesBelow(bench.roms()), before);
}

TEST(StopOnRequest, WhileApplyingTheLogTellsWhatWasDoneAndNothingIsLost) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, 150000);
    // At once, and at random moments of the renaming; Ctrl+C (SIGINT) as SIGTERM.
    const std::pair<int, int> cases[] = {{SIGTERM, 0}, {SIGTERM, delay(random)}, {SIGTERM, delay(random)}, {SIGINT, 0}};
    for (const auto& [signal, us] : cases) {
        SCOPED_TRACE(std::string(signal == SIGINT ? "SIGINT " : "SIGTERM ") + std::to_string(us) + " us into the applying");
        AuditBench bench;
        makeCollection(bench);
        const Stopped run = renameAndStop(bench, ToolPhase::applying, std::chrono::microseconds(us), signal);
        // A run may finish before a late signal; one that got it mid-way says it stopped.
        ASSERT_TRUE(run.status == kStoppedOnRequest || run.status == 0) << run.status;
        const auto applied = std::find_if(run.seen.rbegin(), run.seen.rend(),
                                          [](const ToolProgress& p) { return p.phase == ToolPhase::applying; });
        ASSERT_NE(applied, run.seen.rend());
        if (us == 0) {
            EXPECT_EQ(run.status, kStoppedOnRequest);
        }
        if (run.status == kStoppedOnRequest) {
            EXPECT_LT(applied->filesDone, applied->filesTotal);
        }

        // The reports are written, the Log holds exactly the steps done.
        EXPECT_NE(readBytes(bench.rom("NESHave.txt")), "the Have list of the run before\r\n");
        std::set<std::string> renamed;
        for (const auto& [from, to] : logMoves(bench.rom("NESLog.txt"))) {
            if (to == "(removed)") {
                EXPECT_FALSE(fs::exists(bench.rom(from))) << from;
                continue;
            }
            // A loose file is gone from its old place; an archive's games were copied out of it.
            if (!from.ends_with(".zip")) {
                EXPECT_FALSE(fs::exists(bench.rom(from))) << from;
            }
            EXPECT_TRUE(fs::exists(bench.rom(to))) << to;
            renamed.insert(to);
        }
        std::set<std::string> inRen;
        for (const std::string& file : filesBelow(bench.roms())) {
            EXPECT_EQ(file.find(".swtmp"), std::string::npos) << "a half-written archive: " << file;
            if (file.starts_with("NESRen/")) inRen.insert(file);
        }
        EXPECT_EQ(inRen, renamed);
        if (run.status == kStoppedOnRequest) {
            EXPECT_LT(renamed.size(), static_cast<std::size_t>(kLoose + 3 * kZips));
            EXPECT_NE(readBytes(bench.rom("NESLog.txt")).find("stopped on request after"), std::string::npos);
        }
        expectNothingLost(bench);
    }
}

}  // namespace
}  // namespace sw::audit::test
