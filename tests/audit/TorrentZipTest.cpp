// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "TorrentZipCheck.h"
#include "archive/TorrentZip.h"
#include "archive/ZipNames.h"
#include "archive/ZipArchive.h"
#include "archive/ZipWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zip.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using Members = std::vector<std::pair<std::string, std::string>>;

/** A zip of the members written by libzip, each stored or deflated at `level`. */
void writeZipAt(const fs::path& file, const Members& members, zip_int32_t method, zip_uint32_t level) {
    int error = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, bytes] : members) {
        const zip_int64_t i = zip_file_add(za, name.c_str(), zip_source_buffer(za, bytes.data(), bytes.size(), 0), ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), method, level);
    }
    ASSERT_EQ(zip_close(za), 0);
}

/** Every member of a zip, taken under its own name. */
std::vector<ZipWriterMember> fromZip(const fs::path& archive) {
    std::vector<ZipWriterMember> out;
    const auto members = readZipDirectory(archive);
    if (!members) return out;
    for (const ZipMember& m : *members) out.push_back(ZipWriterMember{m.name, m.size, m.crc, archive, m.index});
    return out;
}

class TorrentZipTest : public ::testing::Test {
protected:
    std::vector<std::string> files() const { return test::filesBelow(dir.path()); }
    sw::test::TempDir dir;
    // Text that compresses (so the deflate level shows) and made-up bytes; names out of order.
    const Members game{{"Game (U) (Disk B).nes", test::romBytes(7, 90000)},
                       {"game (U) (Disk A).nes", std::string(50000, 'x') + test::romBytes(8, 2000)},
                       {"Game (U) (Data).bin", ""}};
};

TEST_F(TorrentZipTest, OneGameGivesTheSameBytesFromAStoredZipALevel9ZipLooseFilesAndA7z) {
    writeZipAt(dir / "stored.zip", game, ZIP_CM_STORE, 0);
    writeZipAt(dir / "best.zip", game, ZIP_CM_DEFLATE, 9);
    // The 7z lists the members in another order than the zip's: some are spilled on the way.
    test::write7z(dir / "packed.7z", game);
    std::vector<ZipWriterMember> loose, packed;
    for (std::size_t i = 0; i < game.size(); ++i) {
        const auto& [name, bytes] = game[i];
        sw::test::writeBytes(dir / ("loose" + std::to_string(i)), bytes);
        loose.push_back(ZipWriterMember{name, bytes.size(), test::crcOf(bytes), {}, 0, {}, dir / ("loose" + std::to_string(i))});
        packed.push_back(ZipWriterMember{name, bytes.size(), test::crcOf(bytes), {}, i, {}, {}, dir / "packed.7z", name});
    }
    const std::vector<std::pair<std::string, std::vector<ZipWriterMember>>> sources{
        {"stored", fromZip(dir / "stored.zip")}, {"best", fromZip(dir / "best.zip")}, {"loose", loose}, {"packed", packed}};
    for (const auto& [source, members] : sources) {
        const auto made = ZipWriter::writeNew(dir / source / "Game (U).zip", members);
        ASSERT_TRUE(made.ok()) << source << ": " << made.error().message;
        EXPECT_THAT(test::torrentZipProblems(sw::test::readBytes(dir / source / "Game (U).zip")), IsEmpty()) << source;
    }
    const std::string first = sw::test::readBytes(dir / "stored" / "Game (U).zip");
    for (const char* source : {"best", "loose", "packed"})
        EXPECT_EQ(sw::test::readBytes(dir / source / "Game (U).zip"), first) << source;
    // The members in the TorrentZip order, and no temporary or spilled file left behind.
    EXPECT_THAT(test::zipMembers(dir / "loose" / "Game (U).zip"),
                ::testing::ElementsAre(::testing::Pair("Game (U) (Data).bin", ""), ::testing::Pair("game (U) (Disk A).nes", game[1].second),
                                       ::testing::Pair("Game (U) (Disk B).nes", game[0].second)));
    EXPECT_EQ(files(), (std::vector<std::string>{"best.zip", "best/Game (U).zip", "loose/Game (U).zip", "loose0", "loose1", "loose2",
                                                 "packed.7z", "packed/Game (U).zip", "stored.zip", "stored/Game (U).zip"}));
}

TEST_F(TorrentZipTest, AMemberOfATorrentZipIsCopiedAsItIsAndCheckedWhenReadBack) {
    // The same game under other names, as a TorrentZip file: renaming it copies each member's
    // deflated data and gives the bytes a rebuild from anything else gives.
    Members misnamed;
    for (const auto& [name, bytes] : game) misnamed.emplace_back("old " + name, bytes);
    std::vector<ZipWriterMember> inMemory;
    for (const auto& [name, bytes] : misnamed) inMemory.push_back(ZipWriterMember{name, bytes.size(), test::crcOf(bytes), {}, 0, bytes});
    ASSERT_TRUE(ZipWriter::writeNew(dir / "tz.zip", inMemory).ok());
    writeZipAt(dir / "plain.zip", game, ZIP_CM_DEFLATE, 1);
    const auto renamedFrom = [&](const fs::path& archive) {
        auto members = fromZip(archive);
        for (ZipWriterMember& m : members) m.name = m.name.starts_with("old ") ? m.name.substr(4) : m.name;
        return members;
    };
    ASSERT_TRUE(ZipWriter::writeNew(dir / "a" / "Game (U).zip", renamedFrom(dir / "tz.zip")).ok());
    ASSERT_TRUE(ZipWriter::writeNew(dir / "b" / "Game (U).zip", renamedFrom(dir / "plain.zip")).ok());
    EXPECT_EQ(sw::test::readBytes(dir / "a" / "Game (U).zip"), sw::test::readBytes(dir / "b" / "Game (U).zip"));

    // Damaged data under a mark that still holds (it covers the directory only): copied, then
    // caught on reading the new archive back, before anything takes its name.
    std::string bytes = sw::test::readBytes(dir / "tz.zip");
    const auto members = readZipDirectory(dir / "tz.zip");
    ASSERT_TRUE(members.ok());
    const ZipMember& big = *std::max_element(members->begin(), members->end(),
                                             [](const ZipMember& x, const ZipMember& y) { return x.compressedSize < y.compressedSize; });
    bytes[big.headerOffset + 30 + big.name.size() + big.compressedSize / 2] ^= 0x55;
    sw::test::writeBytes(dir / "damaged.zip", bytes);
    ASSERT_TRUE(ZipArchive::open(dir / "damaged.zip")->torrentZipped());
    const auto made = ZipWriter::writeNew(dir / "c" / "Game (U).zip", renamedFrom(dir / "damaged.zip"));
    ASSERT_FALSE(made.ok());
    EXPECT_THAT(made.error().message, ::testing::HasSubstr("the new archive"));
    EXPECT_FALSE(fs::exists(dir / "c" / "Game (U).zip"));
    EXPECT_THAT(test::filesBelow(dir / "c"), IsEmpty());
}

TEST_F(TorrentZipTest, EveryKindOfMemberPassesTheChecker) {
    // name: what it tests
    const std::vector<Members> cases{
        {{"Jeu \xc3\xa9t\xc3\xa9 (F).nes", test::romBytes(1, 3000)}},                   // non-ASCII that code page 437 spells
        {{"\xe3\x82\xa2 (J).nes", "a"}, {"\xc3\xa9 (F).nes", "e"}},                      // katakana (UTF-8) after é (code page 437)
        {{"empty.bin", ""}, {"EMPTY.BIN", ""}, {"Empty.bin", "x"}},                       // names equal but for case
        {{"notes/", test::romBytes(2, 1500)}, {"notes/a.txt", "a"}},                      // a folder-named entry with data
        {{"z.bin", std::string(300000, '\0')}, {"a.bin", test::romBytes(3, 70000)}},   // several deflate blocks
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<ZipWriterMember> members;
        for (const auto& [name, bytes] : cases[c]) members.push_back(ZipWriterMember{name, bytes.size(), test::crcOf(bytes), {}, 0, bytes});
        const fs::path target = dir / ("case" + std::to_string(c) + ".zip");
        ASSERT_TRUE(ZipWriter::writeNew(target, members).ok()) << c;
        EXPECT_THAT(test::torrentZipProblems(sw::test::readBytes(target)), IsEmpty()) << c;
        auto zip = ZipArchive::open(target);
        ASSERT_TRUE(zip.ok());
        EXPECT_TRUE(zip->torrentZipped()) << c;
        EXPECT_EQ(zip->members().size(), cases[c].size()) << c;
    }
}

TEST_F(TorrentZipTest, TheCheckerAndTheReaderTellAnOrdinaryZip) {
    writeZipAt(dir / "plain.zip", game, ZIP_CM_DEFLATE, 9);
    EXPECT_THAT(test::torrentZipProblems(sw::test::readBytes(dir / "plain.zip")), ::testing::Not(IsEmpty()));
    EXPECT_FALSE(ZipArchive::open(dir / "plain.zip")->torrentZipped());
    // A TorrentZip file with one byte of its directory changed no longer carries its own mark.
    ASSERT_TRUE(ZipWriter::writeNew(dir / "tz.zip", fromZip(dir / "plain.zip")).ok());
    std::string bytes = sw::test::readBytes(dir / "tz.zip");
    bytes[bytes.size() - 22 - 22 - 2] ^= 0x20;  // a letter of the last central entry's name
    EXPECT_THAT(test::torrentZipProblems(bytes), ::testing::Contains(::testing::HasSubstr("comment")));
    auto changed = ZipArchive::fromBytes(bytes, "changed.zip");
    ASSERT_TRUE(changed.ok());
    EXPECT_FALSE(changed->torrentZipped());
}

TEST_F(TorrentZipTest, MoreMembersThanTheEndRecordCountsGetZip64EndRecords) {
    // 65535 entries do not fit the end record's count (0xffff means "see zip64"); fewer do, and
    // every other test's checker refuses zip64 records where they are not needed.
    constexpr std::size_t count = 65535;
    std::vector<ZipWriterMember> members;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string bytes(1, static_cast<char>(i));
        members.push_back(ZipWriterMember{"m" + std::to_string(i), 1, test::crcOf(bytes), {}, 0, bytes});
    }
    ASSERT_TRUE(ZipWriter::writeNew(dir / "many.zip", members).ok());
    const std::string zip = sw::test::readBytes(dir / "many.zip");
    EXPECT_THAT(test::torrentZipProblems(zip), IsEmpty());
    EXPECT_NE(zip.find("PK\x06\x06"), std::string::npos);
    auto read = ZipArchive::open(dir / "many.zip");
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->members().size(), count);
}

TEST_F(TorrentZipTest, LongTargetNamesKeepTheirTemporariesShortEnough) {
    const std::string bytes = test::romBytes(4, 500);
    for (std::size_t length : {226u, 240u, 251u}) {
        std::string name(length - 4, 'n');
        name.replace(length / 2, 2, "\xc3\xa9");  // a character a cut must not split
        name += ".zip";
        const auto made = ZipWriter::writeNew(dir / name, {ZipWriterMember{"g.nes", bytes.size(), test::crcOf(bytes), {}, 0, bytes}});
        ASSERT_TRUE(made.ok()) << length << ": " << made.error().message;
        EXPECT_TRUE(fs::exists(dir / name)) << length;
    }
    EXPECT_EQ(files().size(), 3u);
}

TEST_F(TorrentZipTest, ANameCodePage437SpellsIsStoredInItAndReadFromEveryEncodingAlike) {
    // "Pokémon": é is 0x82 in code page 437, C3 A9 in UTF-8.
    const std::string name = "Pok\xc3\xa9mon (U).nes", bytes = test::romBytes(5, 4000);
    const ZipWriterMember inMemory{name, bytes.size(), test::crcOf(bytes), {}, 0, bytes};
    ASSERT_TRUE(ZipWriter::writeNew(dir / "tz.zip", {inMemory}).ok());
    const std::string tz = sw::test::readBytes(dir / "tz.zip");
    EXPECT_THAT(test::torrentZipProblems(tz), IsEmpty());
    EXPECT_EQ(tz.substr(6, 2), std::string("\x02\x00", 2));
    EXPECT_EQ(tz.substr(30, 15), "Pok\x82mon (U).nes");

    // The same member in every encoding a zip may give its name.
    const auto zipWith = [&](const fs::path& file, const std::string& stored, zip_flags_t encoding) {
        int error = 0;
        zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(za, nullptr);
        ASSERT_GE(zip_file_add(za, stored.c_str(), zip_source_buffer(za, bytes.data(), bytes.size(), 0), encoding), 0);
        ASSERT_EQ(zip_close(za), 0);
    };
    zipWith(dir / "cp437.zip", "Pok\x82mon (U).nes", ZIP_FL_ENC_RAW);
    zipWith(dir / "utf8 flagged.zip", name, ZIP_FL_ENC_UTF_8);
    zipWith(dir / "utf8 unflagged.zip", name, ZIP_FL_ENC_RAW);
    ZipWriterMember placeholder = inMemory;
    placeholder.name = "PokXYmon (U).nes";
    ASSERT_TRUE(ZipWriter::writeNew(dir / "placeholder.zip", {placeholder}).ok());
    sw::test::writeBytes(dir / "old.zip", test::withUtf8FlaggedName(sw::test::readBytes(dir / "placeholder.zip"), "PokXYmon (U).nes", name));
    sw::test::writeBytes(dir / "loose.nes", bytes);

    auto old = ZipArchive::open(dir / "old.zip");
    ASSERT_TRUE(old.ok());
    EXPECT_TRUE(old->marked());
    EXPECT_FALSE(old->torrentZipped());  // its name is not stored as the format stores it
    EXPECT_TRUE(ZipArchive::open(dir / "tz.zip")->torrentZipped());
    EXPECT_THAT(test::torrentZipProblems(sw::test::readBytes(dir / "old.zip")), ::testing::Contains(::testing::HasSubstr("flags")));

    std::vector<std::pair<std::string, std::vector<ZipWriterMember>>> sources{
        {"loose", {ZipWriterMember{name, bytes.size(), test::crcOf(bytes), {}, 0, {}, dir / "loose.nes"}}}};
    for (const char* zip : {"cp437.zip", "utf8 flagged.zip", "utf8 unflagged.zip", "old.zip", "tz.zip"}) {
        const auto members = fromZip(dir / zip);
        ASSERT_EQ(members.size(), 1u) << zip;
        EXPECT_EQ(members[0].name, name) << zip;
        sources.emplace_back(zip, members);
    }
    for (const auto& [source, members] : sources) {
        const auto made = ZipWriter::writeNew(dir / "out" / source / "Pok\xc3\xa9mon (U).zip", members);
        ASSERT_TRUE(made.ok()) << source << ": " << made.error().message;
        EXPECT_EQ(sw::test::readBytes(dir / "out" / source / "Pok\xc3\xa9mon (U).zip"), tz) << source;
    }
}

TEST_F(TorrentZipTest, MembersAreOrderedByTheirNamesUnicodeValuesNotByTheirStoredBytes) {
    // Code page 437 stores é as 0x82 and â as 0x83, the katakana stays UTF-8 (E3 82 A2): by the
    // stored bytes é would come first, by Unicode values (U+00E2, U+00E9, U+30A2) â does.
    const std::vector<std::string> names{"\xe3\x82\xa2.bin", "\xc3\xa9.bin", "\xc3\xa2.bin", "E.bin"};
    std::vector<ZipWriterMember> members;
    for (const std::string& n : names) members.push_back(ZipWriterMember{n, n.size(), test::crcOf(n), {}, 0, n});
    ASSERT_TRUE(ZipWriter::writeNew(dir / "order.zip", members).ok());
    const std::string zip = sw::test::readBytes(dir / "order.zip");
    EXPECT_THAT(test::torrentZipProblems(zip), IsEmpty());
    const auto read = readZipDirectory(dir / "order.zip");
    ASSERT_TRUE(read.ok());
    std::vector<std::string> order;
    std::vector<std::uint16_t> flags;
    for (const ZipMember& m : *read) {
        order.push_back(m.name);
        flags.push_back(m.flags);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"E.bin", "\xc3\xa2.bin", "\xc3\xa9.bin", "\xe3\x82\xa2.bin"}));
    EXPECT_EQ(flags, (std::vector<std::uint16_t>{2, 2, 2, 0x802}));
    EXPECT_NE(zip.find("\x83.bin"), std::string::npos);
    // The checker holds the order to the names, not to their bytes: swapped, it refuses them.
    std::string swapped = zip;
    const std::size_t first = swapped.rfind("\x83.bin"), second = swapped.rfind("\x82.bin");
    ASSERT_LT(first, second);
    std::swap(swapped[first], swapped[second]);
    EXPECT_THAT(test::torrentZipProblems(swapped), ::testing::Contains(::testing::HasSubstr("not sorted")));
}

TEST(TorrentZipNames, StoredAndReadNamesGoBothWays) {
    struct Case {
        std::string name;
        std::string stored;
        bool utf8;
    };
    const std::vector<Case> cases{
        {"Game (U).nes", "Game (U).nes", false},                                     // ASCII
        {"M\xc3\xb6tley \xc3\x9f \xce\xb1\xe2\x96\x91.nes", "M\x94tley \xe1 \xe0\xb0.nes", false},  // ö ß α ░ in code page 437
        {"\xe3\x82\xa2\xe3\x82\xa4.nes", "\xe3\x82\xa2\xe3\x82\xa4.nes", true},                // katakana: UTF-8
        {"caf\xc3\xa9 \xe2\x82\xac.nes", "caf\xc3\xa9 \xe2\x82\xac.nes", true},                  // é with €, which it lacks
        {"\xe2\x94\x9c\xe2\x8c\x90", "\xe2\x94\x9c\xe2\x8c\x90", true},                        // ├⌐: its bytes C3 A9 would read as é
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedZipName(c.name), (StoredZipName{c.stored, c.utf8})) << c.name;
        EXPECT_EQ(decodedZipName(c.stored, c.utf8), c.name) << c.name;
    }
    // Without bit 11, bytes that are UTF-8 are taken as UTF-8, any other from code page 437.
    EXPECT_EQ(decodedZipName("Pok\xc3\xa9mon", false), "Pok\xc3\xa9mon");
    EXPECT_EQ(decodedZipName("Pok\x82mon", false), "Pok\xc3\xa9mon");
    EXPECT_EQ(decodedZipName("\xff\x1a", false), "\xc2\xa0\x1a");  // the lower half is ASCII
    EXPECT_EQ(decodedZipName("bad \x82", true), "bad \x82");           // flagged, kept for the writer to refuse
}

TEST(TorrentZipNames, RefusedNamesAreMappedAsAFileNameIs) {
    struct Case {
        std::string name;
        bool refused;
        std::string mapped;
    };
    const std::vector<Case> cases{
        {"Game (U).nes", false, "Game (U).nes"},
        {"docs/read me.txt", false, "docs/read me.txt"},
        {"caf\xc3\xa9.nes", false, "caf\xc3\xa9.nes"},
        {"bell\x07" "and\x1b[31mred.txt", true, "bell_and_[31mred.txt"},
        {std::string("nul\0byte", 8), true, "nul_byte"},
        {"latin1 caf\xe9.nes", true, "latin1 caf_.nes"},
        {"", true, "_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusedMemberName(c.name).has_value(), c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(mappedMemberName(c.name), c.mapped) << c.name;
            EXPECT_FALSE(refusedMemberName(mappedMemberName(c.name)).has_value()) << c.name;
        }
    }
}

}  // namespace
}  // namespace sw::audit
