// The main window's DATs: File > Import DAT... and the status bar naming the DAT the tool reads.
#include "MainFormFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int kNes = 10;

std::string nesDat(std::string_view version) {
    return "<?xml version=\"1.0\"?>\n<datafile><header><name>Nintendo - Nintendo Entertainment System</name><version>" +
           std::string(version) +
           "</version></header>\n<game name=\"Alpha Quest (U)\"><rom name=\"a.nes\" size=\"4\" crc=\"0a1b2c3d\"/></game>\n"
           "</datafile>\n";
}

struct DatShelf : MainFormFixture {
    fs::path dats = root / "data/shelfwarden/dats";

    DatShelf() {
        form.datenvironment = {(root / "data").string(), (root / "no-system-data").string(), desktop.home.string()};
        fs::create_directories(dats);
        fs::create_directories(root / "downloads");
        form.FormCreate(prog);
    }
};

TEST_F(DatShelf, StatusBarNamesTheDatTheToolWillReadOrThatThereIsNone) {
    choose(kNes, tool(kNes));
    EXPECT_EQ(form.datstatus.caption, "No DAT file NES.dat found for DaviNES.exe: File > Import DAT... installs one");

    // One beside the tool is read while nothing is imported.
    writeBytes(root / "tools/nes.dat", nesDat("2"));
    form.ComboBox1Change(kNes);
    EXPECT_EQ(form.datstatus.caption, "DAT: \"Nintendo - Nintendo Entertainment System\" version 2 (" +
                                          (root / "tools/nes.dat").string() + ")");

    // An imported one comes first, and the one beside the tool is named as passed over.
    writeBytes(dats / "NES.dat", nesDat("1"));
    form.ComboBox1Change(kNes);
    EXPECT_EQ(form.datstatus.caption, "DAT: \"Nintendo - Nintendo Entertainment System\" version 1 (" +
                                          (dats / "NES.dat").string() + "); passed over: " +
                                          (root / "tools/nes.dat").string());
    EXPECT_EQ(form.systemdats().read, std::vector<fs::path>{dats / "NES.dat"});
    EXPECT_EQ(form.systemdats().passedOver, std::vector<fs::path>{root / "tools/nes.dat"});
}

TEST_F(DatShelf, TheOwnToolOnASystemWithoutADatOffersTheImportFirst) {
    // The program's own tool: a tool name that leads to shelfwarden-audit.
    fs::create_directories(root / "bin");
    writeBytes(root / "bin/shelfwarden-audit", "#!/bin/sh\n");
    fs::create_directories(root / "tools");
    fs::create_symlink(root / "bin/shelfwarden-audit", root / "tools/DaviNES.exe");
    choose(kNes, root / "tools/DaviNES.exe");
    form.setDirectory(roms);

    form.Button3Click();  // answered No
    ASSERT_EQ(desktop.questions.size(), 1u);
    EXPECT_THAT(desktop.questions[0], HasSubstr("There is no DAT for DaviNES.exe"));
    EXPECT_THAT(desktop.questions[0], HasSubstr("File > Import DAT..."));
    EXPECT_THAT(desktop.questions[0], Not(HasSubstr("--dat")));
    EXPECT_TRUE(desktop.toolRuns.empty());

    writeBytes(root / "downloads/nes.xml", nesDat("3"));
    desktop.nextAnswers.push_back(true);
    desktop.setNextOpenFile(root / "downloads/nes.xml");
    form.Button3Click();
    EXPECT_TRUE(desktop.toolRuns.empty());
    EXPECT_EQ(readBytes(dats / "NES/nes.xml"), nesDat("3"));

    // With its DAT in place the run starts without a question.
    form.Button3Click();
    EXPECT_EQ(desktop.questions.size(), 2u);
    EXPECT_EQ(desktop.toolRuns.size(), 1u);
}

TEST_F(DatShelf, ImportInstallsThePickedDatsAndTheStatusBarFollows) {
    choose(kNes, tool(kNes));
    writeBytes(root / "downloads/nes.xml", nesDat("7"));
    writeBytes(root / "downloads/odd.dat", "<datafile><header><name>Acme - Toaster</name></header>"
                                           "<game name=\"x\"><rom name=\"x\" size=\"1\" crc=\"00000001\"/></game></datafile>");

    desktop.setNextOpenFile(root / "downloads/nes.xml");
    form.importdatClick();
    EXPECT_THAT(desktop.errors, IsEmpty());
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_THAT(desktop.messages[0], HasSubstr("\"Nintendo - Nintendo Entertainment System\" version 7 installed for NES"));
    EXPECT_EQ(readBytes(dats / "NES/nes.xml"), nesDat("7"));
    EXPECT_THAT(form.datstatus.caption, HasSubstr("version 7 (" + (dats / "NES/nes.xml").string() + ")"));
    // DATs are often downloaded zipped: the dialog offers zips too.
    ASSERT_FALSE(desktop.openRequests.empty());
    EXPECT_THAT(desktop.openRequests.back().filter, HasSubstr("*.dat;*.xml;*.zip"));

    // An import says what the tool now reads, and which DAT beside the tool it passes over.
    writeBytes(root / "tools/NES.dat", nesDat("5"));
    desktop.setNextOpenFile(root / "downloads/nes.xml");
    form.importdatClick();
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_THAT(desktop.messages[1], HasSubstr("DaviNES.exe now reads \"Nintendo - Nintendo Entertainment System\" version 7 (" +
                                               (dats / "NES/nes.xml").string() + "); passed over: " +
                                               (root / "tools/NES.dat").string()));
    EXPECT_THAT(form.datstatus.caption, HasSubstr("passed over: " + (root / "tools/NES.dat").string()));
    desktop.messages.pop_back();

    // A second DAT of the system stands beside the first; the tool reads both, and both are shown.
    std::string famicom = nesDat("8");
    famicom.replace(famicom.find("Nintendo Entertainment System"), 29, "Family Computer");
    writeBytes(root / "downloads/famicom.xml", famicom);
    desktop.setNextOpenFile(root / "downloads/famicom.xml");
    form.importdatClick();
    EXPECT_THAT(desktop.errors, IsEmpty());
    EXPECT_THAT(form.datstatus.caption, HasSubstr("version 8 (" + (dats / "NES/famicom.xml").string() + ")"));
    EXPECT_THAT(form.datstatus.caption, HasSubstr("version 7 (" + (dats / "NES/nes.xml").string() + ")"));
    desktop.messages.pop_back();

    desktop.setNextOpenFile(root / "downloads/odd.dat");
    form.importdatClick();
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_THAT(desktop.errors[0], HasSubstr("odd.dat: the DAT's name \"Acme - Toaster\" names no system"));
    EXPECT_THAT(desktop.errors[0], HasSubstr("CPC, 2600"));

    // Cancelled: nothing happens.
    form.importdatClick();
    EXPECT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.errors.size(), 1u);
}

}  // namespace
}  // namespace sw::test
