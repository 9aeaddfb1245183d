// SPDX-License-Identifier: GPL-3.0-or-later
// Moves that a rename cannot make: into a folder of another file system, and after a run
// killed between the copy and the removal of the source.
#include "AuditFixture.h"
#include "collection/DiskCollection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The moved file must keep its bytes and the source must go, though the target folder is a mount
// of its own inside the collection.
TEST(MoveAcrossFileSystems, IsACopyCheckedThenTheSourceRemoved) {
    test::AuditBench bench;
    const std::string alpha = test::romBytes(1, 3000);
    bench.writeDat({{"Alpha (U)", alpha}});
    bench.put("a.nes", alpha);
    // The tool's folder on a file system of its own: a rename into it fails with EXDEV.
    const fs::path folder = bench.rom("NESRen");
    fs::create_directories(folder);
    // Mounting needs privileges many machines do not give, so a refusal skips the test instead of
    // failing it. The mount point has to exist first, hence the folder made just above.
    if (::mount("none", folder.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "this machine does not allow mounting a tmpfs";
    // Declared after `bench`, so it is destroyed before it and the mount is detached first, also
    // when an ASSERT returns early. MNT_DETACH detaches the folder at once even if something still
    // has it open.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{folder};

    const auto run = bench.run({"rename", "changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The exact list shows two things at once: a.nes is gone and nothing but the lists and the
    // moved file stays behind.
    EXPECT_THAT(test::filesBelow(bench.roms()), ElementsAre("NESHave.txt", "NESLog.txt", "NESMiss.txt", "NESRen/Alpha (U).nes"));
    EXPECT_EQ(sw::test::readBytes(folder / "Alpha (U).nes"), alpha);
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("\r\na.nes -> NESRen/Alpha (U).nes\r\n"));
}

class InterruptedMove : public ::testing::Test {
protected:
    /** What a run killed after the copy leaves: the source, the target holding `copied`, and the record. */
    void leave(const std::string& copied) {
        bench.writeDat({{"Alpha (U)", alpha}});
        bench.put("a.nes", alpha);
        DiskCollection disk;
        const Location from{bench.roms(), "a.nes"}, to{bench.roms(), "NESRen/Alpha (U).nes"};
        ASSERT_TRUE(disk.recordMove(from, to).ok());
        sw::test::writeBytes(to.path(), copied);
    }
    // Searches the whole tree below the ROM folder, so the record is found whichever folder holds
    // it.
    bool recordLeft() const {
        for (const auto& entry : fs::recursive_directory_iterator(bench.roms()))
            if (entry.path().filename().string().find(".swmove-") != std::string::npos) return true;
        return false;
    }

    test::AuditBench bench;
    const std::string alpha = test::romBytes(1, 3000);
};

// The source may go because the target already holds its bytes; the log then names the move as if
// this run had made it.
TEST_F(InterruptedMove, IsFinishedByTheNextRunWhenTheCopyHoldsTheSameBytes) {
    leave(alpha);
    const auto run = bench.run({"rename", "changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(bench.rom("a.nes")));
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/Alpha (U).nes")), alpha);
    EXPECT_FALSE(recordLeft());
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("\r\na.nes -> NESRen/Alpha (U).nes\r\n"));
    EXPECT_THAT(bench.report("Have.txt"), HasSubstr("Alpha (U)"));
}

// With two different contents neither file can be dropped. The record still goes, and the rename
// of the same run then finds the name taken, which is why the log holds both messages.
TEST_F(InterruptedMove, LeavesBothWhenTheyDiffer) {
    leave("other bytes");
    const auto run = bench.run({"rename", "changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sw::test::readBytes(bench.rom("a.nes")), alpha);
    EXPECT_EQ(sw::test::readBytes(bench.rom("NESRen/Alpha (U).nes")), "other bytes");
    EXPECT_FALSE(recordLeft());
    EXPECT_THAT(bench.report("Log.txt"),
                HasSubstr("Note: a.nes and NESRen/Alpha (U).nes: a move between them was cut short and they differ; both stay as they are"));
    EXPECT_THAT(bench.report("Log.txt"), HasSubstr("Name taken, not moved: a.nes -> NESRen/Alpha (U).nes"));
}

// The state is the one the next run could finish, yet `list` must keep both the source and the
// record for a later run that does move files.
TEST_F(InterruptedMove, IsLeftAloneByARunThatChangesNothing) {
    leave(alpha);
    ASSERT_EQ(bench.run({"list"}).status, 0);
    EXPECT_TRUE(fs::exists(bench.rom("a.nes")));
    EXPECT_TRUE(recordLeft());
}

}  // namespace
}  // namespace sw::audit
