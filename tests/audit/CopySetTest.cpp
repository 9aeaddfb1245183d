// SPDX-License-Identifier: GPL-3.0-or-later
// copy-set DIR: the best version owned of every game written to a device's folder, which later
// runs bring in step without touching anything of the user's.
#include "AuditFixture.h"
#include "FakeCollection.h"
#include "SevenZipFixture.h"

#include "plan/SetCopier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/** The names in the folder, hidden ones left out. */
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    // Only the last part of a path is tested, which leaves out the tool's own list in the device
    // folder, .shelfwarden-set.
    for (const std::string& name : test::filesBelow(dir))
        if (!fs::path(name).filename().string().starts_with(".")) names.push_back(name);
    return names;
}

// Each test starts with three of four DAT games owned. Quest (USA) is missing, so Quest (Europe)
// is the best version owned until a test adds the USA dump.
class CopySet : public ::testing::Test {
protected:
    void SetUp() override {
        bench.writeDat({{"Quest (USA)", usa}, {"Quest (Europe)", europe}, {"Other (Japan)", other}, {"Quest (Japan) (Beta)", beta}});
        // The dumps have short names of their own, so a file named as in the DAT shows that the
        // copy named it.
        bench.put("qe.nes", europe);
        bench.put("qb.nes", beta);
        test::writeZip(bench.rom("other.zip"), {{"o.nes", other}});
    }
    // The blank in the name checks that paths with blanks pass through. The folder does not exist
    // until a copy or a test makes it.
    fs::path sd() const { return bench.home() / "sd card"; }
    test::RunOutput copy(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"copy-set", sd().string()};
        // The extra arguments follow the folder, so a test can add options to the same command.
        args.insert(args.end(), more.begin(), more.end());
        return bench.run(args);
    }

    test::AuditBench bench;
    const std::string usa = test::romBytes(1, 2000), europe = test::romBytes(2, 2000), other = test::romBytes(3, 2000),
                      beta = test::romBytes(4, 2000);
};

TEST_F(CopySet, WritesTheBestOwnedAndBringsTheFolderInStepLater) {
    const auto first = copy();
    ASSERT_EQ(first.status, 0) << first.err;
    // A zip stays a zip, a loose dump loose; the beta is not the best version owned.
    EXPECT_THAT(namesIn(sd()), ElementsAre("Other (Japan).zip", "Quest (Europe).nes"));
    EXPECT_EQ(sw::test::readBytes(sd() / "Quest (Europe).nes"), europe);
    // This file is on no list of the tool's, so the next copy must leave it alone.
    sw::test::writeBytes(sd() / "notes of mine.txt", "mine");

    // A better version comes into the collection: it replaces the old one there, and nothing else changes.
    bench.put("qu.nes", usa);
    const auto second = copy();
    ASSERT_EQ(second.status, 0) << second.err;
    // Quest (Europe).nes has gone because the tool's list names it and the set now holds the USA
    // version in its place.
    EXPECT_THAT(namesIn(sd()), ElementsAre("Other (Japan).zip", "Quest (USA).nes", "notes of mine.txt"));
    EXPECT_EQ(sw::test::readBytes(sd() / "notes of mine.txt"), "mine");
    // One written is the USA dump, one right already is the zip of Other, and one removed is the
    // Europe dump. The user's notes appear in none of the counts.
    EXPECT_THAT(second.out, HasSubstr(": 1 files written to " + sd().string() + ", 1 right already, 1 removed; 0 refused"));
    // Without its list nothing of the folder is removed.
    fs::remove(sd() / ".shelfwarden-set");
    // With the USA dump gone from the collection, the set falls back to Europe and would drop the
    // USA file. Lacking the list, the tool cannot know that it wrote that file, so it must stay.
    fs::remove(bench.rom("qu.nes"));
    ASSERT_EQ(copy().status, 0);
    EXPECT_TRUE(fs::exists(sd() / "Quest (USA).nes"));
}

TEST_F(CopySet, ItsCsvReportSaysWhichVersionWentIntoTheSetAndWhereTheCollectionHoldsIt) {
    const auto run = copy({"--report-csv", "set.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The path column names the source in the collection, such as qe.nes, and not the copy on the
    // device. Chosen is yes for the version written: Europe, since USA is missing and the beta,
    // though had, is passed over. The relative report name ends up in the ROM folder.
    EXPECT_EQ(sw::test::readBytes(bench.roms() / "set.csv"),
              "system,game,status,path,roms,missing_roms,regions,languages,kinds,chosen\r\n"
              "NES,Quest (USA),missing,,0/1,,USA,En,,no\r\n"
              "NES,Quest (Europe),had,qe.nes,1/1,,EUR,En,,yes\r\n"
              "NES,Other (Japan),had,other.zip/o.nes,1/1,,JPN,Ja,,yes\r\n"
              "NES,Quest (Japan) (Beta),had,qb.nes,1/1,,JPN,Ja,beta,no\r\n");
}

TEST_F(CopySet, NeverReplacesAFileOfTheUsersUnderANameItNeeds) {
    fs::create_directories(sd());
    sw::test::writeBytes(sd() / "Quest (Europe).nes", "the user's own");
    const auto run = copy();
    // The taken name does not fail the run: it is left out and reported in the Log.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sw::test::readBytes(sd() / "Quest (Europe).nes"), "the user's own");
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("Name taken, not moved: qe.nes -> " + (sd() / "Quest (Europe).nes").string()));
}

TEST_F(CopySet, TakesTheFormAskedAndLinksWhereItCan) {
    ASSERT_EQ(copy({"--zip"}).status, 0);
    // The loose Europe dump has been packed, and the beta stays out whatever the form.
    EXPECT_THAT(namesIn(sd()), ElementsAre("Other (Japan).zip", "Quest (Europe).zip"));
    // Another form: what the last copy wrote and the set no longer holds goes.
    ASSERT_EQ(copy({"--unzip", "--link"}).status, 0);
    // Both zips are gone because the last copy listed them, and only the new form is left.
    EXPECT_THAT(namesIn(sd()), ElementsAre("Other (Japan).nes", "Quest (Europe).nes"));
    // This dump lies inside a zip, so there is no loose file to link to. It has to be unpacked,
    // and its bytes are what is compared.
    EXPECT_EQ(sw::test::readBytes(sd() / "Other (Japan).nes"), other);
    // equivalent is true only if both paths lead to the same file on disk, so a plain copy with
    // equal bytes would fail here.
    EXPECT_TRUE(fs::equivalent(sd() / "Quest (Europe).nes", bench.rom("qe.nes")));
    // Two opposite forms, like an option that belongs to another command, are errors of the
    // command line and give status 2.
    EXPECT_EQ(copy({"--zip", "--unzip"}).status, 2);
    EXPECT_EQ(copy({"--to", "x"}).status, 2);
}

/** Kills a copy at random moments: the collection keeps every byte, and no file of the folder is half-written under its name. */
TEST_F(CopySet, AKillAtAnyMomentLeavesTheCollectionWholeAndNoHalfFile) {
    const auto before = test::filesBelow(bench.roms());
    std::map<std::string, std::string> collection;
    // The full bytes are kept, not just the names, so a source file changed in place would be
    // noticed as well.
    for (const std::string& name : before) collection[name] = sw::test::readBytes(bench.roms() / name);
    const std::string dat = (bench.tool() / "NES.dat").string();
    std::mt19937 random(20270102u);
    std::uniform_int_distribution<long> moment(0, 30000);
    // Odd rounds ask for zips and even rounds for loose files. Each run thus has to replace what
    // the one before wrote, and a kill can fall into writing as well as removing.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = test::startQuietly(
            SW_AUDIT, {"--no-cache", "--system", "NES", "--dat", dat, "copy-set", sd().string(), round % 2 ? "--zip" : "--unzip"},
            bench.roms());
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // A copy only reads the collection, so each file must be equal byte for byte after every
        // kill.
        for (const auto& [name, bytes] : collection) ASSERT_EQ(sw::test::readBytes(bench.roms() / name), bytes) << name;
        // The kill may come before the folder is made, and then there is nothing to check.
        if (!fs::exists(sd())) continue;
        for (const std::string& name : namesIn(sd())) {
            if (name.ends_with(".zip")) {
                // A zip under its final name must be readable and hold a member. Hidden names were
                // left out by namesIn, so an unfinished temporary file is no failure.
                EXPECT_FALSE(test::zipMembers(sd() / name).empty()) << name;
            } else {
                const std::string bytes = sw::test::readBytes(sd() / name);
                // A loose file must be one of the two dumps in full. A shorter piece would equal
                // neither, and the beta would fail too.
                EXPECT_TRUE(bytes == europe || bytes == other) << name;
            }
        }
    }
    // This copy runs to its end without a form option, so it has to clear the leftovers of both
    // forms and settle on the same two files a first copy writes.
    ASSERT_EQ(copy().status, 0);
    EXPECT_THAT(namesIn(sd()), ElementsAre("Other (Japan).zip", "Quest (Europe).nes"));
}

TEST(SetNames, AreMappedForFatExfatAndNtfs) {
    // Each forbidden character becomes one underscore, so the bracket and quote before a give two.
    // The final dot is dropped, not replaced.
    EXPECT_EQ(fatName("Quest: Part 2? <\"a|b\"> *x*\\y."), "Quest_ Part 2_ __a_b__ _x__y");
    // Dots and blanks at the end go together in whatever order they stand, until another character
    // is last.
    EXPECT_EQ(fatName("Tail dots and blanks. . "), "Tail dots and blanks");
    EXPECT_EQ(fatName(std::string("ctl\x01") + "x"), "ctl_x");
    // Brackets, inner blanks and the dot of the extension are allowed and must stay as they are.
    EXPECT_EQ(fatName("Plain (USA).nes"), "Plain (USA).nes");
}

TEST(SetNames, AMappedNameIsWhatTheSetWritesAndCountsAsRightLater) {
    dat::DatContent content;
    dat::DatGame game;
    game.name = "Quest: Part 2? (USA)";
    // Games, ROMs, files and dumps refer to each other by index, and here each list has one entry,
    // so each index is 0.
    game.roms = {0};
    content.games.push_back(game);
    // Size 100 and CRC 1 are repeated in the dump below, so that the two describe the same
    // content.
    content.roms.push_back(dat::DatRom{"Quest: Part 2? (USA).nes", 100, 1, {}, {}, {}, {}, 0});
    const dat::Dat dat = dat::Dat::fromContent(std::move(content));
    Audit audit;
    AuditedFile file;
    file.file = CollectionFile{"/c", "q.nes", 100, false};
    file.dumps = {0};
    file.game = 0;
    audit.files.push_back(file);
    Dump dump;
    dump.rom = 0;
    dump.candidates = {0};
    dump.size = 100;
    dump.crc = 1;
    audit.dumps.push_back(dump);
    // The list is indexed by ROM and gives the dump that holds it: ROM 0 is held by dump 0.
    audit.romOwner = {0};
    audit.have = audit.complete = {true};
    ListedGames listed;
    listed.had = {0};
    test::FakeCollection disk;
    disk.files[Location{"/c", "q.nes"}] = "Q";
    ToolRequest request;
    request.verb = ToolVerb::rename;
    const Naming naming(request, {}, nullptr);
    SetRules rules;
    rules.to = "/sd";
    // The rules keep a pointer, so the naming object has to outlive both calls of makeSetPlan.
    rules.naming = &naming;
    rules.fatNames = true;
    SetPlan plan = makeSetPlan(dat, audit, listed, disk, rules);
    ASSERT_EQ(plan.plan.steps.size(), 1u);
    // The colon and the question mark have become underscores in the step's target as well as in
    // the list of files.
    EXPECT_EQ(plan.plan.steps[0].to.shown(), "/sd/Quest_ Part 2_ (USA).nes");
    EXPECT_THAT(plan.files, ElementsAre("Quest_ Part 2_ (USA).nes"));
    // Written there by the last copy, with the same bytes: right, and left alone.
    disk.files[Location{"/sd", "Quest_ Part 2_ (USA).nes"}] = "Q";
    // This plays the list left by the last copy, which marks the file as the tool's own.
    rules.written = {"Quest_ Part 2_ (USA).nes"};
    plan = makeSetPlan(dat, audit, listed, disk, rules);
    // The mapped name must be compared with the mapped name. Comparing with the DAT's name would
    // plan the same write again on each run.
    EXPECT_TRUE(plan.plan.steps.empty());
    EXPECT_EQ(plan.right, 1u);
}

}  // namespace
}  // namespace sw::audit
