// SPDX-License-Identifier: GPL-3.0-or-later
// add --shelf DIR FOLDER...: a folder of new downloads for two systems brought into the demo's
// shelf, run as the real program over the demo's settings and DATs.
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "archive/StreamedArchive.h"
#include "report/CsvReport.h"

#include "core/Curator.h"
#include "core/SettingsFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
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
using ::testing::Not;

/** Every entry below the folder with its bytes, a link as where it leads. */
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string rel = entry.path().lexically_relative(dir).generic_string();
        if (entry.is_symlink()) found[rel] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) found[rel] = sw::test::readBytes(entry.path());
    }
    return found;
}

/** The lines a dry run shows for one system: those after its "[SHORT]" heading up to the next heading or the summary. */
std::vector<std::string> dryLines(const std::string& out, const std::string& shortname) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("[")) inside = line == "[" + shortname + "]";
        else if (line.find(": ") != std::string::npos && line.find(" added, ") != std::string::npos) inside = false;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

/** A Log's lines of what came in: after its count line and the empty line, up to its notes. */
std::vector<std::string> logLinesOf(const fs::path& log) {
    std::vector<std::string> lines;
    std::istringstream in(sw::test::readBytes(log));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line) && line != "\r") lines.push_back(line.substr(0, line.size() - 1));
    return lines;
}

/**
 * The demo's shelf with empty ROM folders, and a folder of downloads holding what they held:
 * loose, zipped and headered dumps of both systems, hacks, doubles and unknown files, plus a zip
 * holding a game of each system, a 7z, and a link to a dump outside the folder.
 */
class ShelfAdd : public ::testing::Test {
protected:
    void SetUp() override {
        const auto made = test::runProgram(SW_AUDIT, {"--make-demo", demo().string()}, root.path(), root.path());
        ASSERT_EQ(made.status, 0) << made.err;
        for (const char* system : {"NES", "SNES"}) {
            fs::create_directories(in() / system);
            for (const auto& entry : fs::directory_iterator(demo() / "roms" / system))
                fs::rename(entry.path(), in() / system / entry.path().filename());
        }
        const std::string sky = sw::test::readBytes(in() / "NES/sky.nes"), aurora = sw::test::readBytes(in() / "SNES/aurora.sfc");
        test::writeZip(in() / "both.zip", {{"s.nes", sky}, {"a.sfc", aurora}});
        for (const char* gone : {"NES/sky.nes", "SNES/aurora.sfc", "SNES/copy of aurora.sfc"}) fs::remove(in() / gone);
        test::write7z(in() / "NES/comet.7z", {{"comet.nes", sw::test::readBytes(in() / "NES/comet.nes")}});
        fs::remove(in() / "NES/comet.nes");
        fs::rename(in() / "NES/echo trainer.nes", root / "echo elsewhere.nes");
        fs::create_symlink(root / "echo elsewhere.nes", in() / "NES/echo link.nes");
        // What the collection has already, and a name taken there by a file of the collector's.
        fs::copy_file(in() / "NES/brick orbit.nes", nes() / "brick orbit.nes");
        fs::create_directories(nes() / "NESRen");
        sw::test::writeBytes(nes() / "NESRen/Alpha Quest (U) [!].nes", "the collector's own file");
    }
    fs::path demo() const { return root / "demo"; }
    fs::path in() const { return root / "new downloads"; }
    fs::path nes() const { return demo() / "roms/NES"; }
    fs::path snes() const { return demo() / "roms/SNES"; }
    test::RunOutput add(std::vector<std::string> args) const {
        args.insert(args.begin(), {"add", "--shelf", demo().string()});
        args.push_back(in().string());
        return test::runProgram(SW_AUDIT, args, root.path(), root.path());
    }

    sw::test::TempDir root;
};

TEST_F(ShelfAdd, ItsCsvReportNamesEachGameBroughtInWhereItNowIs) {
    const fs::path csv = root / "added.csv";
    const auto run = add({"--report-csv", csv.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = sw::test::readBytes(csv);
    EXPECT_TRUE(text.starts_with(std::string(kCsvHeader) + "\r\n"));
    EXPECT_THAT(text, HasSubstr(",had,brick orbit.nes,"));
    EXPECT_THAT(text, HasSubstr(",unknown,NESRen/Alpha Quest (U) [!].nes,"));
    const std::vector<std::string> nesLog = logLinesOf(nes() / "NESLog.txt"), snesLog = logLinesOf(snes() / "SNESLog.txt");
    ASSERT_FALSE(nesLog.empty());
    ASSERT_FALSE(snesLog.empty());
    for (const auto& [system, log] : {std::pair{std::string("NES"), nesLog}, std::pair{std::string("SNES"), snesLog}})
        for (const std::string& line : log) {
            // What stayed out (a name taken) is no game brought in.
            if (line.starts_with("Name taken") || line.starts_with("Not moved")) continue;
            const std::string to = line.substr(line.find(" -> ") + 4);
            EXPECT_THAT(text, HasSubstr("\r\n" + system + ",")) << system;
            EXPECT_THAT(text, HasSubstr(",had," + to)) << line;
        }
}

TEST_F(ShelfAdd, BringsEachSystemsGamesInUnderTheirNamesAndOnlyReadsTheDownloads) {
    const auto before = snapshot(in());
    const auto dry = add({"--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(snapshot(in()), before);
    EXPECT_THAT(test::filesBelow(nes()), ElementsAre("NESRen/Alpha Quest (U) [!].nes", "brick orbit.nes"));
    EXPECT_THAT(dry.out, HasSubstr("dry run: nothing was changed\n"));

    const auto run = add({});
    ASSERT_EQ(run.status, 0) << run.err;
    // The steps a dry run shows are the Log's lines, system by system.
    EXPECT_EQ(dryLines(dry.out, "NES"), logLinesOf(nes() / "NESLog.txt"));
    EXPECT_EQ(dryLines(dry.out, "SNES"), logLinesOf(snes() / "SNESLog.txt"));
    const std::string nesLog = sw::test::readBytes(nes() / "NESLog.txt");
    // A zip holding a game of each system gives each its own zip; a 7z game becomes a zip; a link is read as its file.
    EXPECT_THAT(nesLog, HasSubstr(in().string() + "/both.zip -> NESRen/Sky Ferret (U) [!].zip"));
    EXPECT_THAT(sw::test::readBytes(snes() / "SNESLog.txt"), HasSubstr(in().string() + "/both.zip -> SNESRen/Aurora Dungeon (U) [!].zip"));
    EXPECT_THAT(nesLog, HasSubstr(in().string() + "/NES/comet.7z -> NESRen/Comet Kitchen (PD).zip"));
    EXPECT_EQ(sw::test::readBytes(nes() / "NESRen/Echo Harbor (U) [t1].nes"), sw::test::readBytes(root / "echo elsewhere.nes"));
    EXPECT_TRUE(fs::exists(nes() / "NESChk/Castle Lumen (J) [h1C].nes"));
    // Never replaced; what the collection has is not brought again.
    EXPECT_EQ(sw::test::readBytes(nes() / "NESRen/Alpha Quest (U) [!].nes"), "the collector's own file");
    EXPECT_THAT(nesLog, HasSubstr("Name taken, not moved: " + in().string() + "/NES/Alpha Quest (U) [!].nes -> NESRen/Alpha Quest (U) [!].nes"));
    EXPECT_FALSE(fs::exists(nes() / "NESRen/Brick Orbit (U) [!].nes"));
    EXPECT_THAT(run.out, HasSubstr("NES: 9 added, 1 already had, 1 refused\nSNES: 7 added, 0 already had, 0 refused\n"
                                   "Total: 16 added, 1 already had, 1 refused; 4 files no DAT knows (ShelfUnknown.txt)\n"));
    EXPECT_THAT(sw::test::readBytes(nes() / "NESHave.txt"), HasSubstr("Sky Ferret (U) [!]"));
    EXPECT_THAT(sw::test::readBytes(in() / "ShelfUnknown.txt"), HasSubstr(in().string() + "/NES/unknown.zip\r\n"));

    // The downloads are as they were, the unknown list beside them.
    auto after = snapshot(in());
    after.erase("ShelfUnknown.txt");
    EXPECT_EQ(after, before);

    const auto again = add({});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("Total: 0 added, 17 already had, 1 refused"));
}

TEST_F(ShelfAdd, LinksLooseDumpsInWhereAsked) {
    const auto run = add({"--link"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Both on one file system here: the collection's name is a second name of the download.
    EXPECT_TRUE(fs::equivalent(nes() / "NESRen/Quiet Tower (U) [!].nes", in() / "NES/Quiet Tower (U) [!].nes"));
    // A zip is written, never linked.
    EXPECT_FALSE(fs::equivalent(snes() / "SNESRen/Bumper Kart (E) [!].zip", in() / "SNES/kart.zip"));
    EXPECT_EQ(add({"--link", "--move"}).status, 2);
}

TEST_F(ShelfAdd, MovesADownloadOnceAllOfItIsInTheCollections) {
    const std::string quiet = sw::test::readBytes(in() / "NES/Quiet Tower (U) [!].nes");
    const auto run = add({"--move"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Gone once all of it came in, read back: a zip of both systems' games, a 7z, a loose dump.
    for (const char* gone : {"both.zip", "NES/comet.7z", "NES/Quiet Tower (U) [!].nes", "SNES/kart.zip"})
        EXPECT_FALSE(fs::exists(in() / gone)) << gone;
    EXPECT_EQ(sw::test::readBytes(nes() / "NESRen/Quiet Tower (U) [!].nes"), quiet);
    // Stays: what no DAT knows, what was refused, what the collection had, a second copy, a link and what it names.
    for (const char* stays : {"NES/unknown.zip", "NES/Alpha Quest (U) [!].nes", "NES/brick orbit.nes", "NES/copy of Quiet Tower (U) [!].nes",
                              "NES/echo link.nes"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(in() / stays))) << stays;
    EXPECT_TRUE(fs::exists(root / "echo elsewhere.nes"));
    const std::string nesLog = sw::test::readBytes(nes() / "NESLog.txt");
    EXPECT_THAT(nesLog, HasSubstr("\r\n" + in().string() + "/NES/Quiet Tower (U) [!].nes -> (removed)\r\n"));
    EXPECT_THAT(nesLog, HasSubstr("\r\n" + in().string() + "/both.zip -> (removed)\r\n"));
    EXPECT_THAT(sw::test::readBytes(snes() / "SNESLog.txt"), HasSubstr("\r\n" + in().string() + "/both.zip -> (removed)\r\n"));
    EXPECT_FALSE(fs::exists(demo() / ".shelfwarden-add-moving"));
}

/** Kills an add --move at random moments: every dump stays readable somewhere, and a run to the end finishes the job. */
TEST_F(ShelfAdd, AMoveKilledAtAnyMomentLosesNothingAndTheNextRunFinishesIt) {
    const auto readable = [&] {
        std::multiset<std::string> found;
        for (const fs::path& dir : {in(), nes(), snes()})
            for (const auto& entry : fs::recursive_directory_iterator(dir)) {
                if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
                if (entry.path().extension() == ".txt") continue;
                if (entry.path().extension() == ".zip")
                    for (auto& [name, bytes] : test::zipMembers(entry.path())) found.insert(std::move(bytes));
                else if (entry.path().extension() == ".7z") {
                    std::vector<std::string> members;
                    const Status read = readArchive(entry.path(), ArchiveSink{[&](const std::string&, std::uint64_t) { members.emplace_back(); },
                                                                              [&](std::span<const std::uint8_t> bytes) {
                                                                                  members.back().append(bytes.begin(), bytes.end());
                                                                              },
                                                                              {}});
                    if (read) found.insert(members.begin(), members.end());
                }
                else
                    found.insert(sw::test::readBytes(entry.path()));
            }
        return found;
    };
    const std::multiset<std::string> all = readable();
    std::mt19937 random(20270102u);
    std::uniform_int_distribution<long> moment(0, 250000);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = test::startQuietly(SW_AUDIT, {"add", "--shelf", demo().string(), "--move", in().string()}, root.path());
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::multiset<std::string> now = readable();
        for (const std::string& bytes : all) ASSERT_TRUE(now.contains(bytes)) << "a dump was lost";
    }
    const auto run = add({"--move"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* gone : {"both.zip", "NES/comet.7z", "NES/Quiet Tower (U) [!].nes", "SNES/kart.zip"})
        EXPECT_FALSE(fs::exists(in() / gone)) << gone;
    EXPECT_FALSE(fs::exists(demo() / ".shelfwarden-add-moving"));
}

TEST_F(ShelfAdd, SkipsASystemThatCannotTakeDumpsAndSaysWhy) {
    const curator defaults;
    auto settings = readsettings(demo() / "settings.ini", defaults.systems);
    ASSERT_TRUE(settings.ok());
    SystemRecords records = settings->systems;
    for (SystemRecord& r : records) {
        if (r.shortnameText() == "SNES") {
            ASSERT_TRUE(r.setRomdir((in() / "SNES").string()));
        }
    }
    sw::test::writeBytes(demo() / "settings.ini", settingsBytes(records));
    const auto run = add({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("SNES: skipped: its ROM folder " + (in() / "SNES").string() + " and " + in().string() +
                                   " lie one inside the other"));
    EXPECT_THAT(run.out, Not(HasSubstr("SNES:")));
    EXPECT_TRUE(fs::exists(nes() / "NESRen/Sky Ferret (U) [!].zip"));
}

TEST_F(ShelfAdd, EndsWhenTheSettingsCannotBeRead) {
    const fs::path empty = root / "no shelf";
    fs::create_directories(empty);
    const auto run = test::runProgram(SW_AUDIT, {"add", "--shelf", empty.string(), in().string()}, root.path(), root.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr((empty / "settings.ini").string() + ": no such file; nothing was changed"));
    EXPECT_EQ(test::runProgram(SW_AUDIT, {"add", in().string()}, root.path(), root.path()).status, 2);
}

/**
 * The demo's shelf with DATs of our own: a NES game over two files, and dumps to bring in
 * from a folder that holds one of its files zipped and the other loose, a dump forged to the
 * size and CRC32 of a ROM but other bytes, and a game of each system.
 */
class ShelfAddOwnDats : public ::testing::Test {
protected:
    void SetUp() override {
        const auto made = test::runProgram(SW_AUDIT, {"--make-demo", demo().string()}, root.path(), root.path());
        ASSERT_EQ(made.status, 0) << made.err;
        for (const char* system : {"NES", "SNES"}) {
            fs::remove_all(demo() / "roms" / system);
            fs::create_directories(demo() / "roms" / system);
        }
        sw::test::writeBytes(demo() / "tools/NES.dat",
                             test::datText({{"Spread (U)", {{"s1.bin", s1}, {"s2.bin", s2}}}, {"Alpha (U)", {{"Alpha (U).nes", alpha}}},
                                            {"Beta (U)", {{"Beta (U).nes", beta}}}},
                                           "Nintendo - Nintendo Entertainment System"));
        sw::test::writeBytes(demo() / "tools/SNES.dat", test::datText({{"Gamma (U)", {{"Gamma (U).sfc", gamma}}}},
                                                                      "Nintendo - Super Nintendo Entertainment System"));
        fs::create_directories(in());
        test::writeZip(in() / "spread.zip", {{"first.bin", s1}});
        sw::test::writeBytes(in() / "s2.bin", s2);
        sw::test::writeBytes(in() / "forged.nes", test::forgeCrc(test::romBytes(70, alpha.size() - 4), test::crcOf(alpha)));
        sw::test::writeBytes(in() / "beta.nes", beta);
        sw::test::writeBytes(in() / "gamma.sfc", gamma);
    }
    fs::path demo() const { return root / "demo"; }
    fs::path in() const { return root / "in"; }
    fs::path nes() const { return demo() / "roms/NES"; }
    test::RunOutput add(std::vector<std::string> args, const fs::path& folder) const {
        args.insert(args.begin(), {"add", "--shelf", demo().string()});
        args.push_back(folder.string());
        return test::runProgram(SW_AUDIT, args, root.path(), root.path());
    }

    sw::test::TempDir root;
    const std::string s1 = test::romBytes(61, 3000), s2 = test::romBytes(62, 3000), alpha = test::romBytes(63, 4096),
                      beta = test::romBytes(64, 4096), gamma = test::romBytes(65, 8192);
};

TEST_F(ShelfAddOwnDats, AGameOverAZipAndALooseFileEveryGameZippedAndACollisionRefused) {
    const auto dry = add({"--zip", "--dry-run"}, in());
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_THAT(dry.out, HasSubstr(in().string() + "/spread.zip + " + in().string() + "/s2.bin -> NESRen/Spread (U).zip\n"));
    EXPECT_THAT(dry.out, HasSubstr(in().string() + "/beta.nes -> NESRen/Beta (U).zip\n"));
    EXPECT_THAT(dry.out, HasSubstr(in().string() + "/gamma.sfc -> SNESRen/Gamma (U).zip\n"));
    EXPECT_THAT(dry.out, Not(HasSubstr("Alpha")));
    EXPECT_THAT(dry.err, HasSubstr("forged.nes: size and CRC32 agree with Alpha (U)"));
    EXPECT_THAT(dry.out, HasSubstr("Total: 3 added, 0 already had, 0 refused; 1 files no DAT knows (ShelfUnknown.txt)\n"));
}

TEST_F(ShelfAddOwnDats, CompletesAGameTheCollectionHoldsInPart) {
    fs::remove(in() / "spread.zip");
    sw::test::writeBytes(nes() / "s1.bin", s1);
    const auto run = add({}, in());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(sw::test::readBytes(nes() / "NESLog.txt"), HasSubstr("\r\ns1.bin + " + in().string() + "/s2.bin -> NESRen/Spread (U).zip\r\n"));
    EXPECT_THAT(test::zipMembers(nes() / "NESRen/Spread (U).zip"), ElementsAre(std::pair<std::string, std::string>{"s1.bin", s1},
                                                                             std::pair<std::string, std::string>{"s2.bin", s2}));
    EXPECT_EQ(sw::test::readBytes(nes() / "s1.bin"), s1);
    EXPECT_THAT(sw::test::readBytes(nes() / "NESHave.txt"), HasSubstr("Spread (U)"));
}

TEST_F(ShelfAddOwnDats, MovesIntoACollectionOnAnotherFileSystem) {
    if (::mount("none", nes().c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "this machine does not allow mounting a tmpfs";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{nes()};
    const auto run = add({"--move"}, in());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sw::test::readBytes(nes() / "NESRen/Beta (U).nes"), beta);
    EXPECT_THAT(test::zipMembers(nes() / "NESRen/Spread (U).zip"), ElementsAre(std::pair<std::string, std::string>{"s1.bin", s1},
                                                                             std::pair<std::string, std::string>{"s2.bin", s2}));
    for (const char* gone : {"beta.nes", "spread.zip", "s2.bin", "gamma.sfc"}) EXPECT_FALSE(fs::exists(in() / gone)) << gone;
    EXPECT_EQ(sw::test::readBytes(in() / "forged.nes").size(), alpha.size());
}

TEST_F(ShelfAddOwnDats, ListsTheUnknownInTheShelfWhenTheFolderIsReadOnly) {
    const fs::path readOnly = root / "read-only in";
    fs::create_directories(readOnly);
    if (::mount(in().c_str(), readOnly.c_str(), nullptr, MS_BIND, nullptr) != 0) GTEST_SKIP() << "this machine does not allow bind mounts";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{readOnly};
    if (::mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "this machine does not allow read-only mounts";
    const auto run = add({}, readOnly);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(nes() / "NESRen/Beta (U).nes"));
    EXPECT_THAT(sw::test::readBytes(demo() / "ShelfUnknown.txt"), HasSubstr(readOnly.string() + "/forged.nes\r\n"));
    EXPECT_FALSE(fs::exists(in() / "ShelfUnknown.txt"));
}

}  // namespace
}  // namespace sw::audit
