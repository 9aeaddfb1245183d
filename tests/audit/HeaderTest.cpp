// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "match/Matcher.h"
#include "report/DatWriting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

using test::AuditBench;
using ::testing::HasSubstr;

// Checks how dumps match a DAT when the two differ by a copier or console header or by byte order,
// and how a miss list is grouped by parent. The helpers build seeded ROM bytes, headers and a
// one-game DAT. Most tests then put a dump on an AuditBench, run a command and read the reports,
// the error output or the renamed file. The test of the digest request calls the matcher directly
// with sizes alone, so it needs no dump on disk.
std::string hexBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        if (!text.empty()) text += ' ';
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

/** A one-game DAT for `romBytes`; with `header`, a headered DAT that gives the header's bytes. */
std::string oneGameDat(std::string_view ext, const std::string& romBytes, const std::string& header) {
    // Size, CRC32 and SHA-1 all cover header and data together. With a 16-byte header on 8192
    // bytes the DAT says 8208, and a bare dump agrees with none of the three as it stands.
    std::string rom = header + romBytes;
    std::string xml = "<datafile><header><name>Made-up</name></header><game name=\"Game (U)\"><rom name=\"Game (U)" +
                      std::string(ext) + "\" size=\"" + std::to_string(rom.size()) + "\" crc=\"" + hex8(test::crcOf(rom)) +
                      "\" sha1=\"" + test::sha1HexOf(rom) + "\"";
    // The attribute is left out for an empty header, so the same helper also writes a plain
    // headerless DAT.
    if (!header.empty()) xml += " header=\"" + hexBytes(header) + "\"";
    return xml + "/></game></datafile>\n";
}

std::string a78Header() {
    std::string h(128, '\0');
    h[0] = 3;
    // Nine characters replace nine, so the length stays 128 and index 17 below still counts from
    // the header's start.
    h.replace(1, 9, "ATARI7800");
    h[17] = 'G';
    return h;
}

// ABCD becomes BADC. An odd last byte stays where it is, and testing i + 1 against the size keeps
// an empty string from wrapping around.
std::string swapPairs(std::string s) {
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
    return s;
}

// ABCD becomes DCBA. One to three bytes left over at the end stay as they are.
std::string reverseWords(std::string s) {
    for (std::size_t i = 0; i + 3 < s.size(); i += 4) {
        std::swap(s[i], s[i + 3]);
        std::swap(s[i + 1], s[i + 2]);
    }
    return s;
}

// `data` is always the bare ROM; a test puts `header` in front of the DAT's ROM or of the dump.
// `system` also gives the start of the folder that renamed files go to.
struct HeaderCase {
    const char* system;
    const char* ext;
    std::string data;
    /** The header a dump may carry. */
    std::string header;
};

// The NES case must stay first, since the forged-dump test takes element 0. The two odd sizes give
// headered dumps of 2012 and 3112 bytes, which leave 988 and 40 modulo 1024, so a header can't be
// told by a remainder of 512.
std::vector<HeaderCase> headerCases() {
    return {
        {"NES", ".nes", test::romBytes(1, 8192), std::string("NES\x1a\x02\x01", 6) + std::string(10, '\0')},
        {"7800", ".a78", test::romBytes(2, 4096), a78Header()},
        {"LYNX", ".lnx", test::romBytes(3, 4096), "LYNX" + std::string(60, '\x01')},
        {"SNES", ".sfc", test::romBytes(4, 2048), std::string(512, '\0')},
        {"PCE", ".pce", test::romBytes(5, 3072), std::string(512, '\x02')},
        // A prototype of an odd size: 512 bytes over a ROM of the DAT, whatever that leaves modulo 1024.
        {"SNES", ".sfc", test::romBytes(6, 1500), std::string(512, '\x03')},
        {"PCE", ".pce", test::romBytes(8, 2600), std::string(512, '\0')},
    };
}

TEST(Headers, EachKindMatchesBothWaysLooseOrZippedAndFilesKeepTheirBytes) {
    for (const HeaderCase& c : headerCases()) {
        // The dump with its header against a headerless DAT, and without it against a headered one.
        for (const bool datHeadered : {false, true}) {
            for (const bool zipped : {false, true}) {
                SCOPED_TRACE(std::string(c.system) + (datHeadered ? " headered DAT" : " headerless DAT") + (zipped ? " zip" : ""));
                AuditBench bench(c.system);
                bench.writeDatText(oneGameDat(c.ext, c.data, datHeadered ? c.header : std::string()));
                // The header is on exactly one side. For NES, the headerless DAT lists 8192 bytes
                // and the dump has 8208; the headered DAT lists 8208 and the dump has 8192.
                const std::string dump = datHeadered ? c.data : c.header + c.data;
                const std::string file = zipped ? "dump.zip" : std::string("dump") + c.ext;
                if (zipped) test::writeZip(bench.rom(file), {{std::string("x") + c.ext, dump}});
                else bench.put(file, dump);
                // Read before the run, because the rename is expected to take the file to another
                // path.
                const std::string before = sw::test::readBytes(bench.rom(file));
                const auto run = bench.run({"rename"});
                ASSERT_EQ(run.status, 0) << run.err;
                EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" You are missing 0 of 1 "));
                const std::string renamed = std::string(c.system) + "Ren/Game (U)" + (zipped ? ".zip" : c.ext);
                // A zip is rebuilt with its member under the DAT's name: the member keeps its bytes.
                if (zipped) {
                    const auto members = test::zipMembers(bench.rom(renamed));
                    ASSERT_EQ(members.size(), 1u);
                    // Compared with the dump and not with the DAT's ROM: a match through a header
                    // must neither strip nor add one.
                    EXPECT_EQ(members.front().second, dump);
                } else {
                    EXPECT_EQ(sw::test::readBytes(bench.rom(renamed)), before);
                }
            }
        }
    }
}

// A form is worth hashing only if its size is that of some ROM. A dump of 8208 bytes less a
// 16-byte header fits a ROM of 8192, so the header form is tried; one of 5000 fits nothing, and
// its whole hashes are asked for only with `deep`.
TEST(Headers, OnlyTheFormsSomeRomHasTheSizeOfAreHashed) {
    struct Case {
        const char* what;
        std::vector<HeaderKind> headers;
        bool n64;
        bool deep;
        std::vector<std::size_t> romSizes;
        // A size in bytes; the dump itself is never made.
        std::uint64_t dump;
        bool wholeHashes;
        std::vector<HeaderKind> tried;
        bool n64Tried;
    };
    const std::vector<Case> cases = {
        {"headered DAT, headered dump", {HeaderKind::nes}, false, false, {8208}, 8208, true, {}, false},
        {"headerless DAT, headered dump", {HeaderKind::nes}, false, false, {8192}, 8208, false, {HeaderKind::nes}, false},
        {"both sizes in the DAT", {HeaderKind::nes}, false, false, {8192, 8208}, 8208, true, {HeaderKind::nes}, false},
        {"no size fits", {HeaderKind::nes}, false, false, {8192}, 5000, false, {}, false},
        {"the scan log's SHA-1", {HeaderKind::nes}, false, true, {8192}, 5000, true, {}, false},
        {"odd-sized copier dump", {HeaderKind::copier}, false, false, {1500}, 2012, false, {HeaderKind::copier}, false},
        {"dump no longer than a header", {HeaderKind::copier}, false, false, {1500}, 512, false, {}, false},
        {"N64 of a ROM's size", {}, true, false, {4096}, 4096, true, {}, true},
        {"N64 of no ROM's size", {}, true, false, {4096}, 4000, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<test::GameSpec> games;
        // The index is the seed, so two ROMs in one DAT have different bytes.
        for (std::size_t i = 0; i < c.romSizes.size(); ++i)
            games.push_back({"Game " + std::to_string(i), test::romBytes(static_cast<int>(i), c.romSizes[i])});
        const auto dat = dat::Dat::parse(test::datXml(games), "X.dat");
        ASSERT_TRUE(dat.ok());
        MatchOptions options;
        options.headers = c.headers;
        options.n64ByteOrder = c.n64;
        options.deep = c.deep;
        const DigestRequest request = digestRequestFor(*dat, options, c.dump);
        EXPECT_EQ(request.wholeHashes, c.wholeHashes);
        // The kinds left to try, not those the options allow: a copier dump of 512 bytes would
        // leave nothing after its header, so the list is empty.
        EXPECT_EQ(request.headers, c.tried);
        EXPECT_EQ(request.n64ByteOrder, c.n64Tried);
        EXPECT_TRUE(request.sha1);
    }
}

TEST(Headers, NintendoSixtyFourByteOrdersMatchABigEndianDat) {
    // 4 + 4092 makes 4096 bytes, a multiple of four, so both reorderings reach every byte. The
    // first word 80 37 12 40 becomes 37 80 40 12 as .v64 and 40 12 37 80 as .n64.
    const std::string bigEndian = std::string("\x80\x37\x12\x40", 4) + test::romBytes(9, 4092);
    for (const auto& [ext, dump] : {std::pair{".v64", swapPairs(bigEndian)}, std::pair{".n64", reverseWords(bigEndian)},
                                    std::pair{".z64", bigEndian}}) {
        SCOPED_TRACE(ext);
        AuditBench bench("N64");
        bench.writeDatText(oneGameDat(".z64", bigEndian, {}));
        bench.put(std::string("dump") + ext, dump);
        ASSERT_EQ(bench.run({"scan"}).status, 0);
        // Checked before the rename, while the dump still has the name the report is expected to
        // show.
        EXPECT_THAT(bench.report("Scan.txt"), HasSubstr(std::string("dump") + ext + " = Game (U)"));
        ASSERT_EQ(bench.run({"rename"}).status, 0);
        // The dump keeps its byte order and its own extension's bytes.
        EXPECT_EQ(sw::test::readBytes(bench.rom("N64Ren/Game (U).z64")), dump);
    }
}

// The DAT's hashes cover header and data, while the dump is data alone. The forgery takes 8188
// seeded bytes and four more to reach the CRC32 of the real 8192. The run still ends with status
// 0: the refusal shows as a missing game and a message on the error output.
TEST(Headers, ForgedHeaderlessDumpAgainstAHeaderedDatIsRefused) {
    const HeaderCase c = headerCases()[0];
    AuditBench bench;
    bench.writeDatText(oneGameDat(".nes", c.data, c.header));
    // Same size and CRC32 as the real data, so the header + data CRC agrees too; SHA-1 does not.
    bench.put("forged.nes", test::forgeCrc(test::romBytes(7, c.data.size() - 4), test::crcOf(c.data)));
    const auto run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" You are missing 1 of 1 "));
    EXPECT_THAT(run.err, HasSubstr("forged.nes: size and CRC32 agree with Game (U)"));
}

TEST(DatGroups, ParentsGivenByIdGroupTheMissList) {
    AuditBench bench;
    const std::string a = test::romBytes(1, 64), b = test::romBytes(2, 64), c = test::romBytes(3, 64);
    // All three ROMs share the name x.nes and the size 64, so only their hashes tell them apart.
    // The size is fixed in the text and must agree with the bytes passed in.
    auto game = [](std::string_view name, std::string_view attrs, const std::string& bytes) {
        return "<game name=\"" + std::string(name) + "\" " + std::string(attrs) + "><rom name=\"x.nes\" size=\"64\" crc=\"" +
               hex8(test::crcOf(bytes)) + "\" sha1=\"" + test::sha1HexOf(bytes) + "\"/></game>\n";
    };
    // The clone points at its parent's id, not at its name.
    bench.writeDatText("<datafile>\n" + game("Parent (U)", "id=\"0001\"", a) + game("Parent (J)", "id=\"0002\" cloneofid=\"0001\"", b) +
                       game("Alone (E)", "id=\"0003\"", c) + "</datafile>\n");
    // With only the parent present, its group lists just the clone as missing, and the game
    // without clones counts as a group of its own.
    bench.put("p.nes", a);
    ASSERT_EQ(bench.run({"list"}).status, 0);
    EXPECT_EQ(bench.report("Miss-groupinfo.txt"),
              " 2 of 2 groups have missing games\r\n\r\nParent (U): you have 1 of 2\r\n    Parent (J)\r\n"
              "Alone (E): you have 0 of 1\r\n    Alone (E)\r\n");
}

}  // namespace
}  // namespace sw::audit
