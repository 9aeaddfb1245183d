#include "AuditFixture.h"
#include "report/FixDat.h"

#include <gtest/gtest.h>

namespace sw::audit {

using namespace sw::dat;
namespace {

TEST(FixDat, ListsTheGamesMissingWithTheirRomsAndReadsBackAsADat) {
    const std::vector<test::GameSpec> games{
        {"Had (U)", test::romBytes(1, 100)},
        {"Tom & Jerry <\"Fun\"> (U)", test::romBytes(2, 200)},
        {"Third (E)", test::romBytes(3, 300), "Had (U)", false},
    };
    const auto dat = Dat::parse(test::datXml(games), "t.dat");
    ASSERT_TRUE(dat.ok()) << dat.error().message;
    const std::string text = fixdatText(*dat, {true, false, false}, "Made-up set");
    const auto back = Dat::parse(text, "fix.dat");
    ASSERT_TRUE(back.ok()) << back.error().message << "\n" << text;
    ASSERT_EQ(back->games().size(), 2u);
    EXPECT_EQ(back->games()[0].name, games[1].name);
    EXPECT_EQ(back->games()[1].name, games[2].name);
    EXPECT_EQ(back->games()[1].cloneof, "Had (U)");
    for (std::size_t g = 0; g < 2; ++g) {
        const DatRom& rom = back->roms()[back->games()[g].roms.front()];
        const DatRom& original = dat->roms()[dat->games()[g + 1].roms.front()];
        EXPECT_EQ(rom.name, original.name);
        EXPECT_EQ(rom.size, original.size);
        EXPECT_EQ(rom.crc, original.crc);
        EXPECT_EQ(rom.sha1, original.sha1);
    }
    EXPECT_NE(text.find("<name>Made-up set (missing)</name>"), std::string::npos);
    EXPECT_NE(text.find("Tom &amp; Jerry &lt;&quot;Fun&quot;&gt; (U)"), std::string::npos);
}

}  // namespace
}  // namespace sw::audit
