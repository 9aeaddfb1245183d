// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "report/DatWriting.h"

#include "dat/Dat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {

using namespace sw::dat;
namespace {

using ::testing::HasSubstr;

// Gives each game as its name, with " < " and the parent's name after it for a clone, so one list
// comparison covers both the order of the games and their clone links.
std::vector<std::string> gameNames(const Dat& dat) {
    std::vector<std::string> names;
    for (const DatGame& g : dat.games()) names.push_back(g.name + (g.cloneof.empty() ? "" : " < " + g.cloneof));
    return names;
}

/** One ROM of the table, its fields as a DAT spells them; empty fields are left out. */
struct RomRow {
    // Kept as text because the writers paste the fields in unchanged: "DEADBEEF" reaches the
    // readers in capitals. Name and size are written in any case, so a row needs both.
    std::string name, size, crc, md5, sha1, status, header;
};
// The clone link holds the parent's name, not an index. The kind comes last with a default, so a
// row has to spell it out only when it is not a plain game.
struct GameRow {
    std::string name, cloneof;
    std::vector<RomRow> roms;
    /** "game", "machine", or "resource" (no game: left out by both readers). */
    std::string kind = "game";
};

/** The table both DAT formats are written from: names to quote, clones, every hash, nodumps, a header, a BIOS. */
const std::vector<GameRow>& gameTable() {
    static const std::vector<GameRow> table{
        {"Alpha (USA)", "", {{"Alpha (USA).nes", "16", "0000abcd", "0123456789abcdef0123456789abcdef", std::string(40, 'a'), "", ""}}},
        {"Beta & Co (Japan)", "Alpha (USA)", {{"beta.nes", "8", "DEADBEEF", "", "", "verified", ""}}},
        {"Multi (Europe)", "", {{"Multi (Europe) (Disk 1).nes", "1024", "00000001", "", std::string(40, 'b'), "", ""},
                                {"Multi (Europe) (Disk 2).nes", "1024", "00000002", "", "", "", ""},
                                {"missing.nes", "1024", "", "", "", "nodump", ""}}},
        {"Headered", "", {{"h.nes", "116", "12345678", "", "", "", "4e 45 53 1a"}}},
        {"Only Nodumps", "", {{"gone.nes", "8", "00000003", "", "", "nodump", ""}}},
        {"Machine Game", "", {{"m.nes", "4", "44444444", "", "", "", ""}}, "machine"},
        {"Some BIOS", "", {{"bios.rom", "4", "01020304", "", "", "", ""}}, "resource"},
    };
    return table;
}

// Writes the rows as an XML DAT. Names pass through the escaping, without which the ampersand of
// "Beta & Co (Japan)" would make the text malformed.
std::string xmlOf(const std::vector<GameRow>& games) {
    std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n <header><name>Table</name></header>\n";
    for (const GameRow& g : games) {
        // This format marks a BIOS by an attribute, not by an element of its own, so a resource
        // becomes a game with isbios set.
        const std::string element = g.kind == "resource" ? "game" : g.kind;
        text += " <" + element + " name=\"" + xmlEscaped(g.name) + "\"";
        if (!g.cloneof.empty()) text += " cloneof=\"" + xmlEscaped(g.cloneof) + "\"";
        if (g.kind == "resource") text += " isbios=\"yes\"";
        text += ">\n";
        for (const RomRow& r : g.roms) {
            text += "  <rom name=\"" + xmlEscaped(r.name) + "\" size=\"" + r.size + "\"";
            // The first pair is spelled out to give the list its element type; the braced ones
            // after it are converted to that type.
            for (const auto& [key, value] : {std::pair{"crc", r.crc}, {"md5", r.md5}, {"sha1", r.sha1}, {"status", r.status}, {"header", r.header}})
                if (!value.empty()) text += std::string(" ") + key + "=\"" + value + "\"";
            text += "/>\n";
        }
        text += " </" + element + ">\n";
    }
    return text + "</datafile>\n";
}

// Writes the same rows as clrmamepro text. Names are quoted because they hold spaces, but nothing
// is escaped, so a name in the table must not contain a double quote.
std::string textOf(const std::vector<GameRow>& games) {
    std::string text = "clrmamepro (\n\tname \"Table\"\n)\n\n";
    for (const GameRow& g : games) {
        // Here the kind itself is the block name, so a BIOS is told from a game by its "resource
        // (" alone.
        text += g.kind + " (\n\tname \"" + g.name + "\"\n";
        if (!g.cloneof.empty()) text += "\tcloneof \"" + g.cloneof + "\"\n";
        for (const RomRow& r : g.roms) {
            text += "\trom ( name \"" + r.name + "\" size " + r.size;
            for (const auto& [key, value] : {std::pair{"crc", r.crc}, {"md5", r.md5}, {"sha1", r.sha1}, {"header", r.header}})
                if (!value.empty()) text += std::string(" ") + key + " \"" + value + "\"";
            // The status has another form here than in the XML: a nodump is written as the bare
            // words "flags nodump".
            if (!r.status.empty()) text += " flags " + r.status;
            text += " )\n";
        }
        text += ")\n";
    }
    return text;
}

/** Everything a reader gave, one line per game and ROM, to compare two readings whole. */
std::vector<std::string> contentOf(const Dat& dat) {
    // The DAT's own name comes first, so two readings that differ only in their header are unequal
    // as well.
    std::vector<std::string> lines{"name " + dat.name()};
    for (const DatGame& g : dat.games()) {
        lines.push_back("game " + g.name + " < " + g.cloneof);
        // A game holds indices into the list of ROMs, and each ROM holds the index of its game.
        // The line ends with the name reached through the ROM, so a link that is wrong in either
        // direction shows up in the comparison.
        for (std::uint32_t r : g.roms) {
            const DatRom& rom = dat.roms()[r];
            lines.push_back("  rom " + rom.name + " " + std::to_string(rom.size) + " " + hex8(rom.crc) + " md5 " +
                            (rom.md5 ? test::hexOf(*rom.md5) : "-") + " sha1 " + (rom.sha1 ? sha1Hex(*rom.sha1) : "-") +
                            " header " + std::to_string(rom.header.size()) + " of game " + dat.games()[rom.game].name);
        }
    }
    return lines;
}

TEST(DatFormats, BothReadersGiveTheSameContentForOneTableOfGames) {
    const auto xml = Dat::parse(xmlOf(gameTable()), "table.xml");
    const auto text = Dat::parse(textOf(gameTable()), "table.dat");
    ASSERT_TRUE(xml.ok()) << xml.error().message;
    ASSERT_TRUE(text.ok()) << text.error().message;
    // Equality alone would also hold if both readers lost the same game or field, hence the fixed
    // expectations that follow.
    EXPECT_EQ(contentOf(*text), contentOf(*xml));
    // What the table is about: the nodumps, the game of nodumps only and the BIOS are left out,
    // the rest kept with every field.
    EXPECT_THAT(gameNames(*xml), ::testing::ElementsAre("Alpha (USA)", "Beta & Co (Japan) < Alpha (USA)", "Multi (Europe)",
                                                        "Headered", "Machine Game"));
    // One ROM each for Alpha, Beta, Headered and Machine Game, and two for Multi, whose third is a
    // nodump.
    EXPECT_EQ(xml->roms().size(), 6u);
    // The header "4e 45 53 1a" is four bytes once read, and a hash the DAT does not give is shown
    // as a dash.
    EXPECT_THAT(contentOf(*xml), ::testing::Contains(HasSubstr("h.nes 116 12345678 md5 - sha1 - header 4 of game Headered")));
    EXPECT_THAT(contentOf(*xml), ::testing::Contains(HasSubstr("beta.nes 8 deadbeef")));
}

// Names and values come quoted and bare, in blocks spread over lines and in blocks on one line.
// "Gone" has nothing but a nodump and so drops out of the games.
TEST(DatFormats, TextFormatWithQuotedAndBareTokensResourcesAndClones) {
    const std::string sha1(40, 'a');
    const auto dat = Dat::parse("clrmamepro (\n\tname \"Atari - 7800\"\n\tversion 2025\n)\n\n"
                                "resource (\n\tname \"7800 BIOS\"\n\trom ( name bios.rom size 4 crc 01020304 )\n)\n\n"
                                "game (\n\tname \"Alpha (USA)\"\n\tdescription \"Alpha (USA)\"\n"
                                "\trom ( name \"Alpha (USA).a78\" size 16 crc 0000abcd md5 0123456789abcdef0123456789ABCDEF sha1 " +
                                    sha1 + " )\n)\n"
                                "game ( name Beta cloneof \"Alpha (USA)\" rom ( name beta.a78 size 8 crc DEADBEEF flags verified ) )\n"
                                "machine ( name \"Gone\" rom ( name gone.a78 size 8 flags nodump ) )\n",
                                "7800.dat");
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    EXPECT_EQ(dat->name(), "Atari - 7800");
    EXPECT_THAT(gameNames(*dat), ::testing::ElementsAre("Alpha (USA)", "Beta < Alpha (USA)"));
    EXPECT_TRUE(dat->hasClones());
    // A lookup takes CRC and size together and gives indices into the list of ROMs. The CRC is
    // compared as a number, so "0000abcd" is found as 0xabcd.
    ASSERT_EQ(dat->find(0xabcd, 16).size(), 1u);
    const DatRom& alpha = dat->roms()[dat->find(0xabcd, 16)[0]];
    EXPECT_EQ(sha1Hex(*alpha.sha1), sha1);
    // The DAT writes the end of this hash in capitals, so the comparison shows that the bytes were
    // read, not the text kept.
    EXPECT_EQ(test::hexOf(*alpha.md5), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(dat->find(0xdeadbeef, 8).size(), 1u);
    EXPECT_TRUE(dat->find(0x01020304, 4).empty());  // the BIOS is no game
}

// The clone stands before its parent, so its id can be turned into a name only once the later
// machine is known. An id that no game has, 0999 here, leaves the orphan without a parent. The
// BIOS and the device are not counted as games.
TEST(DatFormats, XmlIdsMachinesAndMameRoot) {
    const auto dat = Dat::parse(R"x(<?xml version="1.0"?>
<mame>
 <machine name="bios" isbios="yes"><rom name="b.bin" size="4" crc="11111111"/></machine>
 <machine name="dev" isdevice="yes"><rom name="d.bin" size="4" crc="22222222"/></machine>
 <game name="Clone (J)" id="0002" cloneofid="0001"><rom name="c.nes" size="4" crc="33333333"/></game>
 <machine name="Parent (U)" id="0001"><rom name="p.nes" size="4" crc="44444444"/></machine>
 <game name="Orphan" id="0003" cloneofid="0999"><rom name="o.nes" size="4" crc="55555555"/></game>
</mame>)x",
                                "NES.dat");
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    EXPECT_THAT(gameNames(*dat), ::testing::ElementsAre("Clone (J) < Parent (U)", "Parent (U)", "Orphan"));
}

TEST(DatFormats, HeaderBytesOfAHeaderedDat) {
    const std::string data = test::romBytes(4, 100);
    // The explicit length of 6 takes exactly the bytes written out; ten zeros fill the header up
    // to 16. With 100 bytes of data that makes the size of 116 which the DAT states.
    const std::string header = std::string("NES\x1a\x02\x01", 6) + std::string(10, '\0');
    const auto dat = Dat::parse("<datafile><game name=\"G\"><rom name=\"g.nes\" size=\"116\" crc=\"" +
                                    hex8(test::crcOf(header + data)) +
                                    "\" header=\"4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00\"/></game></datafile>",
                                "NES.dat");
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    EXPECT_EQ(dat->roms()[0].header, header);
    // The CRC of the data alone follows from the DAT's CRC and the header.
    EXPECT_EQ(dat->findWithoutHeader(test::crcOf(data), 100).size(), 1u);
    // The plain lookup knows the ROM only as the DAT gives it, header included, so the data alone
    // is not found there.
    EXPECT_TRUE(dat->find(test::crcOf(data), 100).empty());
}

TEST(DatFormats, ErrorsNameALineInsideTheFile) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"clrmamepro ( name x )\n\ngame (\n name \"A\"\n rom ( name a size 1 crc 1 )\n", "T.dat:3: clrmamepro text DAT: the \"game (\" block opened here is never closed"},
        {"game ( name \"A\n rom ( name a size 1 crc 1 ) )\n", "T.dat:1: clrmamepro text DAT: a quoted text that does not end on its line"},
        {"game ( name A\n\n rom ( name a size 1 crc xyz ) )\n", "T.dat:3: the CRC \"xyz\""},
        {"game ( name A rom ( name a size 1 crc 1 ) ) )\n", "T.dat:1: clrmamepro text DAT: a block name was expected, not \")\""},
        {"game ( name A size )\n", "T.dat:1: clrmamepro text DAT: \"size\" has no value"},
        {"game (\n rom ( name a size 1 crc 1 ) )\n", "T.dat:1: a game without a name"},
        {"# a list of games\nAlpha\nBeta\n", "T.dat:1: neither a Logiqx XML DAT"},
        {"\n\n  Some notes\n", "T.dat:3: neither a Logiqx XML DAT"},
        {"<datafile>\n<game name=\"A\">\n", "T.dat:2: not a well-formed XML"},
        // A size no file can have, with a header: refused, never taken into the CRC arithmetic.
        {"game ( name A\n rom ( name a size 18446744073709551615 crc 1 header \"4E 45 53 1A\" ) )\n",
         "T.dat:2: the size \"18446744073709551615\" is larger than any file"},
    };
    for (const Case& c : cases) {
        const auto dat = Dat::parse(c.text, "T.dat");
        // The error may be read only from a failed result, so a text that parses after all has to
        // end the test here.
        ASSERT_FALSE(dat.ok()) << c.text;
        EXPECT_THAT(dat.error().message, HasSubstr(c.expected));
    }
}

}  // namespace
}  // namespace sw::audit
