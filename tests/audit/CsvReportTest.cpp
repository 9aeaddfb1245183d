// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV report: its quoting, its rows for each state of a game, and the run that writes it
// (only over a report of its own, never taken for a dump or moved away).
#include "AuditFixture.h"
#include "report/CsvReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(CsvField, QuotesOnlyWhatRfc4180Requires) {
    // Four characters call for quotes: comma, quote, LF and CR. A quote inside is doubled. The
    // semicolon and letters beyond ASCII stay bare.
    const struct {
        std::string_view text, field;
    } cases[] = {
        {"Plain (U)", "Plain (U)"},
        {"", ""},
        {"Alpha, Beta", "\"Alpha, Beta\""},
        {"The \"Best\"", "\"The \"\"Best\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"Pokémon; ü", "Pokémon; ü"},
    };
    for (const auto& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
    // The empty last field still has its comma before it, so a record keeps its number of columns.
    // The record ends in CR LF.
    EXPECT_EQ(csvRecord({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

/** A DAT of three games and an audit of five files, made in memory. */
struct ModelCollection {
    dat::Dat dat;
    Audit audit;
};

// The order of the calls below fixes all indices. The ROMs are plain.nes 0, a.bin 1, b.bin 2,
// c.bin 3 and gone.nes 4. The dumps are plain.nes 0, a.bin 1, notes.txt 2, c.bin 3, the copy 4 and
// x.bin 5. A line added in the middle shifts the numbers that the audit and the tests use.
ModelCollection modelCollection() {
    dat::DatContent content;
    const auto game = [&](std::string name, std::vector<std::string> roms) {
        dat::DatGame g;
        g.name = std::move(name);
        for (std::string& rom : roms) {
            // The index is taken before the ROM is appended, so it is the place the ROM will get.
            g.roms.push_back(static_cast<std::uint32_t>(content.roms.size()));
            // The CRC is the ROM's index plus one, which gives a.bin 2 and c.bin 4. The last field
            // is the index of the game under construction, which is right only because the game is
            // appended after this loop.
            content.roms.push_back(dat::DatRom{std::move(rom), 100, static_cast<std::uint32_t>(content.roms.size()) + 1, {}, {}, {}, {},
                                               static_cast<std::uint32_t>(content.games.size())});
        }
        content.games.push_back(std::move(g));
    };
    game("Plain (USA) (Beta)", {"plain.nes"});
    game("Odd, \"Quoted\"\nName (Europe) (En,Fr)", {"a.bin", "b.bin", "c.bin"});
    game("Gone (J)", {"gone.nes"});
    // The content is moved away here, so the game helper, which refers to it, must not be called
    // after this line.
    ModelCollection m{dat::Dat::fromContent(std::move(content)), {}};
    const auto file = [&](std::string rel, bool archive) {
        AuditedFile f;
        f.file = CollectionFile{"/roms", std::move(rel), 100, false};
        f.archive = archive;
        m.audit.files.push_back(std::move(f));
    };
    // Files must be added before their dumps, because this writes the link both ways: the dump
    // names its file, and the file lists the dump's index. An empty member stands for a loose
    // file, and a dump without a ROM is one no DAT knows.
    const auto dump = [&](std::uint32_t f, std::string member, std::optional<std::uint32_t> rom, bool duplicate) {
        Dump d;
        d.file = f;
        d.member = std::move(member);
        d.rom = rom;
        d.duplicate = duplicate;
        m.audit.files[f].dumps.push_back(static_cast<std::uint32_t>(m.audit.dumps.size()));
        m.audit.dumps.push_back(std::move(d));
    };
    file("broken.zip", true);
    file("plain.nes", false);
    file("set.zip", true);
    file("sub/copy.zip", true);
    file("x.bin", false);
    // The unreadable zip has a problem and no dumps, so its row in the report must come from the
    // file itself.
    m.audit.files[0].problem = "broken.zip: not a zip";
    dump(1, "", 0, false);
    dump(2, "a.bin", 1, false);
    dump(2, "notes.txt", std::nullopt, false);
    dump(2, "c.bin", 3, false);
    // The copy holds ROM 0 like plain.nes but is marked as a duplicate, and the owner list below
    // names dump 0 for that ROM.
    dump(3, "plain.nes", 0, true);
    dump(4, "", std::nullopt, false);
    // One entry for each ROM, giving the dump that holds it. b.bin and gone.nes have none, which
    // makes the second game incomplete and the third missing.
    m.audit.romOwner = {0, 1, std::nullopt, 3, std::nullopt};
    m.audit.complete = {true, false, false};
    m.audit.have = m.audit.complete;
    return m;
}

TEST(CsvRows, GiveEveryStateOfAGameAndEveryUnknownFileQuoted) {
    const ModelCollection m = modelCollection();
    // The last field is where the chosen games would be given. Without them the chosen column
    // stays empty in each row.
    CsvSystem system{"NES", &m.dat, &m.audit, dumpPlaces(m.audit), nullptr};
    // Games come first in the DAT's order, a duplicate right after the row of its game, then the
    // unknown files in the audit's order. The second game has two of three ROMs, so it shows 2/3,
    // names b.bin as missing and joins its two places with a semicolon. Its name holds a line
    // break, so that record runs over two lines of text.
    EXPECT_EQ(csvReportText({system}),
              "system,game,status,path,roms,missing_roms,regions,languages,kinds,chosen\r\n"
              "NES,Plain (USA) (Beta),had,plain.nes,1/1,,USA,En,beta,\r\n"
              "NES,Plain (USA) (Beta),duplicate,sub/copy.zip/plain.nes,1/1,,USA,En,beta,\r\n"
              "NES,\"Odd, \"\"Quoted\"\"\nName (Europe) (En,Fr)\",incomplete,set.zip/a.bin; set.zip/c.bin,2/3,b.bin,EUR,En; Fr,,\r\n"
              "NES,Gone (J),missing,,0/1,,JPN,Ja,,\r\n"
              "NES,,unknown,broken.zip,,,,,,\r\n"
              "NES,,unknown,set.zip/notes.txt,,,,,,\r\n"
              "NES,,unknown,x.bin,,,,,,\r\n");
    // With one game, one ROM: the version the lists name for its group is chosen.
    ListedGames listed;
    // Games 0 and 2 are listed, one as had and one as missing, and both get yes. Game 1 is in
    // neither list and gets no.
    listed.had = {0};
    listed.missing = {2};
    system.listed = &listed;
    const std::string text = csvRows(system);
    EXPECT_THAT(text, HasSubstr("NES,Plain (USA) (Beta),had,plain.nes,1/1,,USA,En,beta,yes\r\n"));
    EXPECT_THAT(text, HasSubstr("incomplete,set.zip/a.bin; set.zip/c.bin,2/3,b.bin,EUR,En; Fr,,no\r\n"));
    EXPECT_THAT(text, HasSubstr("NES,Gone (J),missing,,0/1,,JPN,Ja,,yes\r\n"));
}

TEST(CsvRows, NameEachDumpWhereTheStepsCarriedOutLeaveIt) {
    const ModelCollection m = modelCollection();
    Plan plan;
    // The first step moves a loose file, so its dump takes the step's target as its place.
    plan.steps.push_back(stepOf(Step::Action::move, Location{"/roms", "plain.nes"}, Location{"/roms", "NESRen/Plain (USA) (Beta).nes"}));
    // The second step writes a new zip from members of an old one, so each dump has to be followed
    // by its member and not by its file.
    Step zip = stepOf(Step::Action::writeArchive, Location{"/roms", "set.zip"}, Location{"/roms", "NESRen/Odd.zip"});
    zip.members.push_back(PlannedMember{"a.bin", MemberSource{Location{"/roms", "set.zip"}, "a.bin", 0, 100, 2}, false});
    // notes.txt is not among the planned members, so it keeps its place in set.zip in each case.
    zip.members.push_back(PlannedMember{"c.bin", MemberSource{Location{"/roms", "set.zip"}, "c.bin", 2, 100, 4}, false});
    plan.steps.push_back(std::move(zip));
    const struct {
        // One flag for each step in the plan's order, true where the step was carried out.
        std::vector<bool> done;
        std::vector<std::string> places;
    } cases[] = {
        {{true, true}, {"NESRen/Plain (USA) (Beta).nes", "NESRen/Odd.zip/a.bin", "set.zip/notes.txt", "NESRen/Odd.zip/c.bin"}},
        {{false, true}, {"plain.nes", "NESRen/Odd.zip/a.bin", "set.zip/notes.txt", "NESRen/Odd.zip/c.bin"}},
        {{true, false}, {"NESRen/Plain (USA) (Beta).nes", "set.zip/a.bin", "set.zip/notes.txt", "set.zip/c.bin"}},
    };
    for (const auto& c : cases) {
        // The places are made anew for each case, because placeAfterPlan changes them in place.
        std::vector<DumpPlace> places = dumpPlaces(m.audit);
        placeAfterPlan(places, plan, c.done);
        std::vector<std::string> shown;
        // Dumps 0 to 3 are those of plain.nes and set.zip. The plan has no step for the files of
        // the other two.
        for (std::size_t d = 0; d < 4; ++d)
            shown.push_back(places[d].file.shown() + (places[d].member.empty() ? "" : "/" + places[d].member));
        EXPECT_EQ(shown, c.places);
    }
}

TEST(CsvReportFile, IsKnownByItsFirstLineAndNameOnly) {
    sw::test::TempDir dir;
    const std::string header(kCsvHeader);
    // The two flags answer different questions: whether a file is the tool's own output, and
    // whether a CSV report may be written over it. They differ for a report named .txt, which has
    // the right first line but the wrong name, and for a DAT the tool made, which is its own but
    // no CSV report. The first line must be the whole header: one more column makes the file
    // somebody else's, while CR LF, LF or no line end are all accepted.
    const struct {
        std::string name, bytes;
        bool own, replaceable;
    } cases[] = {
        {"report.csv", header + "\r\nNES,A,had,a.nes,1/1,,,,,\r\n", true, true},
        {"REPORT.CSV", header + "\n", true, true},
        {"bare.csv", header, true, true},
        {"longer.csv", header + ",extra\r\n", false, false},
        {"theirs.csv", "name,size\r\n", false, false},
        {"report.txt", header + "\r\n", false, true},
        {"made.dat", "<?xml version=\"1.0\"?>\n<datafile><header><name>roms (dir2dat)</name></header></datafile>\n", true, false},
        {"other.dat", "<?xml version=\"1.0\"?>\n<datafile><header><name>Other</name></header></datafile>\n", false, false},
    };
    for (const auto& c : cases) {
        sw::test::writeBytes(dir.path() / c.name, c.bytes);
        EXPECT_EQ(isOwnOutputFile(dir.path() / c.name), c.own) << c.name;
        EXPECT_EQ(csvReportAllowed(dir.path() / c.name).ok(), c.replaceable) << c.name;
    }
    // A name that is still free may be used, so a first report needs nothing in place.
    EXPECT_TRUE(csvReportAllowed(dir.path() / "new.csv").ok());
    // A folder cannot be replaced by a report, even if its name ends in .csv.
    fs::create_directory(dir.path() / "folder.csv");
    EXPECT_FALSE(csvReportAllowed(dir.path() / "folder.csv").ok());
}

/**
 * A forged collection: a game had twice, one with a ROM of two missing, one missing whose
 * size and CRC32 a file of other bytes shares, and a file no DAT knows.
 */
class CsvRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The names are spelled out for each ROM here, because Beta needs two. The comma in the
        // first game's name makes the quoting show up in real runs as well.
        bench.writeDatText(test::datText({{"Alpha, Part One (U)", {{"Alpha, Part One (U).nes", alpha}}},
                                          {"Beta (E)", {{"beta-a.bin", betaA}, {"beta-b.bin", betaB}}},
                                          {"Gamma (J)", {{"Gamma (J).nes", gamma}}}}));
        bench.put("alpha.nes", alpha);
        test::writeZip(bench.rom("copy.zip"), {{"alpha copy.nes", alpha}});
        // Only the first half of Beta is put there, so the game stays incomplete at 1/2.
        bench.put("beta-a.bin", betaA);
        // Four bytes fewer than gamma are made, which leaves room for the four that bring the
        // CRC32 to gamma's value: 1496 and 4 make 1500.
        bench.put("forged.nes", test::forgeCrc(test::romBytes(9, gamma.size() - 4), test::crcOf(gamma)));
        bench.put("junk.bin", test::romBytes(50, 700));
    }
    std::string csv() const { return sw::test::readBytes(bench.roms() / "report.csv"); }

    test::AuditBench bench;
    const std::string alpha = test::romBytes(1, 3000), betaA = test::romBytes(2, 2000), betaB = test::romBytes(3, 2000),
                      gamma = test::romBytes(4, 1500);
};

TEST_F(CsvRun, ListGivesEachGameItsStatusAndTheUnknownFilesTheirs) {
    const auto run = bench.run({"list", "--report-csv", "report.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The forged file must be listed as unknown and Gamma as missing, so an equal size and CRC32
    // are not enough to count as had. The loose Alpha is the one had, and the copy in the zip is
    // its duplicate.
    EXPECT_EQ(csv(), "system,game,status,path,roms,missing_roms,regions,languages,kinds,chosen\r\n"
                     "NES,\"Alpha, Part One (U)\",had,alpha.nes,1/1,,USA,En,,\r\n"
                     "NES,\"Alpha, Part One (U)\",duplicate,copy.zip/alpha copy.nes,1/1,,USA,En,,\r\n"
                     "NES,Beta (E),incomplete,beta-a.bin,1/2,beta-b.bin,EUR,En,,\r\n"
                     "NES,Gamma (J),missing,,0/1,,JPN,Ja,,\r\n"
                     "NES,,unknown,forged.nes,,,,,,\r\n"
                     "NES,,unknown,junk.bin,,,,,,\r\n");
    // Run again: its own report is replaced, and is no unknown file of the collection.
    const std::string first = csv();
    ASSERT_EQ(bench.run({"list", "--report-csv", "report.csv"}).status, 0);
    // Equal text also shows that the first report, which lay in the ROM folder during the second
    // run, added no row.
    EXPECT_EQ(csv(), first);
}

TEST_F(CsvRun, RenameNamesEachFileWhereItIsAfterTheRunOrWouldBeInADryRun) {
    // A dry run does write the CSV report, although it moves no file.
    const auto dry = bench.run({"rename", "--dry-run", "--report-csv", "report.csv"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    const std::string planned = csv();
    // The path is quoted as well, since the new name takes over the comma of the game's name.
    EXPECT_THAT(planned, HasSubstr("NES,\"Alpha, Part One (U)\",had,\"NESRen/Alpha, Part One (U).nes\",1/1,"));
    EXPECT_TRUE(fs::exists(bench.rom("alpha.nes")));
    const auto run = bench.run({"rename", "--report-csv", "report.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(bench.rom("NESRen/Alpha, Part One (U).nes")));
    // The real run must end where the dry run said it would, so the two reports are equal to the
    // byte.
    EXPECT_EQ(csv(), planned);
}

TEST_F(CsvRun, RefusesToReplaceAFileNotItsOwn) {
    bench.put("theirs.csv", "title,price\r\nAlpha,3\r\n");
    const auto run = bench.run({"rename", "--report-csv", "theirs.csv"});
    // A file in the way gives status 1, while a command line that is wrong in itself gives 2, as
    // below.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr((bench.roms() / "theirs.csv").string() + " exists and is not a CSV report this tool wrote"));
    EXPECT_EQ(sw::test::readBytes(bench.rom("theirs.csv")), "title,price\r\nAlpha,3\r\n");
    // The refusal has to come before the work: the dump is not renamed and no Have report is
    // written.
    EXPECT_TRUE(fs::exists(bench.rom("alpha.nes")));
    EXPECT_FALSE(fs::exists(bench.roms() / "NESHave.txt"));
    // A name that does not end in .csv is refused before anything is read.
    EXPECT_EQ(bench.run({"list", "--report-csv", "report.txt"}).status, 2);
    // scan does not take this option, so even a good name is refused.
    EXPECT_EQ(bench.run({"scan", "--report-csv", "report.csv"}).status, 2);
}

TEST_F(CsvRun, CleanLeavesTheReportsAndFolderDatsWhereTheyAre) {
    // The first line is the tool's header, which marks this as a report of its own although it
    // lies in a subfolder under another name.
    bench.put("sub/older.csv", std::string(kCsvHeader) + "\r\nNES,,unknown,junk.bin,,,,,,\r\n");
    // The words dir2dat in the header name mark a DAT the tool made from a folder.
    bench.put("sub/made.dat", "<?xml version=\"1.0\"?>\n<datafile><header><name>roms (dir2dat)</name></header></datafile>\n");
    // Its first line is not the report's header, so this counts as an ordinary file that no DAT
    // knows.
    bench.put("sub/prices.csv", "title,price\r\n");
    ASSERT_EQ(bench.run({"listd", "--report-csv", "report.csv"}).status, 0);
    // Neither is audited, wherever it lies; a spreadsheet of the collector's is.
    const std::string report = sw::test::readBytes(bench.rom("report.csv"));
    EXPECT_THAT(report, HasSubstr("NES,,unknown,sub/prices.csv,"));
    EXPECT_THAT(report, Not(HasSubstr("older.csv")));
    EXPECT_THAT(report, Not(HasSubstr("made.dat")));
    const fs::path out = bench.home() / "out";
    // The clean must follow the same rule as the audit: what the report left out stays, and what
    // it called unknown is moved, with its subfolder kept.
    const auto run = bench.run({"clean", "--to", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(bench.rom("report.csv")));
    EXPECT_TRUE(fs::exists(bench.rom("sub/older.csv")));
    EXPECT_TRUE(fs::exists(bench.rom("sub/made.dat")));
    EXPECT_TRUE(fs::exists(out / "junk.bin"));
    EXPECT_TRUE(fs::exists(out / "sub/prices.csv"));
}

TEST(CsvRunOneGame, SaysWhichVersionOfEachGroupIsChosen) {
    test::AuditBench bench;
    // Three versions make up the Quest group, of which Europe and Japan are put into the
    // collection. Third stands alone and is not owned.
    const std::vector<test::GameSpec> games{{"Quest (USA)", test::romBytes(1, 1000)},
                                            {"Quest (Europe)", test::romBytes(2, 1000)},
                                            {"Quest (Japan)", test::romBytes(3, 1000)},
                                            {"Third (USA)", test::romBytes(6, 1000)}};
    bench.writeDat(games);
    bench.put("qe.nes", games[1].bytes);
    bench.put("qj.nes", games[2].bytes);
    // One game, one ROM picks one version from each group. Quest goes to Europe, as the USA
    // version is not owned and Japan comes after Europe.
    ASSERT_EQ(bench.run({"list", "--1g1r", "--report-csv", "r.csv"}).status, 0);
    const std::string csv = sw::test::readBytes(bench.roms() / "r.csv");
    EXPECT_THAT(csv, HasSubstr("NES,Quest (USA),missing,,0/1,,USA,En,,no\r\n"));
    EXPECT_THAT(csv, HasSubstr("NES,Quest (Europe),had,qe.nes,1/1,,EUR,En,,yes\r\n"));
    EXPECT_THAT(csv, HasSubstr("NES,Quest (Japan),had,qj.nes,1/1,,JPN,Ja,,no\r\n"));
    // A group of which nothing is owned still has a chosen version, here the only one, shown as
    // missing.
    EXPECT_THAT(csv, HasSubstr("NES,Third (USA),missing,,0/1,,USA,En,,yes\r\n"));
    // Without it the column is empty.
    ASSERT_EQ(bench.run({"list", "--report-csv", "r.csv"}).status, 0);
    // The row ends in two commas, for an empty kinds column and an empty chosen column.
    EXPECT_THAT(sw::test::readBytes(bench.roms() / "r.csv"), HasSubstr("NES,Quest (Europe),had,qe.nes,1/1,,EUR,En,,\r\n"));
}

}  // namespace
}  // namespace sw::audit
