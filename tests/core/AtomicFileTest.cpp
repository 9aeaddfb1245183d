// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AtomicFile.h"
#include "core/CopyNeeded.h"
#include "core/TemporaryName.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sw;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;
namespace fs = std::filesystem;

namespace {

/** The id of a process that has ended. */
pid_t endedProcess() {
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // flushes its copy of the output buffers.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    // The parent must wait for the child: until it is collected, an ended process remains as a
    // zombie and its id still counts as in use.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// The order of a directory_iterator is unspecified, so the names are sorted to make them
// comparable with a fixed list.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(AtomicFile, AReplacedFileKeepsItsModeAndOwner) {
    TempDir dir;
    const fs::path file = dir / "settings.ini";
    writeBytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // Giving a file to another user needs root, so the owner is set and checked only then; the
    // mode is checked for every user.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);
    }
    ASSERT_TRUE(writeFileAtomic(file, "new").ok());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4321u);
    }
    EXPECT_EQ(readBytes(file), "new");
}

TEST(AtomicFile, WritesThroughSymbolicLinks) {
    TempDir dir;
    fs::create_directories(dir / "real");
    writeBytes(dir / "real" / "list.txt", "old");
    // A relative target is resolved from the folder that holds the link, here dir, and not from
    // the working directory.
    fs::create_symlink("real/list.txt", dir / "hop");
    fs::create_symlink(dir / "hop", dir / "link.txt");  // a chain: absolute, then relative
    ASSERT_TRUE(writeFileAtomic(dir / "link.txt", "new").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "hop"));
    EXPECT_EQ(readBytes(dir / "real" / "list.txt"), "new");
    // The sole name left is the target, so no temporary file remains beside the real file after
    // the write.
    EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"list.txt"});
    // A link to a file not there yet creates it.
    fs::create_symlink("real/fresh.txt", dir / "dangling");
    ASSERT_TRUE(writeFileAtomic(dir / "dangling", "made").ok());
    EXPECT_EQ(readBytes(dir / "real" / "fresh.txt"), "made");
}

TEST(AtomicFile, TemporariesOfEndedWritersAreSweptAndLiveOnesKept) {
    TempDir dir;
    const std::string ended = std::to_string(endedProcess());
    const std::string self = std::to_string(::getpid());
    // A process id alone can be given out again, so a writer is known by its id together with its
    // start time. Adding 1 to our own start time imitates an earlier process that had the same id.
    const std::string start = std::to_string(*processStartTime(::getpid()));
    const std::string reusedStart = std::to_string(*processStartTime(::getpid()) + 1);
    struct Case {
        std::string name;
        bool kept;
    };
    // The full pattern is a dot, the target's name, the kind, the writer's id, its start time and
    // a free tail. A leftover goes only if target and kind match this write and its writer can be
    // shown to have ended.
    const Case cases[] = {
        {".out.txt.tmp-" + ended + "-12345-abcdefgh", false},      // its writer is gone
        {".out.txt.tmp-" + self + "-" + reusedStart + "-x", false},  // the id now names another process
        {".out.txt.tmp-" + self + "-" + start + "-livewrite", true},  // a write still going on
        {".out.txt.tmp-abcdefgh", true},                              // no writer to ask about
        {".other.txt.tmp-" + ended + "-1-x", true},                   // another file's
        {".out.txt.part-" + ended + "-1-x", true},                    // another kind
    };
    for (const Case& c : cases) writeBytes(dir / c.name, "partial");
    // The leftovers must exist before this call, because the write itself does the sweeping.
    ASSERT_TRUE(writeFileAtomic(dir / "out.txt", "whole").ok());
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.kept) << c.name;
    EXPECT_EQ(readBytes(dir / "out.txt"), "whole");

    // A copy sweeps what killed copies left in its destination.
    fs::create_directories(dir / "roms");
    writeBytes(dir / "roms" / "A.zip", "A");
    CopyOptions options;
    options.from = dir / "roms";
    options.to = dir.path();
    // This temporary belongs to the very file about to be copied. The one for out.txt, kept by the
    // write above, belongs to another file.
    writeBytes(dir / (".A.zip.part-" + ended + "-1-x"), "partial");
    // The name A is given without extension and finds A.zip. A log holding just "No error" means
    // the copy went through.
    EXPECT_EQ(copyneeded({"A"}, options).log, std::vector<std::string>{"No error"});
    EXPECT_FALSE(fs::exists(dir / (".A.zip.part-" + ended + "-1-x")));
    // A copy sweeps wider than a write: it removes .part- files of ended writers whatever file
    // they belong to, yet leaves the .tmp- file of the running process alone.
    EXPECT_FALSE(fs::exists(dir / (".out.txt.part-" + ended + "-1-x")));
    EXPECT_TRUE(fs::exists(dir / (".out.txt.tmp-" + self + "-" + start + "-livewrite")));
}

TEST(AtomicFile, TemporaryNamesCarryTheWriter) {
    // Only the part up to the last dash can be predicted, so the tail is left unchecked. The
    // temporary lies in the target's own folder, and a rename within one folder does not have to
    // cross file systems.
    const std::string name = temporaryFor("/x/out.txt", ".tmp-").filename().string();
    const std::string prefix = ".out.txt.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(*processStartTime(::getpid())) + "-";
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    EXPECT_EQ(temporaryFor("/x/out.txt", ".tmp-").parent_path(), fs::path("/x"));
}
