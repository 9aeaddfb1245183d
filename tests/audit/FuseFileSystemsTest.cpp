// SPDX-License-Identifier: GPL-3.0-or-later
// The collection on the file systems of cards, sticks and shared disks (FAT, exFAT, NTFS),
// real images mounted through FUSE: the digest cache, names in a new letter case, names the
// file system refuses and names longer than a file name may be.
#include "AuditFixture.h"
#include "FuseImage.h"
#include "collection/DiskCollection.h"
#include "digest/HashCache.h"
#include "plan/Naming.h"

#include "core/NoReplaceRename.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using test::ImageKind;

/** The rename's names, the file system's kind told to the naming as the run tells it. */
TEST(NamesForTheFileSystem, AreMappedWhereItRefusesThemAndTheChangeNoted) {
    ToolRequest request;
    request.verb = ToolVerb::rename;
    const struct Case {
        const char* game;
        std::optional<std::string> windowsNamesOnly;
        const char* rel;
        const char* note;
        const char* refused;
    } cases[] = {
        {"Quest: Part 2? <\"a|b\"> *", "exFAT (FUSE)", "NESRen/Quest_ Part 2_ __a_b__ _.nes",
         "\"Quest: Part 2? <\"a|b\"> *.nes\" is named \"Quest_ Part 2_ __a_b__ _.nes\", since exFAT (FUSE) refuses some of its characters", ""},
        {"Quest: Part 2? <\"a|b\"> *", std::nullopt, "NESRen/Quest: Part 2? <\"a|b\"> *.nes", "", ""},
        {"Plain (USA)", "FAT", "NESRen/Plain (USA).nes", "", ""},
        {"Star*Wars", "FAT", "NESRen/Star_Wars.nes", "\"Star*Wars.nes\" is named \"Star_Wars.nes\", since FAT refuses some of its characters", ""},
        {"", "FAT", "", "", "longer than the 255 bytes a file name may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        std::string title = c.game;
        if (title.empty())
            while (title.size() < 260) title += "\xc3\xa9";
        dat::DatGame game{title, {}, {0}, {}, {}};
        dat::DatRom rom;
        rom.name = title + ".nes";
        AuditedFile file;
        file.file.rel = "x.nes";
        const Naming naming(request, "NESRen", nullptr, c.windowsNamesOnly);
        const Destination to = naming.of(file, game, rom);
        EXPECT_EQ(to.rel.string(), c.rel);
        EXPECT_EQ(to.note, c.note);
        EXPECT_THAT(to.refused, HasSubstr(c.refused));
    }
}

/** The ROM folder of a bench on an image of the test's file system. */
class OnFuse : public ::testing::TestWithParam<ImageKind> {
protected:
    void SetUp() override {
        std::string why;
        image = test::FuseImage::mount(GetParam(), bench.home() / "fs.img", bench.roms(), why);
        if (!image) GTEST_SKIP() << why;
        bench.cacheRecentWindow = {};
    }
    bool ignoresCase() const { return GetParam() != ImageKind::ntfs; }  // ntfs-3g keeps names apart by case
    /** Sets a file's times to those of `st`, as a copy that keeps them leaves them. */
    static void setTimes(const fs::path& file, const struct stat& st) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
    }
    /** The file's stat, its times set some seconds back first, so the cache keeps it whatever the clock's steps. */
    static struct stat agedStat(const fs::path& file) {
        struct stat st {};
        ::stat(file.c_str(), &st);
        st.st_mtim.tv_sec -= 4;
        setTimes(file, st);
        ::stat(file.c_str(), &st);
        return st;
    }

    test::AuditBench bench;
    /** Declared after the bench: unmounted before its folders go. */
    std::unique_ptr<test::FuseImage> image;
};

std::string kindName(const ::testing::TestParamInfo<ImageKind>& info) { return test::nameOf(info.param); }

TEST_P(OnFuse, TheCacheNeverKeepsAStaleAnswer) {
    ASSERT_FALSE(keepsExactStamps(*fileSystemKindOf(bench.roms())));
    // Small enough for one cluster: fusefat fails a write past a file's first cluster once the
    // file has been truncated, as a rewrite in place does.
    const std::string alpha = test::romBytes(1, 1024), beta = test::romBytes(2, 1024);
    // Two dumps of one size and CRC32 that only the SHA-1 tells apart.
    const std::string gamma = test::forgeCrc(test::romBytes(3, 1020), 0x0badcafe);
    const std::string forged = test::forgeCrc(test::romBytes(4, 1020), 0x0badcafe);
    bench.writeDat({{"Alpha (U)", alpha}, {"Beta (U)", beta}, {"Gamma (U)", gamma}});
    bench.put("rewritten.nes", alpha);
    bench.put("copied over.nes", alpha);
    sw::test::writeBytes(bench.rom("member.zip"), test::storedZip({{"m.nes", gamma}}));
    const struct stat rewritten = agedStat(bench.rom("rewritten.nes"));
    const struct stat copiedOver = agedStat(bench.rom("copied over.nes"));
    const struct stat member = agedStat(bench.rom("member.zip"));
    auto run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_THAT(bench.report("Have.txt"), HasSubstr("Gamma (U)"));
    ASSERT_THAT(bench.report("Have.txt"), Not(HasSubstr("Beta")));

    // A same-size rewrite in place with the times set back.
    sw::test::writeBytes(bench.rom("rewritten.nes"), beta);
    setTimes(bench.rom("rewritten.nes"), rewritten);
    // cp --preserve=timestamps of another file over one, the other with the first one's times.
    sw::test::writeBytes(bench.home() / "other.nes", beta);
    setTimes(bench.home() / "other.nes", copiedOver);
    ASSERT_EQ(std::system(("cp --preserve=timestamps '" + (bench.home() / "other.nes").string() + "' '" +
                           bench.rom("copied over.nes").string() + "'").c_str()),
              0);
    // A zip's member replaced by bytes of the same name, size and CRC32, the zip's times kept.
    sw::test::writeBytes(bench.rom("member.zip"), test::storedZip({{"m.nes", forged}}));
    setTimes(bench.rom("member.zip"), member);

    run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each answer as a run without the cache gives it.
    const std::string have = bench.report("Have.txt");
    EXPECT_THAT(have, Not(HasSubstr("Alpha"))) << have;
    EXPECT_THAT(have, HasSubstr("Beta (U)")) << have;
    EXPECT_THAT(have, Not(HasSubstr("Gamma"))) << have;
    EXPECT_THAT(have, HasSubstr("You have 1 of 3")) << have;
}

TEST_P(OnFuse, ANewLetterCaseIsARenameOfTheFileItself) {
    const std::string game = test::romBytes(1, 3000), beta = test::romBytes(2, 3000);
    bench.writeDat({{"Game (USA)", game}, {"Beta (USA)", beta}});
    fs::create_directories(bench.rom("NESRen"));
    bench.put("NESRen/game (usa).nes", game);
    sw::test::writeBytes(bench.rom("NESRen/beta (usa).zip"), test::storedZip({{"Beta (USA).nes", beta}}));
    // The file system ignores case (ntfs-3g keeps names apart by it).
    ASSERT_EQ(fs::exists(bench.rom("NESRen/GAME (USA).NES")), ignoresCase());

    auto run = bench.run({"rename", "changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(test::entriesOf(bench.rom("NESRen")), ElementsAre("Beta (USA).zip", "Game (USA).nes"));
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/Game (USA).nes")), game);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("\r\nNESRen/game (usa).nes -> NESRen/Game (USA).nes\r\n"));
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("\r\nNESRen/beta (usa).zip -> NESRen/Beta (USA).zip\r\n"));
    EXPECT_THAT(bench.report("Have.txt"), HasSubstr("You have 2 of 2"));

    run = bench.run({"rename", "changesnew"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bench.report("Log.txt"), " 0 files renamed or moved, 0 left where they are\r\n\r\n");
}

TEST_P(OnFuse, ANameTheFileSystemRefusesIsMappedNotedAndKept) {
    const std::string quest = test::romBytes(1, 3000);
    bench.writeDat({{"Quest: Part 2? <\"Go\"> *", quest}});
    bench.put("quest.nes", quest);
    const bool refuses = GetParam() != ImageKind::ntfs;  // ntfs-3g takes them, as Linux does
    const std::string name = refuses ? "Quest_ Part 2_ __Go__ _.nes" : "Quest: Part 2? <\"Go\"> *.nes";

    auto run = bench.run({"rename", "changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(test::entriesOf(bench.rom("NESRen")), ElementsAre(name));
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen") / name), quest);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("quest.nes -> NESRen/" + name));
    EXPECT_EQ(bench.report("Log.txt").find("is named \"" + name + "\", since") != std::string::npos, refuses) << bench.report("Log.txt");
    EXPECT_THAT(bench.report("Have.txt"), HasSubstr("You have 1 of 1"));

    // The mapped name is the file's right name from then on.
    run = bench.run({"rename", "changesnew"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bench.report("Log.txt"), " 0 files renamed or moved, 0 left where they are\r\n\r\n");
}

TEST_P(OnFuse, ANameLongerThanAFileNameMayBeIsRefusedAndTheFileKept) {
    const std::string bytes = test::romBytes(1, 3000);
    std::string title = "Long ";
    while (title.size() < 300) title += "\xc3\xa9";  // "é", two bytes in UTF-8
    bench.writeDat({{title, bytes}});
    bench.put("long.nes", bytes);

    const auto run = bench.run({"rename", "changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sw::test::readBytes(bench.rom("long.nes")), bytes);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("longer than the 255 bytes a file name may have"));
    EXPECT_FALSE(fs::exists(bench.rom("NESRen")));
}

TEST_P(OnFuse, AMoveToANameTheFileSystemRefusesKeepsTheSource) {
    const std::string bytes = test::romBytes(1, 3000);
    bench.put("a.nes", bytes);
    fs::create_directories(bench.rom("NESRen"));
    // No mapping here: the move itself meets the refusal, and a rename that replaces or drops
    // the source is never tried.
    const MoveResult result = moveNoReplace(bench.rom("a.nes"), bench.rom("NESRen/a: b?.nes"));
    if (GetParam() == ImageKind::ntfs) {
        EXPECT_EQ(result.outcome, MoveOutcome::moved);
        EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/a: b?.nes")), bytes);
    } else {
        EXPECT_EQ(result.outcome, MoveOutcome::failed);
        EXPECT_EQ(sw::test::readBytes(bench.rom("a.nes")), bytes);
        EXPECT_THAT(test::entriesOf(bench.rom("NESRen")), ElementsAre());
    }
    // A name it takes is reached, with the bytes whole and the source gone.
    const fs::path at = GetParam() == ImageKind::ntfs ? bench.rom("NESRen/a: b?.nes") : bench.rom("a.nes");
    EXPECT_EQ(moveNoReplace(at, bench.rom("NESRen/A.nes")).outcome, MoveOutcome::moved);
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/A.nes")), bytes);
    EXPECT_THAT(test::entriesOf(bench.rom("NESRen")), ElementsAre("A.nes"));
    EXPECT_FALSE(fs::exists(bench.rom("a.nes")));
    // And a taken name is a clash, both files kept.
    bench.put("b.nes", "other");
    EXPECT_EQ(moveNoReplace(bench.rom("b.nes"), bench.rom("NESRen/A.nes")).outcome, MoveOutcome::clash);
    EXPECT_EQ(sw::test::readBytes(bench.rom("b.nes")), "other");
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/A.nes")), bytes);
}

TEST_P(OnFuse, ItsKindIsToldForTheNames) {
    // exFAT and FAT refuse the names Windows refuses; ntfs-3g takes them.
    EXPECT_EQ(windowsNamesOnly(bench.roms()).has_value(), GetParam() != ImageKind::ntfs);
}

INSTANTIATE_TEST_SUITE_P(Images, OnFuse, ::testing::Values(ImageKind::fat, ImageKind::exfat, ImageKind::ntfs), kindName);

}  // namespace
}  // namespace sw::audit
