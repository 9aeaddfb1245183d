// SPDX-License-Identifier: GPL-3.0-or-later
// The installed tool against input that tries to stall it or to reach the terminal: FIFOs and
// devices where files are expected, control bytes in DATs and file names.
#include "AuditFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each test gets its own temporary folder, and the tool runs with HOME and both XDG folders set
// inside it, so nothing imported by one test is found there by the next.
class HostileInput : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(roms);
        fs::create_directories(home);
        sw::test::writeBytes(dat, test::datXml({{"Alpha (U)", test::romBytes(1, 100)}}));
    }
    sw::test::CliResult audit(std::vector<std::string> args) {
        // The system is given as an option ahead of the test's own words, so the choice does not
        // rest on the name the binary is started under.
        args.insert(args.begin(), {"--system", "NES"});
        return sw::test::runProgram(SW_AUDIT, args, roms, {{"HOME", home.string()}, {"XDG_DATA_HOME", (home / "data").string()},
                                                           {"XDG_CACHE_HOME", (home / "cache").string()}});
    }

    // Must stay the first member: members are initialised in order of declaration, and the paths
    // below are built from it.
    sw::test::TempDir dir;
    fs::path roms = dir / "roms", home = dir / "home", dat = dir / "NES.dat", fifo = dir / "pipe.dat";
};

TEST_F(HostileInput, AFifoOrADeviceWhereAFileIsExpectedIsRefusedWithoutBlocking) {
    // Nothing ever writes to these FIFOs. A plain open for reading would wait for a writer, so a
    // tool that opened one without checking its type would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((roms / "Daviinfo.cfg").c_str(), 0600), 0);
    // /dev/zero opens at once but has no end, so reading it whole would never finish. The last
    // case gives a good DAT, so that the only thing left to refuse is the category file.
    const struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {"--dat names a FIFO", {"--dat", fifo.string(), "list"}, fifo.string()},
        {"--dat names a device", {"--dat", "/dev/zero", "list"}, "/dev/zero"},
        {"--import-dat names a FIFO", {"--import-dat", fifo.string()}, fifo.string()},
        {"--import-dat names a device", {"--import-dat", "/dev/zero"}, "/dev/zero"},
        {"the category file is a FIFO", {"--dat", dat.string(), "rename", "dirs"}, (roms / "Daviinfo.cfg").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = audit(c.args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.named + ": not a regular file"));
    }
}

TEST_F(HostileInput, ControlBytesFromADatOrAFileNameReachTheTerminalEscaped) {
    // The first sequence sets a terminal's window title and ends with the BEL byte \x07; the
    // second, ESC [2J, clears the screen.
    const std::string evil = "Evil\x1b]0;owned\x07\x1b[2J";
    sw::test::writeBytes(dir / "evil.dat", "<datafile><header><name>" + evil + "</name></header><game name=\"" + evil +
                                                "\"><rom name=\"e.nes\" size=\"3\" crc=\"00000001\"/></game></datafile>");
    // The collection holds the bytes in two file names: a .zip whose content is not a zip, and a
    // link whose target lies outside the folder.
    sw::test::writeBytes(roms / ("not a zip " + evil + ".zip"), "plain bytes");
    sw::test::writeBytes(home / "outside.nes", "bytes");
    fs::create_symlink(home / "outside.nes", roms / ("link " + evil + ".nes"));
    const auto imported = audit({"--import-dat", (dir / "evil.dat").string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const auto listed = audit({"--dat", dat.string(), "list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Both streams are joined because either may be a terminal. Counting raw bytes alone would
    // also pass if the name were dropped, so the last check demands the escaped text, with ESC
    // spelled as the four characters \x1B.
    for (const auto* run : {&imported, &listed}) {
        const std::string all = run->out + run->err;
        EXPECT_EQ(std::count(all.begin(), all.end(), '\x1b'), 0) << all;
        EXPECT_EQ(std::count(all.begin(), all.end(), '\x07'), 0) << all;
        EXPECT_THAT(all, HasSubstr("Evil\\x1B]0;owned\\x07\\x1B[2J"));
    }
}

}  // namespace
}  // namespace sw::audit
