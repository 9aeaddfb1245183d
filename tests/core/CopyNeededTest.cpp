// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CopyNeeded.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace sw;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;

namespace fs = std::filesystem;

namespace {

/** A base directory and an empty destination. */
struct Collection {
    // Members are built in the order they are declared, so dir has to stay ahead of from and to,
    // which take their paths from it.
    TempDir dir;
    fs::path from = dir / "roms";
    fs::path to = dir / "out";
    Collection() {
        fs::create_directories(from);
        fs::create_directories(to);
    }
    CopyOptions options() const {
        CopyOptions o;
        o.from = from;
        o.to = to;
        return o;
    }
    // Lists whatever lies in the destination, so a leftover temporary file shows up in a
    // comparison. Sorting is needed because directory_iterator gives its entries in no fixed
    // order.
    std::vector<std::string> destination() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(to)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST(CopyNeeded, CopiesTheFirstMatchInByteOrder) {
    Collection c;
    writeBytes(c.from / "Blocky Quest (E).zip", "zip");
    writeBytes(c.from / "Blocky Quest (E).7z", "7z");
    writeBytes(c.from / "Blocky Quest (E) [b1].zip", "bad");
    writeBytes(c.from / "race day.ZIP", "race");
    fs::create_directories(c.from / "Dir.d");
    // The name must be followed at once by the dot, so "Blocky Quest (E) [b1].zip" is no
    // candidate. Of the two that are, ".7z" wins because "7" is 0x37 and "z" is 0x7A. "Race Day"
    // finds "race day.ZIP" without regard to case, and the copy keeps the spelling found on disk.
    const auto log = copyneeded({"Blocky Quest (E)", "Race Day"}, c.options()).log;
    EXPECT_EQ(log, std::vector<std::string>{"No error"});
    EXPECT_EQ(c.destination(), (std::vector<std::string>{"Blocky Quest (E).7z", "race day.ZIP"}));
    EXPECT_EQ(readBytes(c.to / "Blocky Quest (E).7z"), "7z");
    // A directory is not a ROM file.
    EXPECT_EQ(copyneeded({"Dir"}, c.options()).log, std::vector<std::string>{"Couldn't find " + (c.from / "Dir.*").string()});
}

TEST(CopyNeeded, NeverOverwritesAndLogsInOrder) {
    Collection c;
    writeBytes(c.from / "A.zip", "new A");
    writeBytes(c.from / "B.zip", "new B");
    writeBytes(c.to / "A.zip", "old A");
    const auto report = copyneeded({"A", "Missing", "B"}, c.options());
    const auto& log = report.log;
    EXPECT_EQ(report.failed, 0u);
    // Names without a file are logged ahead of what the copying reports, so "Missing" comes first
    // although "A" leads the list. A file that already exists is logged but not counted as failed.
    EXPECT_EQ(log, (std::vector<std::string>{"Couldn't find " + (c.from / "Missing.*").string(),
                                             "Already exist in destination directory : " + (c.to / "A.zip").string()}));
    EXPECT_EQ(readBytes(c.to / "A.zip"), "old A");
    EXPECT_EQ(readBytes(c.to / "B.zip"), "new B");
    EXPECT_EQ(c.destination(), (std::vector<std::string>{"A.zip", "B.zip"}));  // no temporary file left
}

TEST(CopyNeeded, AFailedCopySaysWhyAndCounts) {
    Collection c;
    writeBytes(c.from / "A.zip", "A");
    writeBytes(c.from / "B.zip", "B");
    CopyOptions nowhere = c.options();
    nowhere.to = c.dir / "nowhere";
    const auto report = copyneeded({"A", "B"}, nowhere);
    // A failed copy does not end the run: both files are tried, and each gets its own line with
    // the system's reason.
    EXPECT_EQ(report.log, (std::vector<std::string>{"Couldn't copy to " + (nowhere.to / "A.zip").string() + " : No such file or directory",
                                                    "Couldn't copy to " + (nowhere.to / "B.zip").string() + " : No such file or directory"}));
    EXPECT_EQ(report.failed, 2u);
}

TEST(CopyNeeded, CategoryLayoutAndSep) {
    Collection c;
    fs::create_directories(c.from / "Adventure" / "Maze");
    writeBytes(c.from / "Adventure" / "Maze" / "Blocky_Quest.zip", "quest");
    writeBytes(c.from / "Race_Day.zip", "race");
    const CategoryTable table = {{"*Quest*", "Adventure/Maze/"}};
    CopyOptions options = c.options();
    options.categories = &table;
    options.sep = "_";
    // Blanks turn into the SEP string before the search, so "Blocky Quest" is sought as
    // "Blocky_Quest.*" in the folder its pattern names. "Race Day" matches no pattern and is
    // sought in the base directory itself. Both land flat in the destination, without the category
    // folder.
    EXPECT_EQ(copyneeded({"Blocky Quest", "Race Day"}, options).log, std::vector<std::string>{"No error"});
    EXPECT_EQ(c.destination(), (std::vector<std::string>{"Blocky_Quest.zip", "Race_Day.zip"}));
    // Without the SEP character the names are searched with their blanks.
    options.sep.clear();
    const auto log = copyneeded({"Blocky Quest"}, options).log;
    EXPECT_EQ(log, std::vector<std::string>{"Couldn't find " + (c.from / "Adventure/Maze/Blocky Quest.*").string()});
}

TEST(CopyNeeded, NamesThatAreNotPlainFileNamesCopyNothing) {
    Collection c;
    writeBytes(c.dir / "secret.txt", "secret");
    writeBytes(c.from / "ok.zip", "ok");
    fs::create_directories(c.from / "sub");
    writeBytes(c.from / "sub" / "inner.zip", "inner");
    // Files exist that "../secret" and "sub/inner" would reach if they were used as paths, so a
    // name let through would show as a copied file and not merely as another message.
    const std::vector<std::string> names = {"../secret", "sub/inner", "sub\\inner", ".", "..", "", "/etc/passwd"};
    const auto log = copyneeded(names, c.options()).log;
    ASSERT_EQ(log.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(log[i], std::string(kUnsafeName) + names[i]);
    EXPECT_TRUE(c.destination().empty());
    // A category directory that leads outside the base directory is refused the same way.
    // A leading "/" only starts the folder below the base directory, as the audit tool files it.
    const CategoryTable table = {{"*secret*", "../"}, {"*ok*", "/tmp/"}};
    CopyOptions options = c.options();
    options.categories = &table;
    EXPECT_EQ(copyneeded({"secret", "ok"}, options).log,
              (std::vector<std::string>{std::string(kUnsafeName) + "secret", "Couldn't find " + (c.from / "tmp/ok.*").string()}));
    EXPECT_TRUE(c.destination().empty());
}

TEST(CopyNeeded, SearchPathAtTheRootHasOneSeparator) {
    TempDir to;
    CopyOptions options;
    // The root already ends in a separator; adding another would log
    // "//shelfwarden-no-such-rom.*".
    options.from = "/";
    options.to = to.path();
    EXPECT_EQ(copyneeded({"shelfwarden-no-such-rom"}, options).log,
              std::vector<std::string>{"Couldn't find /shelfwarden-no-such-rom.*"});
}

TEST(CopyNeeded, KeepsTheFileTimeAndCountsProgress) {
    Collection c;
    writeBytes(c.from / "A.zip", "A");
    writeBytes(c.from / "B.zip", "B");
    // A year back is far enough that a copy stamped with the current time cannot pass by chance.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(c.from / "A.zip", stamp);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const auto log = copyneeded({"A", "B", "C"}, c.options(), [&](std::size_t d, std::size_t t) { calls.emplace_back(d, t); }).log;
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(fs::last_write_time(c.to / "A.zip"), stamp);
    ASSERT_FALSE(calls.empty());
    // The total counts files found, not names asked for: "C" has no file, so three names end at 2
    // of 2.
    EXPECT_EQ(calls.back(), std::make_pair(std::size_t{2}, std::size_t{2}));
}

TEST(CopyNeeded, NamesAndFoldersAreMappedAsTheAuditToolNamesThem) {
    Collection c;
    fs::create_directories(c.from / "_hid");
    writeBytes(c.from / "_hidden.zip", "hidden");
    writeBytes(c.from / "_hid" / "In\xc3\xa9Hid.zip", "in");
    writeBytes(c.from / "Race\xc3\xa9" "Day.zip", "race");
    const CategoryTable table = {{"*Hid*", ".hid/"}};
    CopyOptions options = c.options();
    options.categories = &table;
    options.sep = "\xc3\xa9";
    // ".hidden" is sought as "_hidden" in the base directory, because patterns heed case and
    // "*Hid*" does not match "hid". "In Hid" first becomes "InéHid", then matches and is sought in
    // "_hid/", the mapped form of ".hid/".
    EXPECT_EQ(copyneeded({".hidden", "In Hid", "Race Day"}, options).log, std::vector<std::string>{"No error"});
    EXPECT_EQ(c.destination(), (std::vector<std::string>{"In\xc3\xa9Hid.zip", "Race\xc3\xa9" "Day.zip", "_hidden.zip"}));
}

TEST(CopyNeeded, AStopEndsTheCopyBetweenTwoFilesAndSaysHowFarItCame) {
    Collection c;
    for (const char* name : {"A", "B", "C", "D"}) writeBytes(c.from / (std::string(name) + ".zip"), name);
    std::atomic<bool> stop{false};
    // The stop comes while the second file is reported done: the third and fourth stay behind.
    const auto report = copyneeded(
        {"A", "Missing", "B", "C", "D"}, c.options(), [&](std::size_t done, std::size_t) { stop = done >= 2; }, &stop);
    EXPECT_TRUE(report.stopped);
    // Five names were asked for, but "Missing" has no file, so the log counts out of 4.
    EXPECT_EQ(report.copied, 2u);
    EXPECT_EQ(report.log, (std::vector<std::string>{"Couldn't find " + (c.from / "Missing.*").string(),
                                                    "Stopped on request: 2 of 4 files copied, the others were not."}));
    EXPECT_EQ(c.destination(), (std::vector<std::string>{"A.zip", "B.zip"}));  // whole files only, no temporary
    EXPECT_EQ(readBytes(c.to / "B.zip"), "B");
    // Not stopped: the log says "No error" as before.
    std::atomic<bool> never{false};
    // "C" was left behind by the stopped run, so it can be copied here without an "Already exist"
    // line.
    EXPECT_EQ(copyneeded({"C"}, c.options(), {}, &never).log, std::vector<std::string>{"No error"});
}
