// SPDX-License-Identifier: GPL-3.0-or-later
// The shelf's DAT cell: which DAT a located tool reads, and its header read from the file's start.
#include "dat/DatHeader.h"
#include "dat/ToolDats.h"

#include "core/SystemRecord.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeBytes;
using ::testing::HasSubstr;

/** Enough games that the header lies far before the end of the file. */
std::string manyGames(std::size_t count) {
    // A game takes about 75 bytes, so 3000 of them come to some 225,000.
    std::string games;
    for (std::size_t i = 0; i < count; ++i)
        games += "<game name=\"Game " + std::to_string(i) + "\"><rom name=\"g.nes\" size=\"16\" crc=\"0000abcd\"/></game>\n";
    return games;
}

TEST(ShelfDatHeader, ReadsTheHeaderFromTheStartOfTheFileOnly) {
    TempDir dir;
    const std::string xmlHead =
        "<?xml version=\"1.0\"?>\n<datafile>\n<header>\n <name>Nintendo - Game Boy</name>\n <version>20240501</version>\n"
        "</header>\n";
    // The first file breaks off inside a tag and must still give its header, while the last is
    // well formed but has none. The text form must yield the same two fields as XML.
    const struct {
        const char* name;
        std::string text;
        const char* title;  // nullptr: unreadable
        const char* version;
    } cases[] = {
        // The games after the header are broken: they are never parsed.
        {"cut.dat", xmlHead + manyGames(3000) + "<game name=\"cut", "Nintendo - Game Boy", "20240501"},
        {"small.dat", xmlHead + manyGames(2) + "</datafile>\n", "Nintendo - Game Boy", "20240501"},
        {"text.dat", "clrmamepro (\n\tname \"Sega - Game Gear\"\n\tversion 7\n)\n\ngame (\n\tname \"A\"\n)\n", "Sega - Game Gear", "7"},
        {"notes.dat", "These are my notes about games.\n", nullptr, nullptr},
        {"noheader.dat", "<?xml version=\"1.0\"?>\n<datafile>\n" + manyGames(3000) + "</datafile>\n", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / c.name, c.text);
        const auto header = dat::readDatHeaderFile(dir / c.name);
        // Checked first because a null title has nothing to compare with; what counts for a
        // refused file is that the message gives its full path.
        if (!c.title) {
            ASSERT_FALSE(header);
            EXPECT_THAT(header.error().message, HasSubstr((dir / c.name).string()));
            continue;
        }
        ASSERT_TRUE(header) << header.error().message;
        EXPECT_EQ(header->name, c.title);
        EXPECT_EQ(header->version, c.version);
    }
    // A missing file and a folder must come back as errors too.
    EXPECT_FALSE(dat::readDatHeaderFile(dir / "absent.dat"));
    EXPECT_FALSE(dat::readDatHeaderFile(dir.path()));
}

TEST(ShelfDatHeader, CellFollowsTheToolAndTheDatItReads) {
    TempDir dir;
    // Of these three folders only the first is created, so neither of the others can supply a DAT.
    const dat::DataEnvironment env{(dir / "data").string(), (dir / "nosys").string(), (dir / "home").string()};
    const fs::path dats = dir / "data/shelfwarden/dats";
    fs::create_directories(dats);
    fs::create_directories(dir / "tools");
    SystemRecord nes = SystemRecord::defaults(9);
    // The steps below build on each other: no tool, a tool without a DAT, a readable DAT, a broken
    // one, and finally a Windows tool. Each changes the files left by the step before, so their
    // order matters.
    EXPECT_EQ(dat::shelfDat(nes, env).kind, ShelfDat::Kind::noTool);

    ASSERT_TRUE(nes.setToolpath((dir / "tools/DaviNES.exe").string()));
    // A script's first bytes keep this from being taken for a Windows program, so the DAT folders
    // are searched.
    writeBytes(dir / "tools/DaviNES.exe", "#!/bin/sh\n");
    EXPECT_EQ(dat::shelfDat(nes, env).kind, ShelfDat::Kind::none);

    writeBytes(dats / "NES.dat", "<datafile><header><name>Nintendo - NES</name><version>3</version></header>" + manyGames(1) +
                                     "</datafile>");
    ShelfDat shelf = dat::shelfDat(nes, env);
    ASSERT_EQ(shelf.kind, ShelfDat::Kind::found);
    ASSERT_EQ(shelf.files.size(), 1u);
    EXPECT_EQ(shelf.files[0].path, dats / "NES.dat");
    // The version follows the name in parentheses.
    EXPECT_EQ(shelfDatText(shelf), "Nintendo - NES (3)");

    // Overwrites the same file: the cell is worked out again from the disk, and the path with the
    // reason takes the place of the title.
    writeBytes(dats / "NES.dat", "garbage");
    EXPECT_EQ(shelfDatText(dat::shelfDat(nes, env)), (dats / "NES.dat").string() + ": the DAT's header cannot be read");

    // A Windows tool keeps its own database, whatever lies in the DAT folders.
    writeBytes(dir / "tools/DaviNES.exe", std::string("MZ\x90\0", 4));
    // The explicit length 4 above keeps the NUL byte in the file. NES.dat is still in its folder,
    // so this also shows that the kind of tool is decided before any DAT counts.
    EXPECT_EQ(dat::shelfDat(nes, env).kind, ShelfDat::Kind::foreign);
}

}  // namespace
}  // namespace sw
