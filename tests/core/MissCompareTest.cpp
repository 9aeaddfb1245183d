// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/MissCompare.h"
#include "core/MissList.h"

#include "Reference.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace sw;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;

namespace {

using Names = std::vector<std::string>;

// Tests the comparison of two people's missing lists, from loading each file to writing the
// results. A loaded side carries the header's counts, system and choice along with the names; the
// known counts and choices must agree before the names are compared. The names are then treated as
// sets under a collation, checked on fixed cases and against a reference on random ones. english()
// builds its collation at the first call and hands out the same object afterwards, so the
// reference stays valid between tests.
const Collation& english() {
    static const Collation c = Collation::forLocale("en_US");
    return c;
}

}  // namespace

TEST(MissCompare, LoadsASide) {
    TempDir dir;
    writeBytes(dir / "mine.txt", " You are missing 3 of 345 known NES/Famicom\r\n\r\nB\r\na\r\n");
    auto side = loadmissside(dir / "mine.txt");
    ASSERT_TRUE(side.ok()) << side.error().message;
    // The count comes from the header and is not checked against the list: it says 3 although two
    // names follow.
    EXPECT_EQ(side->missing, 3);
    EXPECT_EQ(side->known, 345);
    EXPECT_EQ(side->system, "Nes");
    // The blank line after the header doesn't become a name, and the names keep their order and
    // case from the file.
    EXPECT_EQ(side->names, (Names{"B", "a"}));
    // Lines ended by a lone CR, as on old Macs, are the same list.
    writeBytes(dir / "mac.txt", " You are missing 3 of 345 known NES/Famicom\r\rB\ra\r");
    auto mac = loadmissside(dir / "mac.txt");
    ASSERT_TRUE(mac.ok()) << mac.error().message;
    EXPECT_EQ(mac->missing, 3);
    EXPECT_EQ(mac->names, (Names{"B", "a"}));

    // Only the leading space is missing here, and that alone makes the file invalid.
    writeBytes(dir / "plain.txt", "You are missing 3 of 345 known NES/Famicom\n\nB\n");
    auto plain = loadmissside(dir / "plain.txt");
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(plain.error().message, "This file isn't a Valid Missing file");

    // The opening phrase is right but there is no number to read. This error names the file,
    // unlike the fixed message above.
    writeBytes(dir / "nocount.txt", " You are missing roms\n\nB\n");
    auto nocount = loadmissside(dir / "nocount.txt");
    ASSERT_FALSE(nocount.ok());
    EXPECT_NE(nocount.error().message.find((dir / "nocount.txt").string()), std::string::npos);
    EXPECT_FALSE(loadmissside(dir / "absent.txt").ok());

    // A header without a line end or any names is still a valid side, with an empty list.
    writeBytes(dir / "header.txt", " You are missing 0 of 1 known Gameboy");
    auto header = loadmissside(dir / "header.txt");
    ASSERT_TRUE(header.ok());
    EXPECT_TRUE(header->names.empty());
}

// The lists hold what each person lacks. A name only on your list is therefore one he has and you
// need, and the other way round for heneed.
TEST(MissCompare, SetsUnderCaseIgnoringCollation) {
    const struct {
        const char* what;
        Names yours, his, youneed, heneed;
    } cases[] = {
        {"case only differs", {"Blocky Quest", "ZETA"}, {"blocky quest", "zeta"}, {}, {}},
        {"first spelling kept, once", {"Beta", "BETA", "beta", "Alpha"}, {"alpha"}, {"Beta"}, {}},
        {"collation order, not file order", {"zulu", "Mike", "alpha"}, {}, {"alpha", "Mike", "zulu"}, {}},
        {"your list empty", {}, {"b", "A", "a"}, {}, {"A", "b"}},
        {"accents are kept", {"Pokemon", "Café"}, {"Pokémon", "CAFÉ"}, {"Pokemon"}, {"Pokémon"}},
        {"identical", {"x", "y"}, {"y", "x"}, {}, {}},
        {"empty names", {"", "a"}, {""}, {"a"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // "Beta", "BETA" and "beta" count as one name and come out once, as "Beta", the first
        // spelling. Case is ignored but accents are not: "Café" cancels "CAFÉ", while "Pokemon"
        // and "Pokémon" are both reported.
        const MissComparison r = comparenames(c.yours, c.his, english());
        EXPECT_EQ(r.youneed, c.youneed);
        EXPECT_EQ(r.heneed, c.heneed);
    }
}

TEST(MissCompare, AgreesWithTheDefinitionOnRandomLists) {
    // Lists of ASCII names alone take the cheap keys where the locale allows them.
    const struct {
        const char* locale;
        std::vector<std::string> pieces;
    } kinds[] = {
        {"en_US", {"a", "A", "b", "B", "é", "É", "e", " ", "(E)", "\xe9", "ss", "ß"}},
        {"en_US", {"a", "A", "b", "B", "e", " ", "(E)", "[b1]", "-", "10", "9", "ss"}},
        {"", {"a", "A", "Z", "z", " ", "'", "!", "0", "~", "_"}},
        {"cs", {"c", "C", "h", "H", "i", "ch", " "}},
        {"da", {"a", "A", "aa", "Aa", "z", "b", "."}},
    };
    // The fixed seed makes a failing round repeatable. The generator is shared, so adding or
    // moving a kind changes the lists of those after it.
    std::mt19937 gen(11);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.locale);
        const Collation col = Collation::forLocale(kind.locale);
        // Joins up to four pieces from a small set, so that empty names, duplicates and matches
        // between the lists come up often. Pieces such as "ch" in Czech and "aa" in Danish sort as
        // units there, which a comparison letter by letter would get wrong.
        auto name = [&] {
            std::string s;
            const int n = std::uniform_int_distribution<int>(0, 4)(gen);
            for (int i = 0; i < n; ++i)
                s += kind.pieces[std::uniform_int_distribution<std::size_t>(0, kind.pieces.size() - 1)(gen)];
            return s;
        };
        for (int round = 0; round < 30; ++round) {
            // Sizes start at 0, so empty lists can occur as well.
            Names a(std::uniform_int_distribution<std::size_t>(0, 40)(gen)), b(std::uniform_int_distribution<std::size_t>(0, 40)(gen));
            for (auto& n : a) n = name();
            for (auto& n : b) n = name();
            const MissComparison r = comparenames(a, b, col);
            ASSERT_EQ(r.youneed, referenceDifference(a, b, col)) << "round " << round;
            // The same definition with the lists swapped: what he needs is his list less yours.
            ASSERT_EQ(r.heneed, referenceDifference(b, a, col)) << "round " << round;
        }
    }
}

TEST(MissCompare, DifferentKnownCountsCancel) {
    MissSide yours, his;
    yours.known = 10;
    // 10 against 11 known games means different databases, so the comparison is refused although
    // the names could be compared.
    his.known = 11;
    yours.names = {"a"};
    auto r = comparemisslists(yours, his, english());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "You didn't use the same version of DaviXXX.exe, Process Canceled");
    his.known = 10;
    r = comparemisslists(yours, his, english());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->youneed, Names{"a"});
}

TEST(MissCompare, ListsThatCountGamesDifferentlyCancel) {
    // The choice is the bracketed ending of the header with its leading space, or empty when there
    // is none.
    EXPECT_EQ(missChoice(" You are missing 3 of 9 known NES/Famicom (one game, one ROM: USA,EUR; En)"), " (one game, one ROM: USA,EUR; En)");
    EXPECT_EQ(missChoice(" You are missing 3 of 9 known NES/Famicom (excluding beta)"), " (excluding beta)");
    EXPECT_EQ(missChoice(" You are missing 3 of 9 known NES/Famicom"), "");
    MissSide yours, his;
    yours.known = his.known = 10;
    // The known counts agree and his choice stays empty, so the refusal can only come from the
    // choice.
    yours.choice = " (one game, one ROM: USA,WORLD,EUR,JPN)";
    auto r = comparemisslists(yours, his, english());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, std::string(kNotSameChoice));
    his.choice = yours.choice;
    EXPECT_TRUE(comparemisslists(yours, his, english()).ok());
}

TEST(MissCompare, ProgressCountsEveryName) {
    // One name repeated 3000 times: progress counts names read, not distinct ones, so the total is
    // still 3000 + 1000.
    Names a(3000, "x"), b(1000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::to_string(i);
    std::pair<std::size_t, std::size_t> last{};
    std::size_t calls = 0;
    comparenames(a, b, english(), [&](std::size_t d, std::size_t t) {
        EXPECT_LE(d, t);
        last = {d, t};
        ++calls;
    });
    // The last call must report the work as complete.
    EXPECT_EQ(last, std::make_pair(std::size_t{4000}, std::size_t{4000}));
    // Progress comes in steps: fewer than 600 calls for 4000 names, so not one call per name.
    EXPECT_LT(calls, 600u);
}

TEST(MissCompare, WritesResultsWithCrLf) {
    TempDir dir;
    ASSERT_TRUE(writeresult(dir / "INeed.txt", {"A", "", "B"}).ok());
    EXPECT_EQ(readBytes(dir / "INeed.txt"), "A\r\n\r\nB\r\n");
    // Writing an empty list over the earlier file must leave it empty, not keep the old names.
    ASSERT_TRUE(writeresult(dir / "INeed.txt", {}).ok());
    EXPECT_EQ(readBytes(dir / "INeed.txt"), "");
    // A directory that doesn't exist is not created; the write fails.
    EXPECT_FALSE(writeresult(dir / "no" / "HeNeed.txt", {"A"}).ok());
}
