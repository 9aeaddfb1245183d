#include "FtpExport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sw;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;

namespace {

const std::string kMissList = " You are missing 3 of 10 known NES/Famicom\r\n\r\nBlocky Quest (E) [!]\r\n\r\nRace Day";

DownloadListOptions bpftp() {
    DownloadListOptions o;
    o.romsdir = "/roms/gameboy/gbxren/";
    return o;
}

std::string exportOf(const TempDir& dir, const std::string& list, const DownloadListOptions& options,
                     const CategoryTable* categories = nullptr) {
    writeBytes(dir / "list.txt", list);
    auto written = writedownloadlist(dir / "list.txt", options, categories, dir / "out.txt");
    EXPECT_TRUE(written.ok()) << (written ? "" : written.error().message);
    return readBytes(dir / "out.txt");
}

}  // namespace

TEST(FtpExport, BulletProofListSkipsTheMissHeaderAndWritesEachNameOnce) {
    TempDir dir;
    EXPECT_EQ(exportOf(dir, kMissList, bpftp()),
              "/roms/gameboy/gbxren/Blocky Quest (E) [!].zip\r\n"
              "/roms/gameboy/gbxren/.zip\r\n"  // an empty line is an entry with an empty name
              "/roms/gameboy/gbxren/Race Day.zip\r\n");
    // A plain list has no header: its first line is a name too.
    EXPECT_EQ(exportOf(dir, "A\nB\n", bpftp()), "/roms/gameboy/gbxren/A.zip\r\n/roms/gameboy/gbxren/B.zip\r\n");
    EXPECT_EQ(exportOf(dir, "", bpftp()), "");
}

TEST(FtpExport, SepReplacesBlanksBeforeTheCategoryLookup) {
    TempDir dir;
    const CategoryTable table = {{"*Quest*", "Adventure/Maze/"}, {"*Race Day*", "Sport/"}, {"*Race_Day*", "Racing/"}};
    DownloadListOptions options = bpftp();
    EXPECT_EQ(exportOf(dir, kMissList, options, &table),
              "/roms/gameboy/gbxren/Adventure/Maze/Blocky Quest (E) [!].zip\r\n"
              "/roms/gameboy/gbxren/.zip\r\n"
              "/roms/gameboy/gbxren/Sport/Race Day.zip\r\n");
    options.sep = '_';
    options.ext = "7z";
    EXPECT_EQ(exportOf(dir, kMissList, options, &table),
              "/roms/gameboy/gbxren/Adventure/Maze/Blocky_Quest_(E)_[!].7z\r\n"
              "/roms/gameboy/gbxren/.7z\r\n"
              "/roms/gameboy/gbxren/Racing/Race_Day.7z\r\n");
}

TEST(FtpExport, CategoryLookupSeesTheFinalDot) {
    TempDir dir;
    const CategoryTable table = {{"*y.*", "EndsWithY/"}};
    EXPECT_EQ(exportOf(dir, "Day\nDays\n", bpftp(), &table),
              "/roms/gameboy/gbxren/EndsWithY/Day.zip\r\n/roms/gameboy/gbxren/Days.zip\r\n");
}

TEST(FtpExport, LeapQueueLinesAndControlCharactersLeftOut) {
    TempDir dir;
    const CategoryTable table = {{"*Quest*", "Adventure/Maze/"}};
    DownloadListOptions options = bpftp();
    options.client = FtpClient::leapftp;
    options.localdir = "c:\\roms\\gameboy\\";
    writeBytes(dir / "list.txt", "Blocky Quest (E) [!]\nEvil\x01" "0\x01" "c:\\x\nTab\there\n");
    auto written = writedownloadlist(dir / "list.txt", options, &table, dir / "out.lqf");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(readBytes(dir / "out.lqf"),
              "1\x01/roms/gameboy/gbxren/Adventure/Maze/Blocky Quest (E) [!].zip\x01"
              "0\x01"
              "c:\\roms\\gameboy\\Blocky Quest (E) [!].zip\r\n");
    EXPECT_EQ(written->written, 1u);
    EXPECT_EQ(written->leftout, (std::vector<std::string>{"Evil\x01" "0\x01" "c:\\x", "Tab\there"}));
    // The options the user typed may not hold one either.
    options.localdir = "c:\\\x01";
    EXPECT_FALSE(writedownloadlist(dir / "list.txt", options, &table, dir / "out.lqf").ok());
}

TEST(FtpExport, TheCommandLeavesAnEmptyFileWhenCategoriesCannotBeLoaded) {
    TempDir dir;
    writeBytes(dir / "NESMiss.txt", kMissList);
    writeBytes(dir / "out.txt", "old content");
    curator state;
    state.setProgdir(dir.path());  // no category file there
    state.exportfile = dir / "NESMiss.txt";
    state.exportshort = "Nes";
    auto written = writedownloadlist(state, "zip", "/r/", "c:\\", true, false, 0, dir / "out.txt", {}, "bpftp");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, kNoCategoryFileMessage);
    EXPECT_EQ(readBytes(dir / "out.txt"), "");

    writeBytes(dir / "daviinfo.cfg", "[nes]\nQuest:Adventure\\Maze\n");
    written = writedownloadlist(state, "zip", "/r/", "c:\\", true, true, '-', dir / "out.txt", {}, "bpftp");
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(readBytes(dir / "out.txt"), "/r/Adventure/Maze/Blocky-Quest-(E)-[!].zip\r\n/r/.zip\r\n/r/Race-Day.zip\r\n");
    // The SEP character counts only with the SEP flag, and the flat layout has no directories.
    written = writedownloadlist(state, "zip", "/r/", "c:\\", false, false, '-', dir / "out.txt", {}, "bpftp");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(readBytes(dir / "out.txt"), "/r/Blocky Quest (E) [!].zip\r\n/r/.zip\r\n/r/Race Day.zip\r\n");
    EXPECT_FALSE(writedownloadlist(state, "zip", "/r/", "c:\\", false, false, 0, dir / "out.txt", {}, "ftp").ok());
}

TEST(FtpExport, FailuresLeaveTheOutputAsItWas) {
    TempDir dir;
    writeBytes(dir / "out.txt", "old");
    EXPECT_FALSE(writedownloadlist(dir / "missing.txt", bpftp(), nullptr, dir / "out.txt").ok());
    EXPECT_FALSE(writedownloadlist(dir.path(), bpftp(), nullptr, dir / "out.txt").ok());
    EXPECT_EQ(readBytes(dir / "out.txt"), "old");
    writeBytes(dir / "list.txt", "A\n");
    EXPECT_FALSE(writedownloadlist(dir / "list.txt", bpftp(), nullptr, dir / "no" / "out.txt").ok());
}

TEST(FtpExport, ProgressRunsToTheEnd) {
    TempDir dir;
    std::string list = " You are missing 2 of 10 known NES/Famicom\n\n";  // the count is less than the lines
    for (int i = 0; i < 100000; ++i) list += "Name " + std::to_string(i) + "\n";
    writeBytes(dir / "list.txt", list);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    auto written = writedownloadlist(dir / "list.txt", bpftp(), nullptr, dir / "out.txt",
                                     [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->written, 100000u);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().first, 0u);
    EXPECT_EQ(calls.back(), std::make_pair(std::size_t{100000}, std::size_t{100000}));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_LE(calls[i].first, calls[i].second);
        if (i > 0) {
            EXPECT_GE(calls[i].first, calls[i - 1].first);
        }
    }
    EXPECT_LT(calls.size(), 3000u);
}
