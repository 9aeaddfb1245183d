/*
 * Feeds DAT text to the reader and checks the model it builds: games and ROMs that refer to each
 * other by index, a lookup by CRC and size, and the links from clones to parents. Dat::parse takes
 * a text and the file name its errors quote, Dat::load takes a path, and Dat::parseAll joins
 * several texts into one Dat. Success or failure is asserted before the value or the error is
 * read.
 */
#include "AuditFixture.h"

#include "dat/Dat.h"

#include <gtest/gtest.h>

namespace sw::audit {

using namespace sw::dat;
namespace {

using test::GameSpec;

TEST(Dat, ReadsGamesRomsAndIndex) {
    const std::string a = test::romBytes(1, 300), b = test::romBytes(2, 500);
    // The optional third field of a row names the parent, so Beta (J) becomes a clone of Alpha
    // (U).
    const auto dat = Dat::parse(test::datXml({{"Alpha (U)", a}, {"Beta (J)", b, "Alpha (U)"}}), "NES.dat");
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    ASSERT_EQ(dat->games().size(), 2u);
    EXPECT_EQ(dat->games()[1].name, "Beta (J)");
    EXPECT_EQ(dat->games()[1].cloneof, "Alpha (U)");
    EXPECT_TRUE(dat->hasClones());
    // find() gives indexes into roms(), and a ROM's game is in turn an index into games(): here 1,
    // Beta (J).
    const auto found = dat->find(test::crcOf(b), b.size());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(dat->roms()[found[0]].game, 1u);
    EXPECT_EQ(sha1Hex(*dat->roms()[found[0]].sha1), test::sha1HexOf(b));
    // CRC and size must both match: the right CRC with 501 bytes finds nothing.
    EXPECT_TRUE(dat->find(test::crcOf(b), b.size() + 1).empty());
    EXPECT_TRUE(dat->hasSize(300));
    EXPECT_FALSE(dat->hasSize(301));
}

TEST(Dat, LeavesOutNodumpRomsAndGamesWithoutRoms) {
    // A machine element counts as a game. Kept loses its nodump ROM and keeps the other; the
    // second game has nothing but a nodump, so it goes altogether, and that ROM's lack of a CRC is
    // no error.
    const auto dat = Dat::parse(R"(<datafile>
<machine name="Kept"><rom name="k.bin" size="4" crc="DEADBEEF"/><rom name="bad.bin" size="4" crc="00000001" status="nodump"/></machine>
<game name="Only a nodump"><rom name="n.bin" size="4" status="nodump"/></game>
</datafile>)", "X.dat");
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    ASSERT_EQ(dat->games().size(), 1u);
    EXPECT_EQ(dat->games()[0].roms.size(), 1u);
    EXPECT_EQ(dat->find(0xdeadbeef, 4).size(), 1u);
}

TEST(Dat, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<datafile>\n<game name=\"A\">\n<rom name=\"a\" size=\"1\" crc=\"00000000\">\n</datafile>\n", "NES.dat:4: not a well-formed XML"},
        {"<?xml version=\"1.0\"?>\n<html></html>", "NES.dat:2: the root element is <html>"},
        {"<datafile>\n<game>\n</game></datafile>", "NES.dat:2: a game without a name"},
        {"<datafile>\n<game name=\"A\">\n\n<rom name=\"a\" size=\"1\" crc=\"xyz\"/></game></datafile>", "NES.dat:4: the CRC \"xyz\""},
        {"<datafile><game name=\"A\">\n<rom name=\"a\" size=\"-1\" crc=\"12\"/></game></datafile>", "NES.dat:2: the size \"-1\""},
        {"<datafile><game name=\"A\">\n<rom name=\"a\" size=\"1\" crc=\"12\" sha1=\"12\"/></game></datafile>", "NES.dat:2: the SHA-1 \"12\""},
        {"<datafile><header/></datafile>", "NES.dat: holds no game"},
        {"", "NES.dat:1: neither a Logiqx XML DAT"},
        {"\x89PNG\r\n\x1a\n", "NES.dat:1: neither a Logiqx XML DAT (it would begin with \"<\") nor a clrmamepro text DAT"},
    };
    for (const Case& c : cases) {
        const auto dat = Dat::parse(c.text, "NES.dat");
        // A text that is accepted ends the test here, as there would be no error to read below.
        ASSERT_FALSE(dat.ok()) << c.text;
        EXPECT_NE(dat.error().message.find(c.expected), std::string::npos) << dat.error().message;
    }
}

TEST(Dat, MissingFileIsNamed) {
    sw::test::TempDir dir;
    const auto dat = Dat::load(dir / "NES.dat");
    ASSERT_FALSE(dat.ok());
    EXPECT_NE(dat.error().message.find((dir / "NES.dat").string()), std::string::npos);
}

TEST(Dat, LineOfOffsetCountsLineEnds) {
    EXPECT_EQ(lineOfOffset("a\nb\r\nc", 0), 1u);
    EXPECT_EQ(lineOfOffset("a\nb\r\nc", 2), 2u);
    EXPECT_EQ(lineOfOffset("a\nb\r\nc", 5), 3u);
    // The end of a text with a final line end is on its last line, not one past it.
    EXPECT_EQ(lineOfOffset("a\n", 99), 1u);
    EXPECT_EQ(lineOfOffset("a\n\n", 99), 2u);
}

TEST(Dat, SeveralDatsReadAsOneKeepTheirParentsAndNames) {
    const auto game = [](const std::string& name, const std::string& ids, std::uint32_t crc) {
        // The number is written in decimal digits but read as hex, so 11111111 becomes the CRC
        // 0x11111111.
        return "<game name=\"" + name + "\" " + ids + "><rom name=\"" + name + ".gb\" size=\"4\" crc=\"" + std::to_string(crc) +
               "\"/></game>";
    };
    std::vector<DatText> texts{
        {"gb.dat", "<datafile><header><name>Nintendo - Game Boy</name><version>1</version></header>" +
                       game("Alpha (U)", "id=\"0001\"", 11111111) + game("Shared (U)", "id=\"0002\"", 22222222) + "</datafile>",
         "gb.dat"},
        {"gbc.dat", "<datafile><header><name>Nintendo - Game Boy Color</name><version>7</version></header>" +
                        game("Beta (U)", "id=\"0001\"", 33333333) + game("Beta (J)", "id=\"0003\" cloneofid=\"0001\"", 44444444) +
                        game("Gamma (J)", "id=\"0004\" cloneofid=\"0002\"", 55555555) + game("Shared (U)", "", 66666666) + "</datafile>",
         "gbc.dat"},
    };
    const auto dat = Dat::parseAll(texts);
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    EXPECT_EQ(dat->name(), "Nintendo - Game Boy + Nintendo - Game Boy Color");
    EXPECT_EQ(dat->version(), "1 + 7");
    ASSERT_EQ(dat->games().size(), 6u);
    // Ids count within their own DAT only.
    EXPECT_EQ(dat->games()[3].cloneof, "Beta (U)");
    // Gamma (J) asks for id 0002, which only gb.dat has, so it gets no parent rather than Shared
    // (U).
    EXPECT_EQ(dat->games()[4].cloneof, "");
    // ROMs keep their games across the join; a name in both DATs is one game.
    for (std::uint32_t g = 0; g < dat->games().size(); ++g)
        for (std::uint32_t r : dat->games()[g].roms) EXPECT_EQ(dat->roms()[r].game, g);
    // Six games make five titles: Shared (U) is game 1 from gb.dat and game 5 from gbc.dat.
    EXPECT_EQ(dat->titleCount(), 5u);
    EXPECT_EQ(dat->titleOf(5), 1u);
    EXPECT_EQ(dat->alternatives(1), (std::vector<std::uint32_t>{1, 5}));
}

}  // namespace
}  // namespace sw::audit
