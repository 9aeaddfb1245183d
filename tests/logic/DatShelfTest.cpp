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
    EXPECT_EQ(form.datstatus.caption, "No DAT file NES.dat found for DaviNES.exe");

    writeBytes(dats / "NES.dat", nesDat("1"));
    form.ComboBox1Change(kNes);
    EXPECT_EQ(form.datstatus.caption, "DAT: " + (dats / "NES.dat").string());

    // One beside the tool comes first, as the tool looks there first.
    writeBytes(root / "tools/nes.dat", nesDat("2"));
    form.ComboBox1Change(kNes);
    EXPECT_EQ(form.datstatus.caption, "DAT: " + (root / "tools/nes.dat").string());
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
    EXPECT_EQ(form.datstatus.caption, "DAT: " + (dats / "NES/nes.xml").string());
    // DATs are often downloaded zipped: the dialog offers zips too.
    ASSERT_FALSE(desktop.openRequests.empty());
    EXPECT_THAT(desktop.openRequests.back().filter, HasSubstr("*.dat;*.xml;*.zip"));

    // A second DAT of the system stands beside the first; the tool reads both.
    std::string famicom = nesDat("8");
    famicom.replace(famicom.find("Nintendo Entertainment System"), 29, "Family Computer");
    writeBytes(root / "downloads/famicom.xml", famicom);
    desktop.setNextOpenFile(root / "downloads/famicom.xml");
    form.importdatClick();
    EXPECT_THAT(desktop.errors, IsEmpty());
    EXPECT_EQ(form.datstatus.caption, "DAT: " + (dats / "NES/famicom.xml").string() + " and 1 more, read as one");

    desktop.setNextOpenFile(root / "downloads/odd.dat");
    form.importdatClick();
    ASSERT_EQ(desktop.errors.size(), 1u);
    EXPECT_THAT(desktop.errors[0], HasSubstr("odd.dat: the DAT's name \"Acme - Toaster\" names no system"));
    EXPECT_THAT(desktop.errors[0], HasSubstr("CPC, 2600"));

    // Cancelled: nothing happens.
    form.importdatClick();
    EXPECT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.errors.size(), 1u);
}

}  // namespace
}  // namespace sw::test
