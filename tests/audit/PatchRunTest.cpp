// SPDX-License-Identifier: GPL-3.0-or-later
// The patch verb over a made-up collection: which dump each patch finds, what it writes into
// NESPatched/, and what it refuses.
#include "AuditFixture.h"
#include "PatchMaking.h"
#include "SevenZipFixture.h"
#include "TorrentZipCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <thread>

#include <sys/wait.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using test::AuditBench;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Tests the patch verb from the outside: dumps are put into a collection on disk, patches are made
// and handed over as arguments, and the exit status, the error text, the Log and the files below
// NESPatched/ are compared with what the test worked out. The DAT that the constructor writes
// knows a single game, whose bytes are `dump`, so a file with other bytes is unknown to it
// whatever its name. The last test starts the program as a process of its own and kills it, so
// that its leftovers meet the next run.
class PatchRun : public ::testing::Test {
protected:
    PatchRun() { bench.writeDat({{"Game (U) [!]", dump}}); }

    /** A patch file in a folder of its own, outside the collection; its path as the argument. */
    std::string patchFile(const std::string& name, const std::string& bytes) {
        fs::create_directories(bench.home() / "patches");
        sw::test::writeBytes(bench.home() / "patches" / name, bytes);
        return (bench.home() / "patches" / name).string();
    }
    // The folder may not exist yet, which counts as an empty list, so a test of a refusal can
    // simply ask for IsEmpty.
    std::vector<std::string> patched() const {
        return fs::exists(bench.rom("NESPatched")) ? test::filesBelow(bench.rom("NESPatched")) : std::vector<std::string>{};
    }

    AuditBench bench;
    const std::string dump = test::romBytes(1, 4096);
};

TEST_F(PatchRun, AnIpsPatchByNameWithARunAndATruncation) {
    bench.put("Game (U) [!].nes", dump);
    // Its name begins as the patch's does, but it holds other bytes and is marked as a bad dump:
    // it must neither be patched nor make the name ambiguous.
    bench.put("Game (U) [b1].nes", test::romBytes(2, 4096));
    bench.put("Other (U).nes", test::romBytes(3, 4096));
    // The seven bytes end at 23 and the run of 300 at 500, so the records neither overlap nor
    // reach the cut at 3000.
    const std::string ips = patchFile("Game (U) [T+Fre].ips", test::ipsPatch({{16, "Bonjour"}, {200, "", 300, 'x'}}, 3000));
    const auto run = bench.run({"patch", ips});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected = dump;
    expected.replace(16, 7, "Bonjour");
    expected.replace(200, 300, std::string(300, 'x'));
    expected.resize(3000);
    ASSERT_THAT(patched(), ElementsAre("Game (U) [T+Fre].nes"));
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESPatched/Game (U) [T+Fre].nes")), expected);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("\r\n" + ips + " -> NESPatched/Game (U) [T+Fre].nes\r\n"));
    EXPECT_EQ(sw::test::readBytes(bench.rom("Game (U) [!].nes")), dump);
}

TEST_F(PatchRun, AnAmbiguousOrBadDumpNameIsRefusedAndNothingWritten) {
    bench.put("Game (U) [a1].nes", dump);
    // Two names for the same bytes: an IPS patch carries no checksum of its source, so nothing but
    // the name could choose between them.
    bench.put("Game (U) [a2].nes", dump);
    bench.put("Bad (U) [b1].nes", dump);
    const auto run = bench.run({"patch", patchFile("Game (U) [T+Fre].ips", test::ipsPatch({{0, "x"}})),
                                patchFile("Bad (U) [T+Fre].ips", test::ipsPatch({{0, "x"}}))});
    EXPECT_EQ(run.status, kSomeStepsFailed);
    EXPECT_THAT(run.err, HasSubstr("Game (U) [T+Fre].ips: ambiguous: its name fits Game (U) [a1].nes, Game (U) [a2].nes"));
    EXPECT_THAT(run.err, HasSubstr("Bad (U) [T+Fre].ips: only a bad dump ([b]) of the collection is named for it"));
    EXPECT_THAT(patched(), IsEmpty());
}

TEST_F(PatchRun, ABpsWhoseTargetCrcDoesNotMatchIsRefusedAndNothingWritten) {
    bench.put("Game (U) [!].nes", dump);
    const std::string target = test::romBytes(5, 4096);
    // Only the target's CRC32 is off, by its lowest bit, so the source is still found and the
    // mismatch shows only once the patched bytes are made.
    const std::string bps = patchFile("Hack.bps", test::bpsPatch(dump, target, {{test::BpsAction::Kind::targetRead, 4096, 0, target}},
                                                                 test::crcOf(target) ^ 1));
    const auto run = bench.run({"patch", bps});
    EXPECT_EQ(run.status, kSomeStepsFailed);
    EXPECT_THAT(run.err, HasSubstr(bps + ": the patched bytes have CRC32"));
    EXPECT_THAT(patched(), IsEmpty());
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("Note: " + bps + ": the patched bytes"));
}

TEST_F(PatchRun, ABpsFindsAHeaderedDumpByTheCrcOfItsDataAndATruncatedOneIsRefused) {
    // 4 + 12 bytes make the 16-byte header of an iNES file, which the source CRC32 in the patch
    // does not cover.
    std::string header = std::string("NES\x1a", 4) + std::string(12, '\0');
    header[4] = 1;
    bench.put("headered.nes", header + dump);
    // "translated" has 10 letters and takes the place of bytes 2048 to 2057, so the target keeps
    // its 4096 bytes; the three actions below add up to the same, 2048 + 10 + 2038.
    const std::string target = dump.substr(0, 2048) + "translated" + dump.substr(2058);
    const std::string bps = test::bpsPatch(dump, target,
                                           {{test::BpsAction::Kind::sourceRead, 2048},
                                            {test::BpsAction::Kind::targetRead, 10, 0, "translated"},
                                            {test::BpsAction::Kind::sourceRead, 2038}});
    // A BPS patch ends in three CRC32s of 4 bytes each, its own last; losing 5 bytes takes that
    // one and a byte of the target's.
    const std::string cut = patchFile("Cut.bps", bps.substr(0, bps.size() - 5));
    const auto run = bench.run({"patch", patchFile("Game (U) [T+Eng].bps", bps), cut});
    EXPECT_EQ(run.status, kSomeStepsFailed) << run.err;
    EXPECT_THAT(run.err, HasSubstr(cut + ": the patch is damaged or truncated"));
    ASSERT_THAT(patched(), ElementsAre("Game (U) [T+Eng].nes"));
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESPatched/Game (U) [T+Eng].nes")), target);
}

TEST_F(PatchRun, AUpsForAZippedDumpGrowsItIntoATorrentZip) {
    test::writeZip(bench.rom("Game (U) [!].zip"), {{"Game (U) [!].nes", dump}});
    const std::string grown = dump + test::romBytes(6, 2048);
    // Given zipped as well, alone in its zip.
    const fs::path zipped = bench.home() / "Grown.zip";
    // The zip is called Grown, but the result takes its name from the patch inside, with its [h1].
    test::writeZip(zipped, {{"Game (U) [h1].ups", test::upsPatch(dump, grown)}});
    const auto run = bench.run({"patch", zipped.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_THAT(patched(), ElementsAre("Game (U) [h1].zip"));
    const fs::path out = bench.rom("NESPatched/Game (U) [h1].zip");
    EXPECT_THAT(test::torrentZipProblems(sw::test::readBytes(out)), IsEmpty());
    const auto members = test::zipMembers(out);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].first, "Game (U) [h1].nes");
    EXPECT_EQ(members[0].second, grown);
}

TEST_F(PatchRun, AFileAlreadyThereIsNeverReplaced) {
    bench.put("Game (U) [!].nes", dump);
    bench.put("NESPatched/Game (U) [T+Fre].nes", "mine");
    const std::string ips = patchFile("Game (U) [T+Fre].ips", test::ipsPatch({{0, "x"}}));
    const auto run = bench.run({"patch", ips});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESPatched/Game (U) [T+Fre].nes")), "mine");
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("Name taken, not moved: " + ips + " -> NESPatched/Game (U) [T+Fre].nes"));
    EXPECT_THAT(patched(), ElementsAre("Game (U) [T+Fre].nes"));
}

TEST_F(PatchRun, WithoutAPatchOrWithAnOtherOptionTheArgumentsAreWrong) {
    EXPECT_EQ(bench.run({"patch"}).status, 2);
    // Status 2 is for arguments that cannot be run at all; a patch file that cannot be read, as
    // below, gives kSomeStepsFailed instead.
    EXPECT_EQ(bench.run({"patch", "x.ips", "--torrentzip"}).status, 2);
    const auto missing = bench.run({"patch", "nowhere.ips"});
    EXPECT_EQ(missing.status, kSomeStepsFailed);
    EXPECT_THAT(missing.err, HasSubstr("nowhere.ips: cannot be read"));
}

/** Kills a run at random moments: a patched file is whole under its name or not there, and the collection stays as it was. */
TEST_F(PatchRun, AKillAtAnyMomentLeavesNoHalfFileUnderItsName) {
    // Each patch makes a 16 MiB file of runs out of the 4 KiB dump, so that a kill often falls while one is written.
    bench.put("Game (U) [!].nes", dump);
    std::vector<std::string> args{"--system", "NES", "patch"};
    std::map<std::string, std::string> expected;
    // 65535 is the most a run's 16-bit length holds; 256 of them give 16776960 bytes, and the last
    // one's offset, 255 * 65535 = 16711425, still fits the 3 bytes of an IPS offset.
    constexpr std::uint32_t kRun = 65535, kRuns = 256;
    for (int i = 0; i < 12; ++i) {
        std::vector<test::IpsRecord> records;
        const char value = static_cast<char>('A' + i);
        for (std::uint32_t r = 0; r < kRuns; ++r) records.push_back({r * kRun, "", static_cast<std::uint16_t>(kRun), value});
        const std::string name = "Game (U) [T+X" + std::to_string(i) + "]";
        args.push_back(patchFile(name + ".ips", test::ipsPatch(records)));
        expected[name + ".nes"] = std::string(std::size_t{kRun} * kRuns, value);
    }
    std::mt19937 random(20270102u);
    // In microseconds, so a kill falls at most about 0.3 s after the start. The fixed seed repeats
    // the delays, not the point the process has reached by then.
    std::uniform_int_distribution<long> moment(0, 300000);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = test::startQuietly(SW_AUDIT, args, bench.roms(), {"HOME=" + bench.home().string()});
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ASSERT_EQ(sw::test::readBytes(bench.rom("Game (U) [!].nes")), dump);
        for (const std::string& name : patched()) {
            if (name.starts_with(".")) continue;  // a temporary, swept by the next run
            // Asked first because operator[] below would add an empty string for a name that is
            // not expected.
            ASSERT_TRUE(expected.contains(name)) << name;
            EXPECT_EQ(sw::test::readBytes(bench.rom("NESPatched") / name), expected[name]) << name;
        }
    }
    // A last run, left to finish, must cope with whatever the ten kills left behind and make the
    // files still to be made.
    int status = 0;
    ::waitpid(test::startQuietly(SW_AUDIT, args, bench.roms(), {"HOME=" + bench.home().string()}), &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) names.push_back(name);
    // The map gives its names sorted, [T+X10] before [T+X1]; equality also means that no temporary
    // remains.
    EXPECT_EQ(patched(), names);
}

}  // namespace
}  // namespace sw::audit
