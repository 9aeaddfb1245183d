// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "TorrentZipCheck.h"
#include "archive/StreamedArchive.h"
#include "archive/ZipArchive.h"
#include "archive/ZipWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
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
using ::testing::Not;
using Members = std::vector<std::pair<std::string, std::string>>;


/** Every byte string the folder holds readably: each file, and each member of each zip. Hidden files are left out. */
std::set<std::string> readableBytes(const fs::path& dir) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        found.insert(sw::test::readBytes(entry.path()));
        if (isZipName(entry.path()))
            for (auto& [name, bytes] : test::zipMembers(entry.path())) found.insert(std::move(bytes));
        if (isOtherArchiveName(entry.path())) {
            std::vector<std::string> members;
            const Status read = readArchive(entry.path(), ArchiveSink{[&](const std::string&, std::uint64_t) { members.emplace_back(); },
                                                                      [&](std::span<const std::uint8_t> bytes) {
                                                                          members.back().append(bytes.begin(), bytes.end());
                                                                      },
                                                                      {}});
            if (read) found.insert(members.begin(), members.end());
        }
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
    EXPECT_THAT(test::torrentZipProblems(sw::test::readBytes(bench.rom("NESRen/Alpha (U).zip"))), ::testing::IsEmpty());
}

TEST_F(ArchiveRename, WhatARewriteWouldLoseKeepsTheOriginalWhole) {
    struct Case {
        std::string name;
        std::string zip;
        /** The original's members after the run; empty when it must stay byte for byte. */
        Members after;
        std::string note;
    };
    const std::string data(1500, 'd');
    const std::vector<Case> cases{
        {"folder-named entry with data", test::storedZip({{"g.nes", games[0].bytes}, {"notes/", data}}), {{"notes/", data}},
         "keeps 1 file(s)"},
        {"self-extractor", test::storedZip({{"g.nes", games[1].bytes}, {"x.nes", games[2].bytes}}, "MZ\x90 a made-up program stub"), {},
         "stays whole, as it has a self-extractor's prefix or a comment"},
        {"archive comment", test::storedZip({{"g.nes", games[3].bytes}, {"n.txt", "x"}}, {}, "from the old days"), {},
         "stays whole, as it has a self-extractor's prefix or a comment"},
        {"name the writer refuses", test::storedZip({{"g.nes", games[0].bytes}, {"bell\x07.txt", "ring"}}), {{"bell_.txt", "ring"}},
         "a member is renamed bell_.txt (a control character in the name)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AuditBench b;
        b.writeDat(games);
        b.put("orig.zip", c.zip);
        const auto run = b.run({"rename"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.note));
        if (c.after.empty()) {
            EXPECT_EQ(sw::test::readBytes(b.rom("orig.zip")), c.zip);
        } else {
            EXPECT_EQ(test::zipMembers(b.rom("orig.zip")), c.after);
        }
        // Every game is written out, and a second run changes nothing.
        const auto files = test::filesBelow(b.roms());
        EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.starts_with("NESRen/"); }),
                  c.name == "self-extractor" ? 2 : 1);
        std::map<std::string, std::string> before;
        for (const std::string& f : files) before[f] = sw::test::readBytes(b.rom(f));
        ASSERT_EQ(b.run({"rename"}).status, 0);
        for (const auto& [f, bytes] : before) {
            if (!f.starts_with("NESLog")) {
                EXPECT_EQ(sw::test::readBytes(b.rom(f)), bytes) << f;
            }
        }
    }
}

TEST_F(ArchiveRename, GameNamesUpToTheLongestFileNameRebuild) {
    std::vector<GameSpec> long_games;
    for (std::size_t length : {226u, 240u, 251u})
        long_games.push_back(GameSpec{std::string(length - 4 - 4, 'L') + " (U)", test::romBytes(static_cast<int>(length), 700)});
    bench.writeDat(long_games);
    test::writeZip(bench.rom("packed.zip"), {{"a", long_games[0].bytes}, {"b", long_games[1].bytes}, {"c", long_games[2].bytes}});
    const auto run = bench.run({"rename"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const GameSpec& g : long_games) EXPECT_TRUE(fs::exists(bench.rom("NESRen/" + g.name + ".zip"))) << g.name.size();
    EXPECT_FALSE(fs::exists(bench.rom("packed.zip")));
}

TEST_F(ArchiveRename, ARightZipBecomesATorrentZipOnlyWhenAsked) {
    fs::create_directories(bench.rom("NESRen"));
    test::writeZip(bench.rom("NESRen/Alpha (U).zip"), {{"Alpha (U).nes", games[0].bytes}});
    const std::string plain = sw::test::readBytes(bench.rom("NESRen/Alpha (U).zip"));
    ASSERT_FALSE(test::torrentZipProblems(plain).empty());
    ASSERT_EQ(bench.run({"rename"}).status, 0);
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/Alpha (U).zip")), plain);

    const auto dry = bench.run({"rename", "--torrentzip", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_THAT(dry.out, HasSubstr("NESRen/Alpha (U).zip -> NESRen/Alpha (U).zip"));
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/Alpha (U).zip")), plain);

    ASSERT_EQ(bench.run({"rename", "--torrentzip"}).status, 0);
    const std::string made = sw::test::readBytes(bench.rom("NESRen/Alpha (U).zip"));
    EXPECT_THAT(test::torrentZipProblems(made), ::testing::IsEmpty());
    EXPECT_EQ(test::zipMembers(bench.rom("NESRen/Alpha (U).zip")), (Members{{"Alpha (U).nes", games[0].bytes}}));
    // A TorrentZip file is left as it is.
    const auto again = bench.run({"rename", "--torrentzip", "--dry-run"});
    EXPECT_THAT(again.out, Not(HasSubstr("NESRen/Alpha (U).zip -> NESRen/Alpha (U).zip")));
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

TEST_F(ArchiveRename, NoArchiveIsWrittenThroughAFolderThatIsASymbolicLink) {
    const struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* link;
        const char* target;
        const char* refusal;
    } cases[] = {
        {"the tool's own folder", {"rename"}, "NESRen", "../elsewhere", "NESRen is a symbolic link"},
        {"a category folder", {"rename", "dirs"}, "NESRen/USA", "../../out3", "USA is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AuditBench b;
        b.writeDat(games);
        sw::test::writeBytes(b.tool() / "Daviinfo.cfg", "[Nes]\nAlpha:USA\nBeta:USA\n");
        const fs::path outside = b.roms().parent_path() / (std::string(c.link) == "NESRen" ? "elsewhere" : "out3");
        fs::create_directories(outside);
        fs::create_directories(b.rom(c.link).parent_path());
        fs::create_directory_symlink(c.target, b.rom(c.link));
        ASSERT_TRUE(fs::equivalent(b.rom(c.link), outside));
        test::writeZip(b.rom("pack.zip"), {{"readme.txt", "hi"}, {"a.bin", games[0].bytes}, {"b.bin", games[1].bytes}});
        test::writeZip(b.rom("one.zip"), {{"x.bin", games[2].bytes}});
        const std::string pack = sw::test::readBytes(b.rom("pack.zip"));
        const auto run = b.run(c.args);
        EXPECT_EQ(run.status, kSomeStepsFailed) << run.err;
        EXPECT_TRUE(fs::is_empty(outside)) << test::filesBelow(outside).front();
        EXPECT_EQ(sw::test::readBytes(b.rom("pack.zip")), pack);
        EXPECT_THAT(b.report("Log.txt"), HasSubstr("): pack.zip -> "));
        EXPECT_THAT(b.report("Log.txt"), HasSubstr(c.refusal));
        // A game bound for no link still goes where it belongs.
        EXPECT_TRUE(fs::exists(b.rom(std::string(c.link) == "NESRen" ? "one.zip" : "NESRen/Gamma (E).zip")));
        const auto list = b.run({"list"});
        EXPECT_THAT(list.out, HasSubstr("3 of 4 known games found"));
    }
}

TEST_F(ArchiveRename, ARebuildOnAFullDiskExitsFourAndLeavesTheOriginalWhole) {
    // NESRen on a file system too small for the new zip, where the machine allows a mount.
    fs::create_directories(bench.rom("NESRen"));
    if (::mount("tmpfs", bench.rom("NESRen").c_str(), "tmpfs", 0, "size=8k") != 0) GTEST_SKIP() << "no mount allowed here";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{bench.rom("NESRen")};
    const GameSpec big{"Big (U)", test::romBytes(9, 200000)};
    bench.writeDat({big});
    test::writeZip(bench.rom("pack.zip"), {{"readme.txt", "hi"}, {"b.bin", big.bytes}});
    const std::string pack = sw::test::readBytes(bench.rom("pack.zip"));
    const auto run = bench.run({"rename"});
    EXPECT_EQ(run.status, kSomeStepsFailed) << run.err;
    EXPECT_THAT(run.err, HasSubstr("some steps failed and were left as they were; nothing was lost"));
    EXPECT_EQ(sw::test::readBytes(bench.rom("pack.zip")), pack);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("): pack.zip -> NESRen/Big (U).zip"));
    EXPECT_TRUE(test::filesBelow(bench.rom("NESRen")).empty());
}

/** Every file below the folder with its bytes, the Log left out. */
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& f : test::filesBelow(dir))
        if (!f.starts_with("NESLog")) files[f] = sw::test::readBytes(dir / f);
    return files;
}

/** A game whose name code page 437 spells ("Pokémon", é being 0x82 there), in a TorrentZip file of the right name. */
class CodePage437Name : public ::testing::Test {
protected:
    void SetUp() override {
        bench.writeDat({game});
        fs::create_directories(bench.rom("NESRen"));
        const ZipWriterMember member{game.name + ".nes", game.bytes.size(), test::crcOf(game.bytes), {}, 0, game.bytes};
        ASSERT_TRUE(ZipWriter::writeNew(bench.home() / "tz.zip", {member}).ok());
        ZipWriterMember placeholder = member;
        placeholder.name = "PokXYmon (U).nes";
        ASSERT_TRUE(ZipWriter::writeNew(bench.home() / "placeholder.zip", {placeholder}).ok());
        torrentZip = sw::test::readBytes(bench.home() / "tz.zip");
        utf8Flagged = test::withUtf8FlaggedName(sw::test::readBytes(bench.home() / "placeholder.zip"), placeholder.name, member.name);
        ASSERT_NE(torrentZip.find("Pok\x82mon (U).nes"), std::string::npos);
        ASSERT_FALSE(utf8Flagged.empty());
    }
    fs::path zip() const { return bench.rom("NESRen/Pok\xc3\xa9mon (U).zip"); }

    const GameSpec game{"Pok\xc3\xa9mon (U)", test::romBytes(12, 2600)};
    AuditBench bench;
    std::string torrentZip, utf8Flagged;
};

TEST_F(CodePage437Name, ARightNamedTorrentZipIsLeftAsItIsAndReportedUnderItsName) {
    sw::test::writeBytes(zip(), torrentZip);
    for (const char* torrentzip : {"", "--torrentzip"}) {
        std::vector<std::string> args{"rename", "changes"};
        if (*torrentzip) args.emplace_back(torrentzip);
        const auto run = bench.run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(sw::test::readBytes(zip()), torrentZip) << torrentzip;
        EXPECT_THAT(run.out + run.err, Not(HasSubstr("(removed)"))) << torrentzip;
        if (fs::exists(bench.rom("NESLog.txt"))) {
            EXPECT_THAT(bench.report("Log.txt"), Not(HasSubstr("removed"))) << torrentzip;
        }
    }
    ASSERT_EQ(bench.run({"scan"}).status, 0);
    EXPECT_THAT(bench.report("Scan.txt"), HasSubstr("Pok\xc3\xa9mon (U).nes"));
    EXPECT_THAT(bench.report("Scan.txt"), Not(HasSubstr("\\x82")));
}

TEST_F(CodePage437Name, OnlyTorrentZipRewritesAZipThatFlaggedSuchANameUtf8) {
    sw::test::writeBytes(zip(), utf8Flagged);
    ASSERT_EQ(bench.run({"rename"}).status, 0);
    EXPECT_EQ(sw::test::readBytes(zip()), utf8Flagged);
    const auto dry = bench.run({"rename", "--torrentzip", "--dry-run"});
    EXPECT_THAT(dry.out, HasSubstr("NESRen/Pok\xc3\xa9mon (U).zip -> NESRen/Pok\xc3\xa9mon (U).zip"));
    const auto run = bench.run({"rename", "--torrentzip"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string rewritten = sw::test::readBytes(zip());
    EXPECT_EQ(rewritten, torrentZip);
    EXPECT_THAT(test::torrentZipProblems(rewritten), ::testing::IsEmpty());
}

/** Text that level 1 and level 9 deflate differently. */
std::string compressibleDump() {
    std::string bytes;
    for (int i = 0; bytes.size() < 40000; ++i) bytes += "line " + std::to_string(i * 7919 % 1000) + " of the alpha dump\n";
    return bytes;
}

/** A zip of one member deflated at level 1, under a TorrentZip mark that matches its directory. */
void writeMarkedLevel1Zip(const fs::path& file, const std::string& member, const std::string& bytes) {
    int error = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    const zip_int64_t i = zip_file_add(za, member.c_str(), zip_source_buffer(za, bytes.data(), bytes.size(), 0), 0);
    ASSERT_GE(i, 0);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 1);
    zip_set_archive_comment(za, "TORRENTZIPPED-00000000", 22);
    ASSERT_EQ(zip_close(za), 0);
    sw::test::writeBytes(file, test::withTorrentZipMark(sw::test::readBytes(file)));
    ASSERT_TRUE(ZipArchive::open(file)->marked());
}

TEST(ArchiveRenameDeep, AMarkOverDataNotDeflatedAtLevel9IsTrustedUnlessDeep) {
    const GameSpec alpha{"Alpha (U)", compressibleDump()};
    for (const bool deep : {false, true}) {
        AuditBench bench;
        bench.writeDat({alpha});
        writeMarkedLevel1Zip(bench.rom("old name.zip"), "dump.bin", alpha.bytes);
        const auto run = bench.run(deep ? std::vector<std::string>{"rename", "deep"} : std::vector<std::string>{"rename"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string made = sw::test::readBytes(bench.rom("NESRen/Alpha (U).zip"));
        EXPECT_EQ(test::zipMembers(bench.rom("NESRen/Alpha (U).zip")), (Members{{"Alpha (U).nes", alpha.bytes}})) << deep;
        if (deep) EXPECT_THAT(test::torrentZipProblems(made), ::testing::IsEmpty());
        else EXPECT_THAT(test::torrentZipProblems(made), ElementsAre(HasSubstr("not what level 9 deflate makes")));
        EXPECT_FALSE(fs::exists(bench.rom("old name.zip"))) << deep;
    }
}

TEST(ArchiveRenameDeep, ARightZipWhoseMarkLiesIsATorrentZipFileOnlyUntilDeepLooks) {
    const GameSpec alpha{"Alpha (U)", compressibleDump()};
    AuditBench bench;
    bench.writeDat({alpha});
    fs::create_directories(bench.rom("NESRen"));
    writeMarkedLevel1Zip(bench.rom("NESRen/Alpha (U).zip"), "Alpha (U).nes", alpha.bytes);
    const std::string marked = sw::test::readBytes(bench.rom("NESRen/Alpha (U).zip"));
    ASSERT_EQ(bench.run({"rename", "--torrentzip"}).status, 0);
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/Alpha (U).zip")), marked);
    const auto run = bench.run({"rename", "--torrentzip", "deep"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(test::torrentZipProblems(sw::test::readBytes(bench.rom("NESRen/Alpha (U).zip"))), ::testing::IsEmpty());
    EXPECT_EQ(test::zipMembers(bench.rom("NESRen/Alpha (U).zip")), (Members{{"Alpha (U).nes", alpha.bytes}}));
}

TEST(ArchiveRenameTwice, ASecondRenameOverTheResultOfTheFirstChangesNothing) {
    const std::string alpha = test::romBytes(1, 3000), duoA = test::romBytes(2, 3100), duoB = test::romBytes(3, 3200);
    // Duo (U) has two ROMs; the collections hold only its first.
    std::string dat = test::datXml({{"Alpha (U)", alpha}, {"Duo (U)", duoA}});
    dat.insert(dat.find("</game>", dat.find("Duo (U)")),
               "\t<rom name=\"Duo (U) (B).nes\" size=\"3200\" crc=\"" + [&] {
                   char hex[9];
                   std::snprintf(hex, sizeof hex, "%08x", test::crcOf(duoB));
                   return std::string(hex);
               }() + "\"/>\n\t");
    const std::vector<Members> collections{
        {{"a.bin", alpha}, {"d.bin", duoA}, {"readme.txt", "hello"}},  // a whole game, a part and an extra
        {{"d.bin", duoA}},                                             // a part, misnamed
        {{"Duo (U).nes", duoA}},                                       // a part, named as the DAT names it
        {{"a.bin", alpha}, {"d.bin", duoA}},                           // a whole game and a part
    };
    for (std::size_t i = 0; i < collections.size(); ++i) {
        SCOPED_TRACE(i);
        AuditBench bench;
        bench.writeDatText(dat);
        test::writeZip(bench.rom("pack.zip"), collections[i]);
        bench.put("alpha copy.nes", alpha);
        const auto first = bench.run({"rename"});
        ASSERT_EQ(first.status, 0) << first.err;
        const auto after = snapshot(bench.roms());
        const auto second = bench.run({"rename", "changes"});
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_THAT(second.out, HasSubstr("; 0 files renamed or moved"));
        EXPECT_EQ(snapshot(bench.roms()), after);
    }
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
        // Two games only a 7z holds: written out as zips, streamed from it.
        for (int i = 0; i < 2; ++i) big.push_back(GameSpec{"Seven " + std::to_string(i), test::romBytes(2100 + i, 300000)});
        // Besides: a game spread over a 7z and a loose file, and one that shares its first ROM with Big 0.
        for (const GameSpec& g : big) all.push_back({g.name, {{g.name + ".nes", g.bytes}}});
        all.push_back({"Spread (U)", {{"Spread (U) a.nes", spreadA}, {"Spread (U) b.nes", spreadB}}});
        all.push_back({"Shares (U)", {{"Shares (U) 1.nes", big[4].bytes}, {"Shares (U) 2.nes", sharesOwn}}});
        bench.writeDatText(test::datText(all));
        outside = bench.home() / "outside";
    }
    void makeCollection(const fs::path& dir) const {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Several games per zip, duplicates, extras (one named like a folder), misnamed members,
        // self-extractors: every kind of rebuild,
        // with members big enough that writing them takes a while to interrupt.
        for (int z = 0; z < 12; ++z) {
            Members members{{"m0.bin", big[static_cast<std::size_t>(z % 4)].bytes},
                            {"m1.bin", big[static_cast<std::size_t>((z + 1) % 4)].bytes},
                            {"m2.bin", big[static_cast<std::size_t>(4 + z % 4)].bytes}};
            if (z % 3 == 0) members.emplace_back(z % 2 == 0 ? "extra.txt" : "extra/", test::romBytes(3000 + z, 1000));
            // Some are self-extractors, whose games are copied out and which stay whole.
            if (z % 4 == 1) sw::test::writeBytes(dir / ("z" + std::to_string(z) + ".zip"), test::storedZip(members, "a program stub"));
            else test::writeZip(dir / ("z" + std::to_string(z) + ".zip"), members);
        }
        test::write7z(dir / "seven.7z", {{"s1.bin", big[9].bytes}, {"s0.bin", big[8].bytes}});
        test::write7z(dir / "spread.7z", {{"first.bin", spreadA}});
        sw::test::writeBytes(dir / "second.bin", spreadB);
        sw::test::writeBytes(dir / "own part.bin", sharesOwn);
        // Links: to a zip beside it and to a folder outside; neither is ever moved or written through.
        fs::create_symlink("z1.zip", dir / "zz link.zip");
        fs::create_directories(outside);
        fs::create_directory_symlink(outside, dir / "away");
    }
    /** Every member's bytes of the collection as made. */
    std::vector<std::string> originals(const fs::path& dir) const {
        makeCollection(dir);
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir))
            if (!entry.is_symlink())
                for (auto& [name, bytes] : test::zipMembers(entry.path())) out.push_back(bytes);
        out.insert(out.end(), {spreadA, spreadB, sharesOwn, big[8].bytes, big[9].bytes});
        return out;
    }
    void linksKept(const fs::path& dir) const {
        EXPECT_TRUE(fs::is_symlink(dir / "zz link.zip") && fs::read_symlink(dir / "zz link.zip") == "z1.zip");
        EXPECT_TRUE(fs::is_symlink(dir / "away"));
        EXPECT_TRUE(fs::is_empty(outside));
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
    /** Runs a rename to its end; its exit status, or -1 when it did not end by itself. */
    int runRename(const fs::path& dir, rlim_t fileSizeLimit = RLIM_INFINITY) const {
        int status = 0;
        ::waitpid(spawnRename(dir, fileSizeLimit), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    /** A run to the end puts every game in its own zip, loses nothing and leaves the links alone. */
    void expectFinished(const fs::path& dir, const std::vector<std::string>& members) const {
        linksKept(dir);
        const std::set<std::string> finished = readableBytes(dir);
        for (std::size_t i = 0; i < members.size(); ++i) ASSERT_TRUE(finished.count(members[i])) << "member " << i << " lost";
        for (const test::MultiGame& g : all)
            EXPECT_TRUE(fs::exists(dir / "NESRen" / (g.name + ".zip")) || fs::exists(dir / "NESRen" / (g.name + ".nes")))
                << g.name;
    }

    std::vector<GameSpec> big;
    std::vector<test::MultiGame> all;
    const std::string spreadA = test::romBytes(4000, 200000), spreadB = test::romBytes(4001, 200000);
    const std::string sharesOwn = test::romBytes(4002, 1000);
    fs::path outside;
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
    ASSERT_EQ(runRename(dir), 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    {
        const std::set<std::string> after = readableBytes(dir);
        for (const std::string& bytes : members) ASSERT_TRUE(after.count(bytes)) << "lost in an uninterrupted run";
        linksKept(dir);
        // A 7z written out in full goes (after a kill it may stay, holding only copies, as a zip may).
        for (const char* seven : {"spread.7z", "seven.7z"}) EXPECT_FALSE(fs::exists(dir / seven)) << seven;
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
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::set<std::string> found = readableBytes(dir);
        for (std::size_t i = 0; i < members.size(); ++i) ASSERT_TRUE(found.count(members[i])) << "member " << i << " lost";
        linksKept(dir);
        // A run to the end then puts every game in its own zip and still loses nothing.
        ASSERT_EQ(runRename(dir), 0);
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
    ASSERT_GE(runRename(dir, 200000), 0);
    const std::set<std::string> found = readableBytes(dir);
    for (std::size_t i = 0; i < members.size(); ++i) ASSERT_TRUE(found.count(members[i])) << "member " << i << " lost";
    EXPECT_FALSE(fs::exists(dir / "NESRen" / "Big 0.zip"));
    EXPECT_TRUE(fs::exists(dir / "NESRen" / "Alpha (U).zip"));
    for (int z = 0; z < 12; ++z) EXPECT_TRUE(fs::exists(dir / ("z" + std::to_string(z) + ".zip"))) << z;
    EXPECT_TRUE(fs::exists(dir / "seven.7z"));
    ASSERT_EQ(runRename(dir), 0);
    expectFinished(dir, members);
}

}  // namespace
}  // namespace sw::audit
