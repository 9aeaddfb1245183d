// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AtomicFile.h"
#include "core/Curator.h"
#include "core/SettingsFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/stat.h>

using namespace sw;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;

namespace {

// Stands in for the user's message display and keeps a copy of each text, so a test can tell a
// silent load from one that spoke.
struct RecordingNotice : SettingsNotice {
    std::vector<std::string> shown;
    void message(std::string_view text) override { shown.emplace_back(text); }
};

// Gives each test its own temporary folder and a curator with default records. Setting the program
// folder points the settings and window state paths into it, so it has to come before any load or
// save.
struct SettingsFixture : testing::Test {
    TempDir dir;
    curator state;
    RecordingNotice notice;
    SettingsFixture() { state.setProgdir(dir.path()); }

    // Cuts one record out of a file image: 5 header bytes, then 545 bytes a record, so record 18
    // covers bytes 9815 to 10359. The image must reach the record's start, or substr throws.
    std::string recordBytes(int i, std::string_view file) {
        return std::string(file.substr(5 + 545 * static_cast<std::size_t>(i), 545));
    }
};

// The file image of an untouched curator, used as the expected content and as the base that tests
// patch at fixed offsets.
std::string defaultImage() { return settingsBytes(curator().systems); }

}  // namespace

TEST_F(SettingsFixture, MissingFileIsCreatedWithDefaultsSilently) {
    ASSERT_TRUE(loadsettings(state, notice).ok());
    EXPECT_TRUE(notice.shown.empty());
    const std::string file = readBytes(state.settingsfile);
    // 5 header bytes and 19 records of 545 bytes make 10360.
    ASSERT_EQ(file.size(), 10360u);
    EXPECT_EQ(file.substr(0, 5), "V1.4\n");
    // Record 18 (INTV) is last; every field at its offset, zeros behind the text.
    const std::string intv = recordBytes(18, file);
    // A record holds the exe name at 0 (20 bytes), the short name at 20 (5), the tool path at 25
    // (260) and the ROM folder at 285 (260). Reading through c_str() stops at each field's
    // terminator. "unset" ends at 290, which leaves 255 bytes to the record's end.
    EXPECT_EQ(std::string(intv.c_str()), "DaviINTV.exe");
    EXPECT_EQ(std::string(intv.c_str() + 20), "INTV");
    EXPECT_EQ(std::string(intv.c_str() + 25), "unset");
    EXPECT_EQ(std::string(intv.c_str() + 285), "unset");
    EXPECT_EQ(intv.substr(290), std::string(255, '\0'));
    EXPECT_EQ(std::string(recordBytes(9, file).c_str()), "DaviNES.exe");
}

TEST_F(SettingsFixture, SavedImageKeepsStaleBytesBehindTerminators) {
    SystemRecord& snes = state.systems[10];
    // The long path is set first so that the shorter one leaves a tail of it behind.
    // "/t/DaviSNES.exe" and its terminator take bytes 0 to 15, so the old text survives from byte
    // 16, at "long/path".
    ASSERT_TRUE(snes.setToolpath("/opt/tools/very/long/path/DaviSNES.exe"));
    ASSERT_TRUE(snes.setToolpath("/t/DaviSNES.exe"));
    ASSERT_TRUE(savesettings(state).ok());
    const std::string record = recordBytes(10, readBytes(state.settingsfile));
    const std::string toolpath = record.substr(25, 260);
    EXPECT_EQ(std::string(toolpath.c_str()), "/t/DaviSNES.exe");
    EXPECT_EQ(toolpath.substr(16, 22), "long/path/DaviSNES.exe");  // what the field held before

    // Loading it back gives the same bytes, stale ones included.
    curator again;
    again.setProgdir(dir.path());
    ASSERT_TRUE(loadsettings(again, notice).ok());
    EXPECT_EQ(std::memcmp(&again.systems, &state.systems, sizeof state.systems), 0);
    EXPECT_EQ(again.systems[10].toolpathText(), "/t/DaviSNES.exe");
}

TEST_F(SettingsFixture, ForeignOrEmptyFileIsReplacedAfterTheMessage) {
    // The rows are an empty file, another version, a header cut short, a lower-case v and five
    // zero bytes. The zeros need an explicit length, since a C string of them would be empty.
    for (const std::string& foreign : {std::string(), std::string("V1.3\n") + std::string(600, 'x'), std::string("V1."),
                                      std::string("v1.4\n"), std::string("\0\0\0\0\0", 5)}) {
        SCOPED_TRACE(testing::PrintToString(foreign));
        // The notice is shared by all rows, so it is emptied to let each one prove exactly one
        // message.
        notice.shown.clear();
        writeBytes(state.settingsfile, foreign);
        ASSERT_TRUE(loadsettings(state, notice).ok());
        EXPECT_EQ(notice.shown, std::vector<std::string>{std::string(kUpgradeMessage)});
        EXPECT_EQ(readBytes(state.settingsfile), defaultImage());
        // The records in memory hold defaults as well, not only the file.
        EXPECT_EQ(state.systems[3].toolpathText(), "unset");
    }
}

TEST_F(SettingsFixture, CurrentVersionWithAnyFifthByteOrLengthIsAccepted) {
    std::string image = defaultImage();
    image[4] = 'X';  // the header line ends after its fifth byte, line feed or not
    // Record 2 starts at 5 + 1090, and its tool path 25 bytes further on. The 16 bytes are the 15
    // characters and their terminator.
    std::memcpy(&image[5 + 545 * 2 + 25], "/x/Davi5200.exe", 16);
    writeBytes(state.settingsfile, image + std::string(5000, '\xff'));  // longer than a settings file
    ASSERT_TRUE(loadsettings(state, notice).ok());
    EXPECT_TRUE(notice.shown.empty());
    EXPECT_EQ(state.systems[2].toolpathText(), "/x/Davi5200.exe");
    // 10360 + 5000 bytes are still there: the surplus is ignored by the load and not cut off.
    EXPECT_EQ(readBytes(state.settingsfile).size(), 15360u);  // loading changes nothing on disk
}

TEST_F(SettingsFixture, ShortFileFillsOnlyWhatItReaches) {
    // Header, record 0 whole, and the first 30 bytes of record 1: its exe and shortname, and
    // five bytes of toolpath without a terminator.
    std::string image = defaultImage().substr(0, 5 + 545 + 30);
    // These five bytes replace the "unset" of the image and end it. In memory the default "unset"
    // has its terminator at byte 5, which the file does not reach, so the text ends there.
    std::memcpy(&image[5 + 545 + 25], "/abcd", 5);
    // The 12 bytes include the terminator; without it the end of a longer default name could show
    // behind the new one.
    std::memcpy(&image[5], "Changed.exe", 12);
    writeBytes(state.settingsfile, image);
    ASSERT_TRUE(loadsettings(state, notice).ok());
    EXPECT_TRUE(notice.shown.empty());
    EXPECT_EQ(state.systems[0].exeText(), "Changed.exe");
    EXPECT_EQ(state.systems[1].toolpathText(), "/abcd");  // the default's terminator follows
    EXPECT_EQ(state.systems[1].romdirText(), "unset");
    // Record 2 lies wholly behind the end of the file and keeps its default.
    EXPECT_EQ(state.systems[2].exeText(), "Davi5200.exe");

    writeBytes(state.settingsfile, "V1.4");  // the header alone
    // The first load has changed the records of state, so a new curator is needed to show that the
    // header alone leaves the defaults untouched.
    curator fresh;
    fresh.setProgdir(dir.path());
    ASSERT_TRUE(loadsettings(fresh, notice).ok());
    const curator defaults;
    EXPECT_EQ(std::memcmp(&fresh.systems, &defaults.systems, sizeof fresh.systems), 0);
}

TEST_F(SettingsFixture, FieldsWithoutTerminatorsAreReadWithinTheirWidth) {
    std::string image = defaultImage();
    std::memset(&image[5], 'E', 545);  // record 0: no terminator anywhere
    writeBytes(state.settingsfile, image);
    ASSERT_TRUE(loadsettings(state, notice).ok());
    // Each field must stop at its own width. A reader looking for a terminator would run on
    // through the neighbouring fields and into record 1.
    EXPECT_EQ(state.systems[0].exeText(), std::string(20, 'E'));
    EXPECT_EQ(state.systems[0].shortnameText(), std::string(5, 'E'));
    EXPECT_EQ(state.systems[0].romdirText(), std::string(260, 'E'));
    EXPECT_EQ(state.systems[1].exeText(), "Davi2600.exe");
}

TEST_F(SettingsFixture, UnreadableSettingsKeepTheRecordsInMemory) {
    // Where the file should be: a directory, or a FIFO (opened, it would block the start forever).
    const struct {
        // Each case creates an obstacle at a given path and names the words the error must
        // contain.
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* said;
    } cases[] = {
        {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "directory"},
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The obstacles of the round before have to go first, or creating the next ones at the
        // same paths would fail. Removing a path that does not exist is no error.
        std::filesystem::remove(state.settingsfile);
        std::filesystem::remove(state.statefile);
        c.make(state.settingsfile);
        c.make(state.statefile);
        // A value that differs from the default is set before loading, so the check below can tell
        // records that were kept from records that were reset.
        state.systems[4].setRomdir("/roms/jag");
        auto status = loadsettings(state, notice);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.error().message.find(state.settingsfile.string()), std::string::npos) << status.error().message;
        EXPECT_NE(status.error().message.find(c.said), std::string::npos) << status.error().message;
        EXPECT_EQ(state.systems[4].romdirText(), "/roms/jag");
        // The upgrade message belongs to files that were read and found foreign. A file that
        // cannot be read is reported through the status alone.
        EXPECT_TRUE(notice.shown.empty());
        const auto window = loadwindowstate(state);
        ASSERT_FALSE(window.ok());
        EXPECT_NE(window.error().message.find(state.statefile.string()), std::string::npos) << window.error().message;
    }
}

TEST_F(SettingsFixture, WindowStateRoundTripsItsBytes) {
    auto missing = loadwindowstate(state);
    // Unlike missing settings, a missing window state is a success that holds false.
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(*missing);

    state.windowstate.showconsole = 1;
    state.windowstate.drive = '/';
    // As with the records, a longer path goes first: the shorter one takes 15 characters and a
    // terminator, so "nes-collection" stays from byte 16 of the field.
    state.windowstate.setLastdir("/home/user/roms/nes-collection");
    state.windowstate.setLastdir("/home/user/roms");
    state.windowstate.autodeletedupes = 1;
    ASSERT_TRUE(savewindowstate(state).ok());
    const std::string file = readBytes(state.statefile);
    // One byte for showconsole, one for drive, 260 for lastdir and one for autodeletedupes make
    // 263.
    ASSERT_EQ(file.size(), 263u);
    EXPECT_EQ(file[0], 1);
    EXPECT_EQ(file[1], '/');
    EXPECT_EQ(std::string(file.c_str() + 2), "/home/user/roms");
    EXPECT_EQ(file.substr(2 + 16, 14), "nes-collection");  // stale bytes written as they are
    EXPECT_EQ(file[262], 1);

    curator again;
    again.setProgdir(dir.path());
    ASSERT_TRUE(*loadwindowstate(again));
    EXPECT_EQ(std::memcmp(&again.windowstate, &state.windowstate, 263), 0);
}

TEST_F(SettingsFixture, ShortWindowStateFillsOnlyTheStart) {
    writeBytes(state.statefile, "");
    // An empty file exists, so the load holds true, unlike with a missing one.
    ASSERT_TRUE(*loadwindowstate(state));
    EXPECT_EQ(state.windowstate.showconsole, 0);
    EXPECT_EQ(state.windowstate.lastdirText(), "");
    EXPECT_EQ(state.windowstate.autodeletedupes, 0);

    // Of these 402 bytes the first 263 count: bytes 2 to 261 fill lastdir to its last byte, byte
    // 262 lands in autodeletedupes and the rest is ignored.
    writeBytes(state.statefile, std::string("\x01/", 2) + std::string(400, 'd'));  // long, no terminator
    ASSERT_TRUE(*loadwindowstate(state));
    EXPECT_EQ(state.windowstate.showconsole, 1);
    EXPECT_EQ(state.windowstate.lastdirText(), std::string(260, 'd'));
    EXPECT_EQ(state.windowstate.autodeletedupes, 'd');
}

TEST(AtomicWrite, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    // A directory as the target makes the replacing step fail, and the file inside it shows that
    // the target was left alone.
    std::filesystem::create_directory(dir / "target");
    writeBytes(dir / "target" / "keep", "old");
    auto status = writeFileAtomic(dir / "target", "new");  // cannot rename a file over a directory
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find((dir / "target").string()), std::string::npos);
    EXPECT_EQ(readBytes(dir / "target" / "keep"), "old");
    // Only "target" may be in the folder; a temporary left behind would be a second entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    ASSERT_FALSE(writeFileAtomic(dir / "no-such-dir" / "f", "x").ok());

    writeBytes(dir / "f", "old contents");
    ASSERT_TRUE(writeFileAtomic(dir / "f", "new").ok());
    EXPECT_EQ(readBytes(dir / "f"), "new");
    // Now "target" and "f" are there, so the successful write left no temporary either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}
