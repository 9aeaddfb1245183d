// --import-dat: a downloaded DAT of either format installed for its system, by name.
#include "AuditFixture.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace sw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Makes an XML DAT with the single game Alpha Quest. Name and version are inserted without
// escaping, so they must not contain characters that XML reserves.
std::string xmlDat(std::string_view name, std::string_view version) {
    return "<?xml version=\"1.0\"?>\n<datafile>\n  <header>\n    <name>" + std::string(name) + "</name>\n    <version>" +
           std::string(version) +
           "</version>\n  </header>\n  <game name=\"Alpha Quest (U)\">\n"
           "    <rom name=\"Alpha Quest (U).nes\" size=\"4\" crc=\"0a1b2c3d\"/>\n  </game>\n</datafile>\n";
}

// Makes a clrmamepro text DAT with the single game Beta Run, a different one from the XML DAT's,
// so that a Miss report shows which of the two was read. The version is written without quotes and
// therefore must be a single word.
std::string textDat(std::string_view name, std::string_view version) {
    return "clrmamepro (\n\tname \"" + std::string(name) + "\"\n\tversion " + std::string(version) +
           "\n)\n\ngame (\n\tname \"Beta Run (E)\"\n\trom ( name \"Beta Run (E).md\" size 8 crc 11223344 )\n)\n";
}

// Runs the audit tool as a separate program and checks what --import-dat leaves on disk and
// prints. Each test gets a temporary folder of its own, with downloads, installed DATs and ROMs
// side by side below it. The helpers make the downloads and run the import, and the list of
// installed files shows the outcome.
struct ImportDat : testing::Test {
    // Has to stay the first member, because the initialisers of the two below it build their paths
    // from it.
    TempDir root;
    fs::path dats = root / "data/shelfwarden/dats";
    // Points both the data folder and the home folder into the temporary one, so that a run
    // installs into the folder the tests look at and not into the user's own.
    Environment env{{"XDG_DATA_HOME", (root / "data").string()}, {"HOME", (root / "home").string()}};

    // The file name given here matters beyond the download: the tool keeps it for the installed
    // DAT. Using a name again overwrites the earlier download.
    fs::path download(std::string_view name, const std::string& bytes) {
        const fs::path file = root / "downloads" / std::string(name);
        fs::create_directories(file.parent_path());
        writeBytes(file, bytes);
        return file;
    }
    // Puts the option in front, so callers pass just the files and further options such as
    // --system.
    CliResult import(std::vector<std::string> args) {
        args.insert(args.begin(), "--import-dat");
        return runProgram(SW_AUDIT, args, root.path(), env);
    }
    /** Every file below the DAT folder, as sorted relative paths. */
    std::vector<std::string> installed() {
        // A DAT folder that was never created gives an empty list, which lets the tests of refused
        // imports compare against "nothing installed".
        std::vector<std::string> names;
        if (fs::exists(dats))
            for (const auto& entry : fs::recursive_directory_iterator(dats))
                if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(dats).generic_string());
        // Directory iteration has no fixed order, so the names are sorted before tests compare
        // them with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    /** A zip of the members, as DATs are downloaded. */
    fs::path downloadZip(std::string_view name, const std::vector<std::pair<std::string, std::string>>& members) {
        const fs::path file = root / "downloads" / std::string(name);
        fs::create_directories(file.parent_path());
        sw::audit::test::writeZip(file, members);
        return file;
    }
};

// The system is found from the name inside the DAT, even with "(Headered)" after it, and decides
// the folder. The file keeps its download name: "md (2023).dat" goes to Gen/md (2023).dat.
TEST_F(ImportDat, BothFormatsGoInUnderTheirSystemsShortName) {
    const std::string xml = xmlDat("Nintendo - Nintendo Entertainment System (Headered)", "20240101-000000");
    const std::string text = textDat("Sega - Mega Drive - Genesis", "20230505");
    const auto result = import({download("nes.xml", xml).string(), download("md (2023).dat", text).string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(installed(), (std::vector<std::string>{"Gen/md (2023).dat", "NES/nes.xml"}));
    // The installed file must equal the download byte for byte; it is not rewritten into one
    // common format.
    EXPECT_EQ(readBytes(dats / "NES/nes.xml"), xml);
    EXPECT_EQ(readBytes(dats / "Gen/md (2023).dat"), text);
    EXPECT_THAT(result.out, HasSubstr("\"Nintendo - Nintendo Entertainment System (Headered)\" version 20240101-000000 "
                                      "installed for NES as " + (dats / "NES/nes.xml").string()));
    EXPECT_THAT(result.out, HasSubstr("\"Sega - Mega Drive - Genesis\" version 20230505 installed for Gen"));
    EXPECT_THAT(result.out, Not(HasSubstr("replaced")));
}

TEST_F(ImportDat, ReplacementSaysWhichDatAndVersionItReplaced) {
    // The old DAT is XML and the new one is text, under another file name. What makes the second
    // replace the first is the DAT name they share.
    ASSERT_EQ(import({download("old.dat", xmlDat("Nintendo - Nintendo Entertainment System", "1.0")).string()}).status, 0);
    const std::string newer = textDat("Nintendo - Nintendo Entertainment System", "2.0");
    const auto result = import({download("new.dat", newer).string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("it replaced \"Nintendo - Nintendo Entertainment System\" version 1.0"));
    EXPECT_EQ(readBytes(dats / "NES/new.dat"), newer);
    EXPECT_EQ(installed(), (std::vector<std::string>{"NES/new.dat"})) << "the old one is gone, no temporary file is left";
}

TEST_F(ImportDat, UnknownNamesListTheShortNamesAndInstallNothing) {
    const fs::path file = download("odd.dat", xmlDat("Acme - Toaster 3000", "1"));
    // A DAT that fits no system fails with status 1, whereas a wrong value for --system further
    // down is a usage error with status 2.
    const auto unknownDat = import({file.string()});
    EXPECT_EQ(unknownDat.status, 1);
    EXPECT_THAT(unknownDat.err, HasSubstr(file.string() + ": the DAT's name \"Acme - Toaster 3000\" names no system"));
    EXPECT_THAT(unknownDat.err, HasSubstr("--system SHORT, one of: CPC, 2600, 5200"));

    const auto unknownSystem = import({file.string(), "--system", "Toaster"});
    EXPECT_EQ(unknownSystem.status, 2);
    EXPECT_THAT(unknownSystem.err, HasSubstr("'Toaster' is not the short name of a system; the short names are: CPC, 2600"));
    // Checked after both refusals, so neither of them may have left a file behind.
    EXPECT_EQ(installed(), std::vector<std::string>{});

    // --system names the system the DAT's own name does not.
    const auto forced = import({file.string(), "--system", "snes"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(installed(), (std::vector<std::string>{"SNES/odd.dat"}));
}

TEST_F(ImportDat, ABrokenDatIsRefusedAndTheInstalledOneKept) {
    const std::string good = xmlDat("Nintendo - Nintendo Entertainment System", "1.0");
    ASSERT_EQ(import({download("good.dat", good).string()}).status, 0);
    // The text breaks off inside the header, yet it names the same system as the installed DAT. A
    // tool that removed the old file before reading the new one to its end would lose good.dat
    // here.
    const fs::path broken = download("broken.dat", "<datafile><header><name>Nintendo - Nintendo Entertainment System");
    const auto result = import({broken.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr(broken.string()));
    EXPECT_EQ(readBytes(dats / "NES/good.dat"), good);
}

TEST_F(ImportDat, TheToolThenFindsTheDatWithNoOption) {
    ASSERT_EQ(import({download("nes.dat", xmlDat("Nintendo - Nintendo Entertainment System", "1.0")).string()}).status, 0);
    // The ROM folder stays empty, so the DAT's one game must be listed as missing. That it appears
    // at all shows that the installed DAT was found without --dat.
    fs::create_directories(root / "roms");
    const auto run = runProgram(SW_AUDIT, {"--system", "NES", "list"}, root / "roms", env);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(readBytes(root / "roms/NESMiss.txt"), HasSubstr("Alpha Quest (U)"));
}

TEST_F(ImportDat, APackInstallsEachDatForItsSystemAndCountsTheOthers) {
    const std::string nes = xmlDat("Nintendo - Nintendo Entertainment System", "1");
    // Both belong to the GBx system, so they share a folder and only their DAT names keep them
    // apart.
    const std::string gb = textDat("Nintendo - Game Boy", "7"), gbc = textDat("Nintendo - Game Boy Color", "3");
    // Of the six members three are installed. The two Acme DATs are counted as skipped without
    // making the import fail, and the readme, being no DAT, is not counted. The folder "sets"
    // inside the zip does not carry over to the installed path.
    const fs::path pack = downloadZip("pack.zip", {{"readme.txt", "not a DAT"},
                                                   {"sets/Nintendo - NES.dat", nes},
                                                   {"Nintendo - Game Boy.dat", gb},
                                                   {"Nintendo - Game Boy Color.dat", gbc},
                                                   {"Acme - Toaster.xml", xmlDat("Acme - Toaster 3000", "1")},
                                                   {"Acme - Kettle.xml", xmlDat("Acme - Kettle", "1")}});
    const auto result = import({pack.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Game Boy and Game Boy Color side by side, each under its own name.
    EXPECT_EQ(installed(), (std::vector<std::string>{"GBx/Nintendo - Game Boy Color.dat", "GBx/Nintendo - Game Boy.dat",
                                                     "NES/Nintendo - NES.dat"}));
    EXPECT_EQ(readBytes(dats / "GBx/Nintendo - Game Boy.dat"), gb);
    EXPECT_THAT(result.out, HasSubstr("2 DAT(s) of systems this tool does not serve were skipped\n"));

    // A newer Game Boy Color DAT, zipped alone, replaces only its older version.
    const std::string newer = textDat("Nintendo - Game Boy Color", "4");
    // The file name differs from the installed one, so the older version has to be recognised by
    // its DAT name. The plain Game Boy DAT must survive although it lies in the same folder.
    const auto update = import({downloadZip("gbc.zip", {{"Nintendo - Game Boy Color (2026).dat", newer}}).string()});
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_THAT(update.out, HasSubstr("it replaced \"Nintendo - Game Boy Color\" version 3"));
    // The Color file sorts first because a space comes before a full stop.
    EXPECT_EQ(installed(), (std::vector<std::string>{"GBx/Nintendo - Game Boy Color (2026).dat",
                                                     "GBx/Nintendo - Game Boy.dat", "NES/Nintendo - NES.dat"}));
}

TEST_F(ImportDat, TheToolReadsAllOfASystemsDatsAsOneCatalogue) {
    // One DAT of each format, so the joint catalogue is built across both readers.
    const fs::path pack = downloadZip("gb.zip", {{"gb.xml", xmlDat("Nintendo - Game Boy", "1")},
                                                 {"gbc.dat", textDat("Nintendo - Game Boy Color", "1")}});
    ASSERT_EQ(import({pack.string()}).status, 0);
    fs::create_directories(root / "roms");
    const auto run = runProgram(SW_AUDIT, {"--system", "GBx", "list"}, root / "roms", env);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string miss = readBytes(root / "roms/GBxMiss.txt");
    // Each DAT adds one game, so a total of 2 shows that neither hid the other.
    EXPECT_THAT(miss, HasSubstr("missing 2 of 2"));
    EXPECT_THAT(miss, HasSubstr("Alpha Quest (U)"));
    EXPECT_THAT(miss, HasSubstr("Beta Run (E)"));
}

TEST_F(ImportDat, DatGivenAsAZipOfSeveralSystemsUsesTheToolsOwnOrNamesThem) {
    const fs::path pack = downloadZip("two systems.zip", {{"nes.xml", xmlDat("Nintendo - Nintendo Entertainment System", "1")},
                                                          {"md.dat", textDat("Sega - Mega Drive - Genesis", "1")}});
    fs::create_directories(root / "roms");
    // With --dat the zip is read where it is, without an import, and --system decides which of its
    // DATs is used.
    const auto nes = runProgram(SW_AUDIT, {"--system", "NES", "--dat", pack.string(), "list"}, root / "roms", env);
    ASSERT_EQ(nes.status, 0) << nes.err;
    // Reading both DATs would give 2 known games, so "1 of 1" shows that the Mega Drive one was
    // left out.
    EXPECT_THAT(readBytes(root / "roms/NESMiss.txt"), HasSubstr("missing 1 of 1"));
    EXPECT_THAT(readBytes(root / "roms/NESMiss.txt"), HasSubstr("Alpha Quest (U)"));

    // For a system with no DAT in the zip the tool refuses instead of taking one of the others,
    // and names every member with its DAT name so the user can see what the zip holds.
    const auto snes = runProgram(SW_AUDIT, {"--system", "SNES", "--dat", pack.string(), "list"}, root / "roms", env);
    EXPECT_EQ(snes.status, 1);
    EXPECT_THAT(snes.err, HasSubstr("holds 2 DATs, none of"));
    EXPECT_THAT(snes.err, HasSubstr("nes.xml (\"Nintendo - Nintendo Entertainment System\")"));
    EXPECT_THAT(snes.err, HasSubstr("md.dat (\"Sega - Mega Drive - Genesis\")"));
    // The refusal comes before any report is written.
    EXPECT_FALSE(fs::exists(root / "roms/SNESMiss.txt"));
}

TEST_F(ImportDat, AZipWithoutADatOrAnUnreadableOneIsRefused) {
    // The first zip has nothing to install. The second holds a DAT that would go in on its own,
    // next to one that cannot be read; the message then gives the member's name and the line
    // inside it.
    const struct {
        std::vector<std::pair<std::string, std::string>> members;
        std::string why;
    } cases[] = {
        {{{"readme.txt", "hello"}}, "a zip that holds no DAT"},
        {{{"good.dat", xmlDat("Nintendo - Game Boy", "1")}, {"bad.dat", "<datafile><game"}}, "bad.dat:1: not a well-formed XML"},
    };
    for (const auto& c : cases) {
        const auto result = import({downloadZip("x.zip", c.members).string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(c.why));
        EXPECT_EQ(installed(), std::vector<std::string>{}) << "nothing of a pack goes in when one of it cannot";
    }
}

}  // namespace
}  // namespace sw::test
