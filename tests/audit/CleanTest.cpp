// SPDX-License-Identifier: GPL-3.0-or-later
// clean --to DIR: what no DAT knows leaves the ROM folder for the collector's folder, and
// nothing is ever deleted or replaced.
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "archive/ZipArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/** The names of a zip's members, in its directory's order. */
std::vector<std::string> memberNames(const fs::path& zip) {
    // The order is the archive's own, which lets the callers compare with ElementsAre and so check
    // members and their order at once.
    std::vector<std::string> names;
    auto archive = ZipArchive::open(zip);
    // A zip that does not open gives an empty list, so the calling test fails on its comparison
    // instead of reading through a failed result.
    if (archive)
        for (const ZipMember& m : archive->members()) names.push_back(m.name);
    return names;
}

/** Every byte string the folders hold readably: each file, and each member of each zip; hidden files left out. */
std::multiset<std::string> readable(const std::vector<fs::path>& dirs) {
    // A multiset keeps equal contents from two places as two entries. The kill test asks only
    // whether a content is present, so a file that lies in both folders for a while passes.
    std::multiset<std::string> found;
    for (const fs::path& dir : dirs) {
        // A run killed early may not have made the target folder yet, and the iterator would throw
        // on a missing one.
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            // Bytes that exist only under a dot name do not count as readable, so a half-done
            // temporary copy cannot hide a loss.
            if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
            if (isZipName(entry.path())) {
                // The members stand for the zip. Its own bytes change when it is rewritten without
                // one of them, while the contents of the members must survive.
                for (auto& [name, bytes] : test::zipMembers(entry.path())) found.insert(std::move(bytes));
            } else if (entry.path().extension() != ".txt" || entry.path().filename().string().find("NES") != 0) {
                // Text files whose names start with NES are passed over, since runs write reports
                // such as NESLog.txt there. Other text counts: sub/other.txt goes in, NESnotes.txt
                // does not.
                found.insert(sw::test::readBytes(entry.path()));
            }
        }
    }
    return found;
}

class Clean : public ::testing::Test {
protected:
    void SetUp() override {
        bench.writeDat({{"Alpha (U)", alpha}, {"Beta (U)", beta}});
        bench.put("alpha.nes", alpha);
        bench.put("junk.bin", junk);
        bench.put("sub/other.txt", other);
        bench.put("NESnotes.txt", "the collector's own notes\n");
        bench.put("older.dat", "<?xml version=\"1.0\"?>\n<datafile><header><name>Older</name></header></datafile>\n");
        // One member is known and one is not, so a clean has to take the zip apart instead of
        // moving or keeping it whole.
        test::writeZip(bench.rom("two.zip"), {{"b.nes", beta}, {"docs/readme.txt", readme}});
    }
    // SetUp does not create this folder. A test that needs something in it makes it first, and the
    // dry run test relies on its absence.
    fs::path out() const { return bench.home() / "out"; }
    std::string outPath(const std::string& rel) const { return (out() / rel).generic_string(); }

    test::AuditBench bench;
    const std::string alpha = test::romBytes(1, 3000), beta = test::romBytes(2, 3000);
    const std::string junk = test::romBytes(50, 700), other = "other\n", readme = "read me\n";
};

TEST_F(Clean, MovesWhatNoDatKnowsUnderItsPathAndKeepsTheRest) {
    const auto run = bench.run({"clean", "--to", out().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sw::test::readBytes(out() / "junk.bin"), junk);
    EXPECT_EQ(sw::test::readBytes(out() / "sub/other.txt"), other);
    // A member becomes a loose file in a folder named as its zip.
    EXPECT_EQ(sw::test::readBytes(out() / "two/docs/readme.txt"), readme);
    // The zip stays in the ROM folder for its known dump and is rewritten without the member that
    // was moved out.
    EXPECT_THAT(memberNames(bench.rom("two.zip")), ElementsAre("b.nes"));
    // The known dump, the tool's own files and the DAT stay.
    for (const char* stays : {"alpha.nes", "NESnotes.txt", "older.dat"}) EXPECT_TRUE(fs::exists(bench.rom(stays))) << stays;
    EXPECT_FALSE(fs::exists(bench.rom("junk.bin")));
    const std::string log = bench.report("Log.txt");
    // The line breaks on both sides pin a whole line of the Log, so a longer path that merely ends
    // in junk.bin would not match.
    EXPECT_THAT(log, HasSubstr("\r\njunk.bin -> " + outPath("junk.bin") + "\r\n"));
    EXPECT_THAT(log, HasSubstr("\r\nsub/other.txt -> " + outPath("sub/other.txt") + "\r\n"));
    EXPECT_THAT(log, HasSubstr("\r\ntwo.zip/docs/readme.txt -> " + outPath("two/docs/readme.txt") + "\r\n"));
    EXPECT_THAT(log, HasSubstr("\r\ntwo.zip -> two.zip (rewritten)\r\n"));
    // Three files are two loose ones and one zip member. The rewritten zip has a Log line of its
    // own but is not counted as moved.
    EXPECT_THAT(run.out, HasSubstr(": 3 files moved to " + out().string() + "; 0 left (see NESLog.txt)\n"));
    // Beta must still be listed as had after its zip was rewritten.
    EXPECT_THAT(bench.report("Have.txt"), HasSubstr("Beta (U)"));

    // A second clean finds nothing more to move.
    const auto again = bench.run({"clean", "--to", out().string()});
    ASSERT_EQ(again.status, 0) << again.err;
    // The files that stayed, NESnotes.txt and older.dat among them, must not be counted as moved
    // or tried again.
    EXPECT_THAT(again.out, HasSubstr(": 0 files moved to "));
}

TEST_F(Clean, NeverReplacesAFileThere) {
    fs::create_directories(out());
    sw::test::writeBytes(out() / "junk.bin", "the collector's");
    const auto run = bench.run({"clean", "--to", out().string()});
    // A taken name is no failure of the run: the status stays 0 and the Log tells of the file left
    // behind.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sw::test::readBytes(out() / "junk.bin"), "the collector's");
    EXPECT_EQ(sw::test::readBytes(bench.rom("junk.bin")), junk);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("Name taken, not moved: junk.bin -> " + outPath("junk.bin")));
    // The three unknown files split into two moved and one left, junk.bin being the one whose name
    // was taken.
    EXPECT_THAT(run.out, HasSubstr(": 2 files moved to " + out().string() + "; 1 left (see NESLog.txt)\n"));
}

TEST_F(Clean, AMemberAStoppedRunWroteOutIsNotWrittenAgainAndItsZipIsRewritten) {
    fs::create_directories(out() / "two/docs");
    // This is the state after a run that stopped between writing the member out and rewriting its
    // zip: the same bytes lie in both places.
    sw::test::writeBytes(out() / "two/docs/readme.txt", readme);
    const auto dry = bench.run({"clean", "--to", out().string(), "--dry-run"});
    // The dry run still shows the member's line, although its bytes already lie at the target.
    EXPECT_THAT(dry.out, HasSubstr("two.zip/docs/readme.txt -> " + outPath("two/docs/readme.txt") + "\n"));
    const auto run = bench.run({"clean", "--to", out().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(memberNames(bench.rom("two.zip")), ElementsAre("b.nes"));
    EXPECT_EQ(sw::test::readBytes(out() / "two/docs/readme.txt"), readme);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("\r\ntwo.zip -> two.zip (rewritten)\r\n"));
    // Other bytes under that name are the collector's: a clash, and the zip keeps its member.
    sw::test::writeBytes(bench.rom("three.zip"), "");
    // The known b.nes is here again so that the zip has a dump to keep, and only the readme is in
    // question.
    test::writeZip(bench.rom("three.zip"), {{"b.nes", beta}, {"docs/readme.txt", "other words\n"}});
    fs::create_directories(out() / "three/docs");
    sw::test::writeBytes(out() / "three/docs/readme.txt", "other words!\n");
    ASSERT_EQ(bench.run({"clean", "--to", out().string()}).status, 0);
    // Dropping the member here would lose its bytes, because the file at the target holds
    // different ones. Both members stay, in their order.
    EXPECT_THAT(memberNames(bench.rom("three.zip")), ElementsAre("b.nes", "docs/readme.txt"));
}

TEST_F(Clean, RefusesAFolderInsideTheRomFolder) {
    const auto before = test::filesBelow(bench.roms());
    // Three forms must be refused: a folder that does not exist yet, the ROM folder itself, and a
    // relative path that leads into it.
    for (const fs::path& inside : {bench.rom("unknown"), bench.roms(), fs::path("sub")}) {
        const auto run = bench.run({"clean", "--to", inside.string()});
        EXPECT_EQ(run.status, 2) << inside;
        EXPECT_THAT(run.err, HasSubstr("lies inside"));
    }
    // The list of names would also differ if the refused run had left a report or a new folder's
    // files behind.
    EXPECT_EQ(test::filesBelow(bench.roms()), before);
}

TEST_F(Clean, ADryRunShowsTheLogsLinesAndChangesNothing) {
    const auto before = test::filesBelow(bench.roms());
    const auto dry = bench.run({"clean", "--to", out().string(), "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(test::filesBelow(bench.roms()), before);
    // Even the empty target folder must not be made by a dry run.
    EXPECT_FALSE(fs::exists(out()));
    std::vector<std::string> shown;
    std::istringstream lines(dry.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("dry run:")) shown.push_back(line);
    // The real run has to come second, because it moves the very files the dry run lists.
    ASSERT_EQ(bench.run({"clean", "--to", out().string()}).status, 0);
    // The Log's lines between its count line (and the empty line after it) and its notes.
    std::vector<std::string> logged;
    // The Log ends its lines with CR LF and getline takes off only the LF. An empty line therefore
    // reads as a lone CR, and the last character is cut from each line kept.
    std::istringstream log(bench.report("Log.txt"));
    std::string line;
    std::getline(log, line);
    std::getline(log, line);
    while (std::getline(log, line) && line != "\r") logged.push_back(line.substr(0, line.size() - 1));
    EXPECT_EQ(shown, logged);
    // Three moves and one rewritten zip make four lines. The count also keeps two empty lists from
    // passing as equal.
    EXPECT_EQ(shown.size(), 4u);
}

TEST_F(Clean, MovesToAnotherFileSystem) {
    fs::create_directories(out());
    // A rename cannot cross file systems, so with a tmpfs at the target the bytes have to be
    // copied. Mounting needs rights that an ordinary user often lacks, hence the skip.
    if (::mount("none", out().c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "this machine does not allow mounting a tmpfs";
    struct Unmount {
        fs::path at;
        // The destructor also runs when an ASSERT leaves the test early, and before the fixture's
        // bench is destroyed. MNT_DETACH takes the mount out of the tree even if something still
        // uses it.
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{out()};
    const auto run = bench.run({"clean", "--to", out().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sw::test::readBytes(out() / "junk.bin"), junk);
    EXPECT_FALSE(fs::exists(bench.rom("junk.bin")));
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("\r\njunk.bin -> " + outPath("junk.bin") + "\r\n"));
    // A finished move must leave no temporary name behind at the target.
    for (const auto& entry : fs::recursive_directory_iterator(out()))
        EXPECT_EQ(entry.path().filename().string().find(".swmove-"), std::string::npos) << entry.path();
}

/** Kills a clean at random moments: every byte stays readable in one folder or the other, and a run to the end finishes it. */
TEST_F(Clean, AKillAtAnyMomentLosesNothing) {
    // Taken before the first run, this holds six contents: alpha, junk, other, older.dat, and the
    // two members of two.zip.
    const std::multiset<std::string> all = readable({bench.roms()});
    const fs::path dat = bench.tool() / "NES.dat";
    const auto spawn = [&] {
        return test::startQuietly(SW_AUDIT, {"--system", "NES", "--dat", dat.string(), "clean", "--to", out().string()}, bench.roms(),
                                  {"HOME=" + bench.home().string()});
    };
    // The fixed seed gives the same delays each time, though what the child has reached by then
    // still depends on the machine.
    std::mt19937 random(20270102u);
    std::uniform_int_distribution<long> moment(0, 20000);
    // The folders are not reset between rounds, so each run starts from whatever the killed one
    // left, and the last one must cope with all of it.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = spawn();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The child has been reaped by now, so nothing writes to the folders while they are read.
        const std::multiset<std::string> now = readable({bench.roms(), out()});
        for (const std::string& bytes : all) ASSERT_TRUE(now.contains(bytes)) << "lost: " << bytes.substr(0, 20);
    }
    int status = 0;
    ::waitpid(spawn(), &status, 0);
    // WEXITSTATUS means something only for a child that exited by itself, so this is asserted
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(sw::test::readBytes(out() / "junk.bin"), junk);
    EXPECT_EQ(sw::test::readBytes(out() / "two/docs/readme.txt"), readme);
    EXPECT_THAT(memberNames(bench.rom("two.zip")), ElementsAre("b.nes"));
}

}  // namespace
}  // namespace sw::audit
