#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "archive/ZipArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using test::AuditBench;
using test::GameSpec;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Members = std::vector<std::pair<std::string, std::string>>;


/** Every byte string the folder holds readably: each file, and each member of each zip. Hidden files are left out. */
std::set<std::string> readableBytes(const fs::path& dir) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        found.insert(sw::test::readBytes(entry.path()));
        if (isZipName(entry.path()))
            for (auto& [name, bytes] : test::zipMembers(entry.path())) found.insert(std::move(bytes));
    }
    return found;
}

class ArchiveRename : public ::testing::Test {
protected:
    void SetUp() override { bench.writeDat(games); }
    std::vector<std::string> romFiles() const {
        std::vector<std::string> out;
        for (const std::string& f : test::filesBelow(bench.roms()))
            if (!f.starts_with("NESHave") && !f.starts_with("NESMiss") && !f.starts_with("NESLog")) out.push_back(f);
        return out;
    }

    std::vector<GameSpec> games{
        {"Alpha (U)", test::romBytes(1, 3000)}, {"Beta (J)", test::romBytes(2, 3100)},
        {"Gamma (E)", test::romBytes(3, 3200)}, {"Delta (U)", test::romBytes(4, 3300)},
    };
    AuditBench bench;
};

TEST_F(ArchiveRename, AMisnamedMemberIsRenamedInsideTheGamesZip) {
    test::writeZip(bench.rom("odd name.zip"), {{"dump.bin", games[0].bytes}});
    const auto run = bench.run({"rename"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(romFiles(), ElementsAre("NESRen/Alpha (U).zip"));
    EXPECT_EQ(test::zipMembers(bench.rom("NESRen/Alpha (U).zip")), (Members{{"Alpha (U).nes", games[0].bytes}}));
}

TEST_F(ArchiveRename, AZipOfSeveralGamesBecomesOneZipPerGame) {
    test::writeZip(bench.rom("two.zip"), {{"b.nes", games[1].bytes}, {"a.nes", games[0].bytes}});
    const auto run = bench.run({"rename", "changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(romFiles(), ElementsAre("NESRen/Alpha (U).zip", "NESRen/Beta (J).zip"));
    EXPECT_EQ(test::zipMembers(bench.rom("NESRen/Beta (J).zip")), (Members{{"Beta (J).nes", games[1].bytes}}));
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("two.zip -> NESRen/Alpha (U).zip"));
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("two.zip -> NESRen/Beta (J).zip"));
}

TEST_F(ArchiveRename, ExtraFilesStayInTheOriginalZipWithANote) {
    test::writeZip(bench.rom("with readme.zip"),
                   {{"readme.txt", "hello"}, {"g.nes", games[2].bytes}, {"unknown.nes", test::romBytes(50, 900)}});
    const auto run = bench.run({"rename"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(romFiles(), ElementsAre("NESRen/Gamma (E).zip", "with readme.zip"));
    EXPECT_EQ(test::zipMembers(bench.rom("NESRen/Gamma (E).zip")), (Members{{"Gamma (E).nes", games[2].bytes}}));
    EXPECT_EQ(test::zipMembers(bench.rom("with readme.zip")),
              (Members{{"readme.txt", "hello"}, {"unknown.nes", test::romBytes(50, 900)}}));
    EXPECT_THAT(run.err, HasSubstr("with readme.zip: keeps 2 file(s)"));
    // A second run finds nothing more to do.
    const auto again = bench.run({"rename"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(romFiles(), ElementsAre("NESRen/Gamma (E).zip", "with readme.zip"));
}

TEST_F(ArchiveRename, TheSameZipRebuiltTwiceGivesTheSameBytes) {
    AuditBench other;
    other.writeDat(games);
    for (AuditBench* b : {&bench, &other}) {
        test::writeZip(b->rom("mixed.zip"), {{"x.nes", games[3].bytes}, {"y.nes", games[1].bytes}});
        ASSERT_EQ(b->run({"rename"}).status, 0);
    }
    for (const char* name : {"NESRen/Delta (U).zip", "NESRen/Beta (J).zip"})
        EXPECT_EQ(sw::test::readBytes(bench.rom(name)), sw::test::readBytes(other.rom(name))) << name;
}

/**
 * A rename over a collection of zips holding several games each, with duplicates, extras and
 * misnamed members (every kind of rebuild), members big enough that writing them takes a
 * while to interrupt.
 */
class InterruptedRename : public ArchiveRename {
protected:
    void SetUp() override {
        big = games;
        for (int i = 0; i < 4; ++i) big.push_back(GameSpec{"Big " + std::to_string(i), test::romBytes(2000 + i, 300000)});
        bench.writeDat(big);
    }
    void makeCollection(const fs::path& dir) const {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int z = 0; z < 12; ++z) {
            Members members{{"m0.bin", big[static_cast<std::size_t>(z % 4)].bytes},
                            {"m1.bin", big[static_cast<std::size_t>((z + 1) % 4)].bytes},
                            {"m2.bin", big[static_cast<std::size_t>(4 + z % 4)].bytes}};
            if (z % 3 == 0) members.emplace_back("extra.txt", test::romBytes(3000 + z, 1000));
            test::writeZip(dir / ("z" + std::to_string(z) + ".zip"), members);
        }
    }
    /** Every member's bytes of the collection as made. */
    std::vector<std::string> originals(const fs::path& dir) const {
        makeCollection(dir);
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir))
            for (auto& [name, bytes] : test::zipMembers(entry.path())) out.push_back(bytes);
        return out;
    }
    /** Starts the tool's rename in `dir`; no file it writes may grow past `fileSizeLimit` bytes. */
    pid_t spawnRename(const fs::path& dir, rlim_t fileSizeLimit = RLIM_INFINITY) const {
        const std::string home = "HOME=" + bench.home().string(), cache = "XDG_CACHE_HOME=" + (bench.home() / "cache").string();
        const std::string program = SW_AUDIT, datArg = (bench.tool() / "NES.dat").string();
        std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--system"), const_cast<char*>("NES"),
                                const_cast<char*>("--dat"), const_cast<char*>(datArg.c_str()), const_cast<char*>("rename"), nullptr};
        std::vector<char*> envp{const_cast<char*>(home.c_str()), const_cast<char*>(cache.c_str()), nullptr};
        const std::string cwd = dir.string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            // A write past the limit then fails with EFBIG, as one on a full disk fails with ENOSPC.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) == 0 && ::chdir(cwd.c_str()) == 0) ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        return pid;
    }
    /** Runs a rename to its end; true when it ended by itself. */
    bool runRename(const fs::path& dir, rlim_t fileSizeLimit = RLIM_INFINITY) const {
        int status = 0;
        ::waitpid(spawnRename(dir, fileSizeLimit), &status, 0);
        return WIFEXITED(status);
    }
    /** A run to the end puts every game in its own zip and loses nothing. */
    void expectFinished(const fs::path& dir, const std::vector<std::string>& members) const {
        const std::set<std::string> finished = readableBytes(dir);
        for (std::size_t i = 0; i < members.size(); ++i) ASSERT_TRUE(finished.count(members[i])) << "member " << i << " lost";
        for (const GameSpec& g : big)
            EXPECT_TRUE(fs::exists(dir / "NESRen" / (g.name + ".zip")) || fs::exists(dir / "NESRen" / (g.name + ".nes")))
                << g.name;
    }

    std::vector<GameSpec> big;
};

/**
 * Kills the tool at random moments of a rename that rebuilds zips, then checks that every
 * member's bytes are still readable in the folder, and that a run to the end finishes the job.
 * SW_KILL_SEED replays a failure.
 */
TEST_F(InterruptedRename, AKillAtAnyMomentLosesNoMember) {
    const fs::path dir = bench.home() / "kill";
    const std::vector<std::string> members = originals(dir);
    // One whole run tells how long the window is in which the kills fall; nothing is timed.
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(spawnRename(dir), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    {
        const std::set<std::string> after = readableBytes(dir);
        for (const std::string& bytes : members) ASSERT_TRUE(after.count(bytes)) << "lost in an uninterrupted run";
    }

    // A fixed seed, so that a run of the suite repeats the last; SW_KILL_SEED tries another.
    const char* given = std::getenv("SW_KILL_SEED");
    const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 20261216u;
    std::cout << "kill seed " << seed << " (SW_KILL_SEED=N tries another)\n";
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> moment(0, std::max<long>(whole, 1));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        makeCollection(dir);
        const pid_t pid = spawnRename(dir);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        const std::set<std::string> found = readableBytes(dir);
        for (std::size_t i = 0; i < members.size(); ++i) ASSERT_TRUE(found.count(members[i])) << "member " << i << " lost";
        ASSERT_TRUE(runRename(dir));
        expectFinished(dir, members);
    }
}

/**
 * Writes that fail part way (the file size limit stands in for a full disk): the archives
 * that cannot be written fail, and no original is removed or rewritten without what left it
 * being in place; a run with room to spare then finishes the job.
 */
TEST_F(InterruptedRename, AFullDiskLosesNoMember) {
    const fs::path dir = bench.home() / "full";
    const std::vector<std::string> members = originals(dir);
    // Room for the small games' archives and the reports, not for the big games' archives.
    ASSERT_TRUE(runRename(dir, 200000));
    const std::set<std::string> found = readableBytes(dir);
    for (std::size_t i = 0; i < members.size(); ++i) ASSERT_TRUE(found.count(members[i])) << "member " << i << " lost";
    EXPECT_FALSE(fs::exists(dir / "NESRen" / "Big 0.zip"));
    EXPECT_TRUE(fs::exists(dir / "NESRen" / "Alpha (U).zip"));
    for (int z = 0; z < 12; ++z) EXPECT_TRUE(fs::exists(dir / ("z" + std::to_string(z) + ".zip"))) << z;
    ASSERT_TRUE(runRename(dir));
    expectFinished(dir, members);
}

}  // namespace
}  // namespace sw::audit
