// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "core/TemporaryName.h"
#include "archive/ZipArchive.h"
#include "archive/ZipWriter.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <unistd.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;

/** Members taken from a zip, each under a new name. */
std::vector<ZipWriterMember> renamed(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& names) {
    // The archive must be readable before the call. The result follows the order of the archive
    // and not that of names, and members that names does not list are left out. Each entry refers
    // to its source by path and index, so its bytes field stays empty.
    std::vector<ZipWriterMember> out;
    const auto members = readZipDirectory(archive);
    for (const ZipMember& m : *members)
        for (const auto& [from, to] : names)
            if (m.name == from) out.push_back(ZipWriterMember{to, m.size, m.crc, archive, m.index, {}});
    return out;
}

// Gives each test a fresh folder with mixed.zip, whose three members are deliberately out of
// alphabetical order. files() lists what is in the folder, so a test can show that no temporary or
// half-written file was left.
class ZipWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeZip(dir / "mixed.zip", {{"zz.nes", a}, {"readme.txt", "hello"}, {"b.bin", b}});
    }
    std::vector<std::string> files() const { return test::filesBelow(dir.path()); }

    sw::test::TempDir dir;
    // These are set when the fixture is constructed, before SetUp puts them into mixed.zip. They
    // differ in size and content, so a mix-up of members would show.
    const std::string a = test::romBytes(1, 3000), b = test::romBytes(2, 70000);
};

TEST_F(ZipWriterTest, WritesTheMembersSortedUnderTheirNewNames) {
    // The list arrives in source order, (b) before (a), so the expected order below comes about
    // only if the writer sorts by the new names.
    const auto made = ZipWriter::writeNew(dir / "Game (U).zip",
                                           renamed(dir / "mixed.zip", {{"zz.nes", "Game (U) (b).nes"}, {"b.bin", "Game (U) (a).nes"}}));
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_EQ(*made, RebuildOutcome::written);
    using Members = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(test::zipMembers(dir / "Game (U).zip"), (Members{{"Game (U) (a).nes", b}, {"Game (U) (b).nes", a}}));
    // The source is left as it was, and no temporary file stays behind.
    EXPECT_EQ(test::zipMembers(dir / "mixed.zip").size(), 3u);
    EXPECT_EQ(files(), (std::vector<std::string>{"Game (U).zip", "mixed.zip"}));
}

TEST_F(ZipWriterTest, AKilledWritersTemporaryIsSweptAndALiveOnesKept) {
    // Our own process id with another start time stands for a writer that is gone.
    const std::string pid = std::to_string(::getpid());
    const std::string start = std::to_string(*sw::processStartTime(::getpid()));
    // A temporary name holds the target, the process id, the start time of that process and a
    // tail. The id is alive in both names, so the start time has to decide: 1 does not fit this
    // process, start does. Without it, a reused process id would keep dead files forever.
    const std::string dead = ".Game (U).zip.swtmp-" + pid + "-1-abc", live = ".Game (U).zip.swtmp-" + pid + "-" + start + "-def";
    sw::test::writeBytes(dir / dead, "half a zip");
    sw::test::writeBytes(dir / live, "a zip being written");
    // The sweep is part of writeNew, so an ordinary write to the same target is enough to set it
    // off.
    ASSERT_TRUE(ZipWriter::writeNew(dir / "Game (U).zip", renamed(dir / "mixed.zip", {{"zz.nes", "Game (U).nes"}})).ok());
    EXPECT_EQ(files(), (std::vector<std::string>{live, "Game (U).zip", "mixed.zip"}));
}

TEST_F(ZipWriterTest, TheSameMembersGiveTheSameBytes) {
    const auto members = renamed(dir / "mixed.zip", {{"zz.nes", "G.nes"}, {"b.bin", "G (2).nes"}});
    // The folders one and two do not exist yet; writeNew has to create them.
    ASSERT_TRUE(ZipWriter::writeNew(dir / "one" / "G.zip", members).ok());
    ASSERT_TRUE(ZipWriter::writeNew(dir / "two" / "G.zip", members).ok());
    // The bytes may depend on the members alone and not on the path they are written to.
    EXPECT_EQ(sw::test::readBytes(dir / "one" / "G.zip"), sw::test::readBytes(dir / "two" / "G.zip"));
    // From bytes in memory (a member of another kind of archive) as well.
    std::vector<ZipWriterMember> loose{{"G.nes", a.size(), test::crcOf(a), {}, 0, a}, {"G (2).nes", b.size(), test::crcOf(b), {}, 0, b}};
    ASSERT_TRUE(ZipWriter::writeNew(dir / "three" / "G.zip", loose).ok());
    ASSERT_TRUE(ZipWriter::writeNew(dir / "four" / "G.zip", loose).ok());
    EXPECT_EQ(sw::test::readBytes(dir / "three" / "G.zip"), sw::test::readBytes(dir / "four" / "G.zip"));
}

TEST_F(ZipWriterTest, DeflatesEveryMemberAgainAtTheBestLevel) {
    // A member deflated at the fastest level: copied as it is it would stay larger.
    {
        int error = 0;
        zip_t* za = zip_open((dir / "fast.zip").c_str(), ZIP_CREATE, &error);
        ASSERT_NE(za, nullptr);
        std::string bytes;
        // The numbers jump about (0, 7919, 5831 and so on), so the text compresses well but not
        // equally well at each level. The largest product, 19999 * 7919, is about 158 million and
        // still fits an int.
        for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i * 7919 % 10007) + "\n";
        // The last argument of zip_source_buffer is 0, so libzip does not take over the buffer;
        // bytes has to live until zip_close has written the file.
        zip_file_add(za, "t.txt", zip_source_buffer(za, bytes.data(), bytes.size(), 0), 0);
        zip_set_file_compression(za, 0, ZIP_CM_DEFLATE, 1);
        ASSERT_EQ(zip_close(za), 0);
    }
    ASSERT_TRUE(ZipWriter::writeNew(dir / "copy.zip", renamed(dir / "fast.zip", {{"t.txt", "u.txt"}})).ok());
    // Reads the compressed size of entry 0 from the directory. zip_discard closes the archive
    // without writing anything.
    const auto compressedSize = [](const fs::path& f) {
        int error = 0;
        zip_t* za = zip_open(f.c_str(), ZIP_RDONLY, &error);
        zip_stat_t st;
        zip_stat_index(za, 0, 0, &st);
        zip_discard(za);
        return st.comp_size;
    };
    EXPECT_LT(compressedSize(dir / "copy.zip"), compressedSize(dir / "fast.zip"));
}

TEST_F(ZipWriterTest, ATakenNameIsAClashAndNothingChanges) {
    sw::test::writeBytes(dir / "G.zip", "someone else's file");
    const auto made = ZipWriter::writeNew(dir / "G.zip", renamed(dir / "mixed.zip", {{"zz.nes", "G.nes"}}));
    ASSERT_TRUE(made.ok());
    // A clash is an outcome and not an error: the result is ok and its value tells that nothing
    // was written.
    EXPECT_EQ(*made, RebuildOutcome::clash);
    EXPECT_EQ(sw::test::readBytes(dir / "G.zip"), "someone else's file");
    EXPECT_EQ(files(), (std::vector<std::string>{"G.zip", "mixed.zip"}));
}

TEST_F(ZipWriterTest, AMemberThatDoesNotReadBackAsAskedLeavesNothing) {
    auto members = renamed(dir / "mixed.zip", {{"zz.nes", "G.nes"}});
    // One flipped bit makes the requested CRC32 differ from that of the data, so the check after
    // writing has to fail although the source is intact.
    members[0].crc ^= 1;
    const auto made = ZipWriter::writeNew(dir / "G.zip", members);
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().message.find("G.nes"), std::string::npos) << made.error().message;
    // Neither the target nor a temporary file may remain after the failure.
    EXPECT_EQ(files(), std::vector<std::string>{"mixed.zip"});
}

TEST_F(ZipWriterTest, RewriteKeepsOnlyTheMembersLeft) {
    // The member to keep is read from the very archive that is replaced, so the new one has to be
    // complete before it takes the old one's place.
    ASSERT_TRUE(ZipWriter::rewrite(dir / "mixed.zip", renamed(dir / "mixed.zip", {{"readme.txt", "readme.txt"}})).ok());
    using Members = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(test::zipMembers(dir / "mixed.zip"), (Members{{"readme.txt", "hello"}}));
    EXPECT_EQ(files(), std::vector<std::string>{"mixed.zip"});
}

}  // namespace
}  // namespace sw::audit
