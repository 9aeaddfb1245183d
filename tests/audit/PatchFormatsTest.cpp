// SPDX-License-Identifier: GPL-3.0-or-later
// The three patch readers over bytes, and the rule by which an IPS patch's name finds its dump.
#include "AuditFixture.h"
#include "PatchMaking.h"
#include "patch/PatchFormats.h"
#include "patch/PatchSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

using test::BpsAction;
using ::testing::HasSubstr;

// A view and not a copy: the string must outlive the span.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Folds success and failure into one string, so a test compares bytes or looks for a message with
// the same call, and an unexpected refusal shows its reason in the failure.
std::string applied(const std::string& patch, const std::string& source) {
    auto target = applyPatch(bytesOf(patch), bytesOf(source));
    if (!target) return "error: " + target.error().message;
    return std::string(target->begin(), target->end());
}

// Built on the first call and shared from then on; the offsets and sizes in the tests below count
// on its 3000 bytes.
const std::string& source() {
    static const std::string bytes = test::romBytes(7, 3000);
    return bytes;
}

// The last record writes 13 bytes at 2990 and so reaches 3003, past the dump's end. The cut to
// 2500 comes after the records and takes it away again, so the expected bytes hold no trace of it.
TEST(IpsPatch, WritesRecordsAndRunsThenCutsToTheTruncationLength) {
    const std::string patch = test::ipsPatch({{10, "ABC"}, {100, "", 50, '\x7e'}, {2990, "0123456789xyz"}}, 2500);
    std::string expected = source();
    expected.replace(10, 3, "ABC");
    expected.replace(100, 50, std::string(50, '\x7e'));
    expected.resize(2500);
    EXPECT_EQ(applied(patch, source()), expected);
}

// The dump ends at 3000 and the record starts at 3100, so 100 zeros fill the gap and the result
// has 3103 bytes.
TEST(IpsPatch, GrowsTheDumpWithZerosUpToARecordPastItsEnd) {
    std::string expected = source() + std::string(100, '\0') + "END";
    EXPECT_EQ(applied(test::ipsPatch({{3100, "END"}}), source()), expected);
}

TEST(BpsPatch, AppliesEachActionIncludingAnOverlappingTargetCopy) {
    const std::string& s = source();
    std::string t = s.substr(0, 1000) + "HELLO" + s.substr(2000, 500);
    // At this point the target has 1505 bytes and the copy starts at 1500, so just five of its
    // twelve bytes exist yet. The rest come from what the copy itself writes, which repeats HELLO;
    // it must go byte by byte.
    for (int i = 0; i < 12; ++i) t += t[1500 + static_cast<std::size_t>(i)];
    // A source read takes the source at the target's own position: 1000 + 5 + 500 + 12 = 1517, and
    // 483 more make 2000.
    t += s.substr(1517, 483);
    const std::string patch = test::bpsPatch(s, t,
                                             {{BpsAction::Kind::sourceRead, 1000},
                                              {BpsAction::Kind::targetRead, 5, 0, "HELLO"},
                                              {BpsAction::Kind::sourceCopy, 500, 2000},
                                              {BpsAction::Kind::targetCopy, 12, 1500},
                                              {BpsAction::Kind::sourceRead, 483}});
    ASSERT_EQ(t.size(), 2000u);
    EXPECT_EQ(applied(patch, s), t);
    // The copy's place moves back as well as forth: 1000 read, then back to 200.
    const std::string back = s.substr(1000, 100) + s.substr(200, 50);
    EXPECT_EQ(applied(test::bpsPatch(s, back, {{BpsAction::Kind::sourceCopy, 100, 1000}, {BpsAction::Kind::sourceCopy, 50, -900}}), s),
              back);
}

TEST(UpsPatch, GrowsTheFileAndShrinksIt) {
    std::string grown = source() + test::romBytes(8, 700);
    // Changes one byte inside the old length, so the patch has a difference near the start as well
    // as the added tail.
    grown[5] = static_cast<char>(grown[5] ^ 0x55);
    EXPECT_EQ(applied(test::upsPatch(source(), grown), source()), grown);
    const std::string shrunk = source().substr(0, 1200) + "tail";
    EXPECT_EQ(applied(test::upsPatch(source(), shrunk), source()), shrunk);
}

// The first patch carries a made-up target CRC32 and is refused after its own source is accepted.
// The second meets a source of the right size with other bytes, the third one that is a byte
// short, which is reported by size.
TEST(PatchCrc, ATargetOrSourceOtherThanThePatchSaysIsRefused) {
    const std::string target = test::romBytes(9, 3000);
    EXPECT_THAT(applied(test::bpsPatch(source(), target, {{BpsAction::Kind::targetRead, 3000, 0, target}}, 0x12345678u), source()),
                HasSubstr("not the target's 12345678"));
    EXPECT_THAT(applied(test::bpsPatch(source(), target), test::romBytes(10, 3000)), HasSubstr("the source has CRC32"));
    EXPECT_THAT(applied(test::upsPatch(source(), target), source().substr(1)), HasSubstr("the source has 2999 bytes"));
}

struct Broken {
    std::string name;
    std::string patch;
    std::string says;
};

TEST(BrokenPatch, IsRefusedWithItsReason) {
    const std::string target = test::romBytes(9, 3000);
    // This patch has 19 bytes: 5 of signature, 5 of record head, 6 of data and 3 of end marker.
    // Cutting 3 removes the marker; keeping 12 stops after two bytes of data.
    const std::string ips = test::ipsPatch({{10, "ABCDEF"}});
    const std::string bps = test::bpsPatch(source(), target);
    const std::string ups = test::upsPatch(source(), target);
    // Its CRC32s right, a BPS that claims a target of 2^40 bytes.
    const std::string huge = test::bpsClaiming(source(), 1ull << 40);
    const std::vector<Broken> table{
        {"IpsWithoutItsEnd", ips.substr(0, ips.size() - 3), "truncated"},
        {"IpsCutInARecord", ips.substr(0, 12), "truncated"},
        {"IpsWithStrayBytes", ips + "xy", "after its end marker"},
        {"BpsCut", bps.substr(0, bps.size() / 2), "CRC32"},
        {"UpsCut", ups.substr(0, ups.size() - 1), "CRC32"},
        {"BpsOnlySignature", "BPS1", "truncated"},
        {"NoPatch", "just some text", "not an IPS, BPS or UPS patch"},
        {"BpsTooLarge", huge, "more than the 67108864 allowed"},
    };
    for (const Broken& b : table) EXPECT_THAT(applied(b.patch, source()), HasSubstr(b.says)) << b.name;
}

// The larger of the two holds: 16 * 1000 stays under 64 MiB, while 16 * 8 MiB gives 128 MiB.
TEST(PatchSizeLimit, IsSixtyFourMebibytesOrSixteenTimesTheSource) {
    EXPECT_EQ(patchSizeLimit(1000), 64u << 20);
    EXPECT_EQ(patchSizeLimit(8u << 20), 128u << 20);
}

struct NameCase {
    std::string name;
    std::string patch;
    std::vector<std::string> owned;
    /** The owned name chosen; "ambiguous" or "none" otherwise. */
    std::string chosen;
};

// A verified dump beats a plain one and a plain one beats an alternate; two equals at the best
// rank are ambiguous, not settled by order. A bad dump is passed over even when it is the one
// match, and a different region is no match.
TEST(IpsSourceName, TableOfCases) {
    const std::vector<NameCase> table{
        {"TranslationTagDropped", "Game (U) [T+Fre]", {"Game (U) [!]", "Other (U)"}, "Game (U) [!]"},
        {"ParenthesisedTranslation", "Game (J) (T-Eng v1.1)", {"Game (J)"}, "Game (J)"},
        {"CaseAndBlanksIgnored", "game  (u)[T+Ger]", {"GAME (U)"}, "GAME (U)"},
        {"VerifiedAmongSeveral", "Game (U) [T+Spa]", {"Game (U) [a1]", "Game (U) [!]", "Game (U)"}, "Game (U) [!]"},
        {"PlainAmongSeveral", "Game (U) [T+Spa]", {"Game (U) [a1]", "Game (U)"}, "Game (U)"},
        {"TwoAlternatesAreAmbiguous", "Game (U) [T+Spa]", {"Game (U) [a1]", "Game (U) [a2]"}, "ambiguous"},
        {"TwoVerifiedAreAmbiguous", "Game (U) [T+Spa]", {"Game (U) [!]", "Game (U) [!]"}, "ambiguous"},
        {"BadDumpNever", "Game (U) [T+Fre]", {"Game (U) [b1]"}, "none"},
        {"BadDumpPassedOver", "Game (U) [T+Fre]", {"Game (U) [b]", "Game (U) [a1]"}, "Game (U) [a1]"},
        {"OtherRegionNot", "Game (U) [T+Fre]", {"Game (E)"}, "none"},
    };
    for (const NameCase& c : table) {
        const NameChoice choice = chooseByName(c.patch, c.owned);
        // The index is read just for the outcome `chosen`; the other two outcomes become the words
        // the table uses.
        const std::string got = choice.outcome == NameChoice::Outcome::chosen  ? c.owned[choice.index]
                                : choice.outcome == NameChoice::Outcome::none ? "none"
                                                                              : "ambiguous";
        EXPECT_EQ(got, c.chosen) << c.name;
    }
}

}  // namespace
}  // namespace sw::audit
