/*
 * Checks the fixdat, a DAT of the games a collection lacks. The first test stays in memory: a DAT
 * is parsed, fixdatText writes out what is missing, and that text, parsed again, must give the
 * same games and ROMs. The second runs the tool with "--fixdat" on a bench and checks which
 * existing files it refuses to overwrite.
 */
#include "AuditFixture.h"
#include "report/DatWriting.h"
#include "report/FixDat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {

using namespace sw::dat;
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

/** A DAT whose ROMs give every hash and a header, with a name given twice (two sets of one game). */
std::string richDat() {
    const std::string a = test::romBytes(1, 100), b = test::romBytes(2, 200), c = test::romBytes(3, 300);
    // The last argument goes into the element as it is, so it must start with a space and be
    // escaped already.
    const auto rom = [](const std::string& name, const std::string& bytes, const std::string& more) {
        return "\t\t<rom name=\"" + name + "\" size=\"" + std::to_string(bytes.size()) + "\" crc=\"" +
               hex8(test::crcOf(bytes)) + "\"" + more + "/>\n";
    };
    // Four games under three names. The two sets of Twice (E) hold different ROMs, of 300 and 101
    // bytes, and the second game's name needs escaping in XML.
    return "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Made-up set</name>\n\t\t<version>2026-01-02</version>\n"
           "\t</header>\n"
           "\t<game name=\"Had (U)\">\n" + rom("Had (U).nes", a, "") + "\t</game>\n"
           "\t<game name=\"Tom &amp; Jerry &lt;&quot;Fun&quot;&gt; (U)\">\n" +
           rom("Tom.nes", b,
               " md5=\"00112233445566778899aabbccddeeff\" sha1=\"" + test::sha1HexOf(b) +
                   "\" sha256=\"" + std::string(64, 'a') + "\" header=\"4e45531a\"") +
           "\t</game>\n"
           "\t<game name=\"Twice (E)\" cloneof=\"Had (U)\">\n" + rom("Twice (E).nes", c, "") + "\t</game>\n"
           "\t<game name=\"Twice (E)\" cloneof=\"Had (U)\">\n" + rom("Twice (E).unh", a + "x", "") + "\t</game>\n"
           "</datafile>\n";
}

TEST(FixDat, KeepsEveryHashHeaderAndSetOfTheGamesMissingAndReadsBack) {
    const auto dat = Dat::parse(richDat(), "t.dat");
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    ASSERT_EQ(dat->titleCount(), 3u);
    // One flag for each game of the DAT, in its order, true for a game that is had: only Had (U)
    // is.
    const std::string text = fixdatText(*dat, {true, false, false, false}, dat->name());
    EXPECT_EQ(fixdatText(*dat, {true, false, false, false}, dat->name()), text) << "the same inputs give the same file";
    EXPECT_THAT(text, HasSubstr("<name>Made-up set (fixdat)</name>"));
    EXPECT_THAT(text, HasSubstr("<version>2026-01-02</version>"));
    // The count goes by name: three sets are missing, but two of them are Twice (E), so it says 2
    // of 3.
    EXPECT_THAT(text, HasSubstr("2 games missing of 3 known"));
    EXPECT_TRUE(isOwnFixdat(text));
    const auto back = Dat::parse(text, "fix.dat");
    ASSERT_TRUE(back.ok()) << back.error().message << "\n" << text;
    // Both sets of the game missing under one name, as the source gives them.
    ASSERT_EQ(back->games().size(), 3u);
    EXPECT_EQ(back->titleCount(), 2u);
    for (std::size_t g = 0; g < 3; ++g) {
        const DatGame& game = back->games()[g];
        // Game 0 is had and left out, so game g of the fixdat is game g + 1 of the source.
        const DatGame& original = dat->games()[g + 1];
        EXPECT_EQ(game.name, original.name);
        EXPECT_EQ(game.cloneof, original.cloneof);
        // Each game here has a single ROM, so the first one is all there is to compare.
        const DatRom& rom = back->roms()[game.roms.front()];
        const DatRom& source = dat->roms()[original.roms.front()];
        EXPECT_EQ(rom.name, source.name);
        EXPECT_EQ(rom.size, source.size);
        EXPECT_EQ(rom.crc, source.crc);
        EXPECT_EQ(rom.md5, source.md5);
        EXPECT_EQ(rom.sha1, source.sha1);
        EXPECT_EQ(rom.sha256, source.sha256);
        EXPECT_EQ(rom.header, source.header);
    }
    // The comparisons above would also hold if both sides had lost the hashes, so this makes sure
    // that the ROM of the Tom game really has them.
    EXPECT_TRUE(back->roms()[0].md5 && back->roms()[0].sha256) << "the hashes were given: they must stay";
    // Looks at the text itself: the name must be written escaped, not just read back equal.
    EXPECT_THAT(text, HasSubstr("Tom &amp; Jerry &lt;&quot;Fun&quot;&gt; (U)"));
    // A set of a name had is no missing game.
    EXPECT_THAT(fixdatText(*dat, {true, true, true, true}, dat->name()), Not(HasSubstr("<game")));
}

TEST(FixDat, OnlyItsOwnFixdatIsReplaced) {
    test::AuditBench bench;
    const std::string had = test::romBytes(1, 100);
    // One game is had and one is missing, so a fixdat written here has something to list.
    bench.writeDat({{"Had (U)", had}, {"Gone (U)", test::romBytes(2, 100)}});
    bench.put("had.nes", had);
    // An empty existing means that no file is there beforehand. The name "Mine (fixdat)" in
    // hand.dat is not enough to pass for a fixdat of this tool.
    struct Case {
        std::string name;
        std::string existing;
        bool replaced;
    } cases[] = {
        {"same.dat", test::datXml({{"Had (U)", had}}), false},
        {"pack.zip", "PK\x03\x04 not really a zip but a file of the collection", false},
        {"hand.dat", "<datafile><header><name>Mine (fixdat)</name></header></datafile>", false},
        {"new.dat", "", true},
    };
    // The rows share one bench, so new.dat must stay last: its run goes through and may rename
    // had.nes, which the refused rows expect under its first name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.existing.empty()) bench.put(c.name, c.existing);
        const auto first = bench.run({"rename", "--fixdat", c.name});
        if (!c.replaced) {
            // The refusal must come before any renaming: the file keeps its bytes and had.nes is
            // still in place.
            EXPECT_EQ(first.status, 1);
            EXPECT_THAT(first.err, HasSubstr(bench.rom(c.name).string() + " exists and is not a fixdat this tool wrote"));
            EXPECT_EQ(sw::test::readBytes(bench.rom(c.name)), c.existing);
            EXPECT_TRUE(fs::exists(bench.rom("had.nes"))) << "nothing was changed";
            continue;
        }
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string written = sw::test::readBytes(bench.rom(c.name));
        EXPECT_THAT(written, HasSubstr("Gone (U)"));
        // Run again in the same folder: the fixdat is replaced, and never taken for a dump.
        const auto again = bench.run({"scan", "--fixdat", c.name});
        ASSERT_EQ(again.status, 0) << again.err;
        // The games missing are the same as before, so the fixdat written over the first one has
        // the same bytes.
        EXPECT_EQ(sw::test::readBytes(bench.rom(c.name)), written);
        EXPECT_THAT(bench.report("Scan.txt"), Not(HasSubstr(c.name)));
    }
}

}  // namespace
}  // namespace sw::audit
