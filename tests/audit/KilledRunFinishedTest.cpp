// SPDX-License-Identifier: GPL-3.0-or-later
// A run after a killed one finishes what the killed one began: the originals its journal names
// as written out elsewhere, and only those, are settled (a duplicate of the user's own stays),
// and every temporary a killed run leaves, wherever it lies, is swept.
#include "AuditFixture.h"

#include "core/TemporaryName.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace sw::audit::test {
namespace {

namespace fs = std::filesystem;
using sw::test::readBytes;

constexpr int kZips = 60;  // of three games each

/** The originals a journal of waiting settles names, below the ROM folder. */
std::set<std::string> journalOriginals(const std::string& journal) {
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = journal.find('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back(journal.substr(start, end - start));
    std::set<std::string> originals;
    // Each record: "settle", the original's root, its path below it, ...
    for (std::size_t i = 0; i + 2 < fields.size(); ++i)
        if (fields[i] == "settle") originals.insert(fields[i + 2]);
    return originals;
}

TEST(KilledRunFinished, TheNextRunSettlesTheOriginalsTheJournalNamesAndKeepsTheUsersDuplicate) {
    AuditBench bench;
    std::vector<GameSpec> games;
    for (int z = 0; z < kZips; ++z) {
        std::vector<std::pair<std::string, std::string>> members;
        for (int k = 0; k < 3; ++k) {
            games.push_back({"Zipped " + std::to_string(z) + "-" + std::to_string(k) + " (E)", romBytes(5000 + z * 3 + k, 60000)});
            members.emplace_back("m" + std::to_string(k) + ".nes", games.back().bytes);
        }
        writeZip(bench.rom("three" + std::to_string(z) + ".zip"), members);
    }
    // A game already in its place, and the user's own copy of it beside.
    games.push_back({"Kept (U)", romBytes(9, 4000)});
    bench.put("NESRen/Kept (U).nes", games.back().bytes);
    bench.put("my copy.nes", games.back().bytes);
    bench.writeDat(games);

    const fs::path journal = bench.rom(".NESLog.txt.waiting");
    const std::string home = bench.home().string(), data = (bench.home() / "data").string();
    const pid_t pid = startQuietly(SW_AUDIT, {"--system", "NES", "--dat", (bench.tool() / "NES.dat").string(), "--no-cache", "rename"},
                                   bench.roms(), {"HOME=" + home, "XDG_DATA_HOME=" + data, "XDG_CACHE_HOME=" + data});
    // Killed as soon as two originals wait for their batch: the journal names them.
    bool waiting = false;
    for (int status = 0; !waiting && ::waitpid(pid, &status, WNOHANG) == 0;) {
        std::error_code ec;
        waiting = fs::exists(journal, ec) && journalOriginals(readBytes(journal)).size() >= 2;
        if (!waiting) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(waiting) << "the run ended before any original waited";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::set<std::string> named = journalOriginals(readBytes(journal));
    ASSERT_GE(named.size(), 2u);
    for (const std::string& original : named) ASSERT_TRUE(fs::exists(bench.rom(original))) << original << " was settled before the kill";
    // One original the user put back as a copy of their own: another file, the same bytes.
    const std::string replaced = *named.begin();
    const std::string bytes = readBytes(bench.rom(replaced));
    fs::remove(bench.rom(replaced));
    sw::test::writeBytes(bench.rom(replaced), bytes);

    const auto next = bench.run({"rename", "changes"});
    ASSERT_EQ(next.status, 0) << next.err;
    const std::string log = readBytes(bench.rom("NESLog.txt"));
    EXPECT_EQ(readBytes(bench.rom(replaced)), bytes) << "a file the journal does not name was settled";
    for (const std::string& original : named) {
        if (original == replaced) continue;
        EXPECT_FALSE(fs::exists(bench.rom(original))) << original;
        EXPECT_NE(log.find(original + " -> (removed)"), std::string::npos) << original;
    }
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(readBytes(bench.rom("my copy.nes")), games.back().bytes);
    // Left beside the reports: the user's copy, and at most an original the kill came to
    // before the journal named it (its games written out, it still whole); no temporary.
    for (const std::string& file : filesBelow(bench.roms())) {
        if (!file.starts_with("NESRen/") && !file.starts_with("NES")) {
            EXPECT_TRUE(file == "my copy.nes" || file == replaced || (file.starts_with("three") && !named.contains(file))) << file;
        }
    }
    EXPECT_TRUE(fs::exists(bench.rom("my copy.nes")));
    const auto listed = bench.run({"list"});
    const std::string all = std::to_string(games.size());
    EXPECT_NE(listed.out.find(all + " of " + all + " known games found"), std::string::npos) << listed.out << listed.err;
}

TEST(KilledRunFinished, EveryTemporaryOfAGoneRunIsSweptAndALiveRunsStays) {
    AuditBench bench;
    const std::string alpha = romBytes(1, 3000);
    bench.writeDat({{"Alpha (U)", alpha}});
    bench.put("NESRen/Alpha (U).nes", alpha);
    // The id of this process with another start time: a writer that is gone.
    const std::string pid = std::to_string(::getpid()), start = std::to_string(processStartTime(::getpid()).value_or(0));
    const std::vector<std::string> gone{
        ".several.zip.swtmp-" + pid + "-1-rewrite",      // a zip rewritten in the top folder
        ".alpha.nes.swtmp-" + pid + "-1-copy",           // a copy (a move to another file system, a file brought in)
        "NESRen/.Beta (U).zip.swtmp-" + pid + "-1-new",  // a new zip
        "NESRen/.Beta (U).zip.swspill-" + pid + "-1-m",  // a member spilled for it
        "NESRen/.Alpha (U).nes.swtmp-" + pid + "-1-out", // a member written out, a clone
    };
    const std::string live = "NESRen/.Gamma (U).zip.swtmp-" + pid + "-" + start + "-live";
    for (const std::string& name : gone) bench.put(name, "half written");
    bench.put(live, "being written");

    // Nothing to change: the sweep alone.
    const auto run = bench.run({"rename"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& name : gone) EXPECT_FALSE(fs::exists(bench.rom(name))) << name;
    EXPECT_EQ(readBytes(bench.rom(live)), "being written");
    EXPECT_EQ(readBytes(bench.rom("NESRen/Alpha (U).nes")), alpha);

    // A dry run changes nothing, not even that.
    for (const std::string& name : gone) bench.put(name, "half written");
    ASSERT_EQ(bench.run({"rename", "--dry-run"}).status, 0);
    for (const std::string& name : gone) EXPECT_TRUE(fs::exists(bench.rom(name))) << name;
}

}  // namespace
}  // namespace sw::audit::test
