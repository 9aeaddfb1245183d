// Games as the DAT defines them, wherever their ROMs lie: entries that repeat a name are one
// game, a game spread over several files is assembled, bytes two games share serve both, a 7z
// whose games were written out goes, and a game only partly there is named with what it lacks.
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "archive/ZipArchive.h"
#include "report/DatWriting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using test::AuditBench;
using test::MultiGame;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using Members = std::vector<std::pair<std::string, std::string>>;

// Four signature bytes and 2044 more make 2048, the size of kHeaderless, so the two sets of Foo
// (USA) cannot be told apart by size.
const std::string kHeadered = "NES\x1a" + test::romBytes(1, 2044);
const std::string kHeaderless = test::romBytes(2, 2048);
const std::string kPartA = test::romBytes(3, 1500), kPartB = test::romBytes(4, 1600);
const std::string kShared = test::romBytes(5, 1700), kOther = test::romBytes(6, 1800);

/** Two games under one name each (a headered and a headerless set), one game of two ROMs, two games sharing a ROM. */
const std::vector<MultiGame>& games() {
    // The list has one entry per set, so a second entry of the same name is another form of that
    // game, not a further ROM of it. Pair (E) and Right (J) show the other shape: one entry with
    // two ROMs, both needed.
    static const std::vector<MultiGame> list{
        {"Foo (USA)", {{"Foo (USA).nes", kHeadered}}},
        {"Foo (USA)", {{"Foo (USA).unh", kHeaderless}}},
        {"Bar (USA)", {{"Bar (USA).nes", test::romBytes(7, 1000)}}},
        {"Bar (USA)", {{"Bar (USA).unh", test::romBytes(8, 1000)}}},
        {"Pair (E)", {{"Pair (E) a.nes", kPartA}, {"Pair (E) b.nes", kPartB}}},
        {"Left (J)", {{"Left (J).nes", kShared}}},
        {"Right (J)", {{"Right (J) 1.nes", kShared}, {"Right (J) 2.nes", kOther}}},
    };
    return list;
}

// Splits a report at its CRLF line ends. "a\r\n\r\nb\r\n" gives "a", "" and "b": an empty line
// within the text is kept, while the final line end adds no empty entry. Empty text gives an empty
// vector, on which front() must not be called.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Without a further line end find() returns npos; the clamp to text.size() makes the rest
        // of the text the last line.
        const std::size_t end = std::min(text.find("\r\n", pos), text.size());
        out.push_back(text.substr(pos, end - pos));
        // After an unterminated last line this lands past text.size(), which ends the loop just as
        // well.
        pos = end + 2;
    }
    return out;
}

/** The collection's files, reports left out. */
std::vector<std::string> romFiles(const AuditBench& bench) {
    std::vector<std::string> out;
    // Reports lie beside the ROMs under names that begin with NES, and so does the rename folder,
    // hence the exception for it. A case must not put a file whose name begins with NES at the top
    // of the collection, or it would be dropped here too.
    for (const std::string& f : test::filesBelow(bench.roms()))
        if (!f.starts_with("NES") || f.starts_with("NESRen/")) out.push_back(f);
    return out;
}

// One collection and what the runs should make of it. The lists are compared in order, so a new
// case must give its names in the order of the report or the file listing.
struct Case {
    std::string name;
    // Fills an empty collection; it is called after the DAT is written and before the first run.
    std::function<void(AuditBench&)> make;
    /** The Have list after its two header lines. */
    std::vector<std::string> have;
    /** The files after a rename. */
    std::vector<std::string> after;
    /** The members of each zip the rename wrote. */
    std::vector<std::pair<std::string, Members>> zips = {};
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Case>& cases() {
    static const std::vector<Case> table{
        {"OneSetOfARepeatedNameIsTheGame",
         [](AuditBench& b) { b.put("foo.unh", kHeaderless); },
         {"Foo (USA)"},
         {"NESRen/Foo (USA).unh"}},
        {"ASecondCompleteSetIsADuplicate",
         [](AuditBench& b) {
             // Either file alone completes the game. foo.nes is the one renamed, and foo.unh keeps
             // its name and place as the spare set.
             b.put("foo.nes", kHeadered);
             b.put("foo.unh", kHeaderless);
         },
         {"Foo (USA)"},
         {"NESRen/Foo (USA).nes", "foo.unh"}},
        {"AGameOverAZipAndALooseFile",
         [](AuditBench& b) {
             // Since one ROM comes out of an archive, the whole game is written as a zip. Neither
             // part.zip nor second.bin is among the files expected afterwards: both are used up.
             test::writeZip(b.rom("part.zip"), {{"first.bin", kPartA}});
             b.put("second.bin", kPartB);
         },
         {"Pair (E)"},
         {"NESRen/Pair (E).zip"},
         {{"NESRen/Pair (E).zip", {{"Pair (E) a.nes", kPartA}, {"Pair (E) b.nes", kPartB}}}}},
        {"AGamesZipWithAPartIsCompletedInPlace",
         [](AuditBench& b) {
             // The zip already has the name the rename would give it but holds the second ROM
             // alone. The missing one must be added under that same path, and the member list is
             // expected in the DAT's order, a before b.
             fs::create_directories(b.rom("NESRen"));
             test::writeZip(b.rom("NESRen/Pair (E).zip"), {{"Pair (E) b.nes", kPartB}});
             b.put("found later.nes", kPartA);
         },
         {"Pair (E)"},
         {"NESRen/Pair (E).zip"},
         {{"NESRen/Pair (E).zip", {{"Pair (E) a.nes", kPartA}, {"Pair (E) b.nes", kPartB}}}}},
        {"AGameOverA7zAndAZipWithAReadme",
         [](AuditBench& b) {
             // The two sources end differently: part.7z held nothing but the ROM and goes, while
             // rest.zip loses a.bin and stays for its readme.
             test::write7z(b.rom("part.7z"), {{"b.bin", kPartB}});
             test::writeZip(b.rom("rest.zip"), {{"a.bin", kPartA}, {"readme.txt", "keep me"}});
         },
         {"Pair (E)"},
         {"NESRen/Pair (E).zip", "rest.zip"},
         {{"NESRen/Pair (E).zip", {{"Pair (E) a.nes", kPartA}, {"Pair (E) b.nes", kPartB}}},
          {"rest.zip", {{"readme.txt", "keep me"}}}}},
        {"LooseRomsOfOneGameStayLoose",
         [](AuditBench& b) {
             // With no archive among the sources no zip is made; each file takes its ROM's name
             // from the DAT.
             b.put("x.nes", kPartA);
             b.put("y.nes", kPartB);
         },
         {"Pair (E)"},
         {"NESRen/Pair (E) a.nes", "NESRen/Pair (E) b.nes"}},
        {"ASharedLooseRomIsCopiedForTheSecondGame",
         [](AuditBench& b) {
             // Two files become three: the bytes of shared.nes are needed as Left (J).nes and as
             // Right (J) 1.nes.
             b.put("shared.nes", kShared);
             b.put("other.nes", kOther);
         },
         {"Left (J)", "Right (J)"},
         {"NESRen/Left (J).nes", "NESRen/Right (J) 1.nes", "NESRen/Right (J) 2.nes"}},
        {"ASharedZippedRomGoesIntoBothGamesZips",
         [](AuditBench& b) { test::writeZip(b.rom("both.zip"), {{"s.bin", kShared}, {"o.bin", kOther}}); },
         {"Left (J)", "Right (J)"},
         {"NESRen/Left (J).zip", "NESRen/Right (J).zip"},
         {{"NESRen/Left (J).zip", {{"Left (J).nes", kShared}}},
          {"NESRen/Right (J).zip", {{"Right (J) 1.nes", kShared}, {"Right (J) 2.nes", kOther}}}}},
        {"A7zOfTwoGamesIsWrittenOutAndRemoved",
         [](AuditBench& b) { test::write7z(b.rom("set.7z"), {{"u.bin", kHeaderless}, {"s.bin", kShared}}); },
         {"Foo (USA)", "Left (J)"},
         {"NESRen/Foo (USA).zip", "NESRen/Left (J).zip"}},
        {"A7zWithAnUnknownFileStays",
         [](AuditBench& b) { test::write7z(b.rom("set.7z"), {{"u.bin", kHeaderless}, {"notes.txt", "mine"}}); },
         {"Foo (USA)"},
         {"NESRen/Foo (USA).zip", "set.7z"}},
    };
    return table;
}

class GamesAcrossFiles : public ::testing::TestWithParam<Case> {};

// Lists first, then renames twice. The Have list of the first run is held until the end, because
// moving files about must not change which games are had.
TEST_P(GamesAcrossFiles, AreCountedOnceAndRenamedWhole) {
    const Case& c = GetParam();
    AuditBench bench;
    bench.writeDatText(test::datText(games()));
    c.make(bench);

    const auto list = bench.run({"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    // The checks below take front() and begin() + 2, so they rely on the report having at least
    // its two header lines.
    const std::vector<std::string> have = lines(bench.report("Have.txt"));
    // Seven entries, five names: games are counted by name.
    EXPECT_EQ(have.front(), " You have " + std::to_string(c.have.size()) + " of 5 known NES/Famicom");
    EXPECT_THAT(std::vector<std::string>(have.begin() + 2, have.end()), ElementsAreArray(c.have));
    const std::string miss = bench.report("Miss.txt");
    // For Foo (USA) this catches the set that is not there being listed as missing although the
    // other one is had.
    for (const std::string& game : c.have) EXPECT_THAT(miss, Not(HasSubstr(game))) << "had and missing at once";

    const auto rename = bench.run({"rename", "changes"});
    ASSERT_EQ(rename.status, 0) << rename.err;
    EXPECT_THAT(romFiles(bench), ElementsAreArray(c.after)) << bench.report("Log.txt");
    // Names, bytes and order of the members are compared. A case that gives no zips, such as the
    // 7z of two games, has just its file names checked.
    for (const auto& [zip, members] : c.zips) EXPECT_EQ(test::zipMembers(bench.rom(zip)), members) << zip;

    // The renamed collection is had in full again, and a second run changes nothing.
    const auto again = bench.run({"rename"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(romFiles(bench), ElementsAreArray(c.after));
    EXPECT_THAT(lines(bench.report("Have.txt")), ElementsAreArray(have));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the name of each Case.
INSTANTIATE_TEST_SUITE_P(Collections, GamesAcrossFiles, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Of the five names Foo (USA) is had, twice over. Pair (E) has one of its two ROMs and still
// counts as missing, with Bar, Left and Right: 4 of 5.
TEST(GamesAcrossFilesReports, ASecondSetIsADupeAndAPartialGameNamesWhatItLacks) {
    AuditBench bench;
    bench.writeDatText(test::datText(games()));
    bench.put("foo.nes", kHeadered);
    bench.put("foo.unh", kHeaderless);
    bench.put("a.nes", kPartA);
    const auto run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(bench.report("Dupes.txt"), HasSubstr("Foo (USA)\r\n    kept: foo.nes\r\n    copy: foo.unh\r\n"));
    EXPECT_THAT(run.err, HasSubstr("Pair (E) is incomplete: 1 of its 2 ROMs are here; missing Pair (E) b.nes"));
    EXPECT_THAT(bench.report("Miss.txt"), HasSubstr(" You are missing 4 of 5 known NES"));
}

TEST(GamesAcrossFilesReports, GroupsCountARepeatedNameOnce) {
    AuditBench bench;
    const std::string parent = test::romBytes(20, 500), clone = test::romBytes(21, 500);
    // Writes one game entry in clrmamepro's text form. An empty cloneof leaves that line out,
    // which makes the game a parent.
    const auto entry = [](const std::string& game, const std::string& cloneof, const std::string& rom, const std::string& bytes) {
        std::string text = "\ngame (\n\tname \"" + game + "\"\n";
        if (!cloneof.empty()) text += "\tcloneof \"" + cloneof + "\"\n";
        return text + "\trom ( name \"" + rom + "\" size " + std::to_string(bytes.size()) + " crc " +
               sw::audit::hex8(test::crcOf(bytes)) + " )\n)\n";
    };
    bench.writeDatText("clrmamepro (\n\tname \"Made-up\"\n)\n" + entry("Parent (U)", "", "Parent (U).nes", parent) +
                       entry("Parent (U)", "", "Parent (U).unh", test::romBytes(22, 500)) +
                       entry("Clone (E)", "Parent (U)", "Clone (E).nes", clone) +
                       entry("Clone (E)", "Parent (U)", "Clone (E).unh", test::romBytes(23, 500)));
    // One of the parent's two sets is enough. The four entries make one group of two names, so the
    // report says 1 of 2.
    bench.put("p.nes", parent);
    const auto run = bench.run({"list", "--fixdat", "fix.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bench.report("Miss-groupinfo.txt"),
              " 1 of 1 groups have missing games\r\n\r\nParent (U): you have 1 of 2\r\n    Clone (E)\r\n");
    // The fixdat holds both sets of the missing game, and nothing of the game had.
    const std::string fixdat = sw::test::readBytes(bench.rom("fix.dat"));
    EXPECT_THAT(fixdat, HasSubstr("Clone (E).nes"));
    EXPECT_THAT(fixdat, HasSubstr("Clone (E).unh"));
    EXPECT_THAT(fixdat, Not(HasSubstr("Parent (U).unh")));
}

TEST(GamesAcrossFilesReports, ListingStatesFactsAboutArchivesOfSeveralGames) {
    AuditBench bench;
    bench.writeDatText(test::datText(games()));
    // Both members complete a game. The message names the games in the order of the members, not
    // of the DAT, and leaves out Right (J), which shares s.bin but lacks its other ROM.
    test::writeZip(bench.rom("two.zip"), {{"s.bin", kShared}, {"u.bin", kHeaderless}});
    const auto run = bench.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("two.zip: holds several games (Left (J), Foo (USA))"));
    EXPECT_THAT(run.err, Not(HasSubstr("left as it is")));
}

}  // namespace
}  // namespace sw::audit
