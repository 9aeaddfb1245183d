// SPDX-License-Identifier: GPL-3.0-or-later
// The demo folder "--make-demo" makes: the program starts in it with the tools located, and the
// tools, the category file and the other collector's list all work on it.
#include "AuditFixture.h"
#include "core/Categories.h"
#include "FakeDesktop.h"
#include "logic/MainFormLogic.h"
#include "core/MissCompare.h"
#include "core/SettingsFile.h"

#include "dat/Dat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace sw::audit {

using namespace sw::dat;
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int kNesPosition = 10;

TEST(Demo, MadeFolderStartsTheProgramWithTheToolsLocatedAndEveryPartWorks) {
    sw::test::TempDir root;
    const fs::path demo = root / "scratch/demo";  // neither folder exists yet
    const auto made = test::runProgram(SW_AUDIT, {"--make-demo", demo.string()}, root.path(), root.path());
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_THAT(made.out, HasSubstr("cd '" + demo.string() + "'"));
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(demo.parent_path())) beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, std::set<std::string>{"demo"});  // no building folder left behind

    // The settings as the program reads them: both tools located, links to this very tool.
    EXPECT_EQ(fs::file_size(demo / "settings.ini"), kSettingsSize);
    const curator defaults;
    const auto settings = readsettings(demo / "settings.ini", defaults.systems);
    ASSERT_TRUE(settings.ok()) << settings.error().message;
    ASSERT_EQ(settings->state, SettingsImage::State::current);
    for (int record : {9, 10}) {
        const SystemRecord& r = settings->systems[static_cast<std::size_t>(record)];
        EXPECT_TRUE(fs::equivalent(r.toolpathText(), SW_AUDIT)) << r.toolpathText();
        EXPECT_FALSE(fs::is_empty(r.romdirText())) << r.romdirText();
    }
    for (const char* dat : {"tools/NES.dat", "tools/SNES.dat"}) {
        const auto loaded = Dat::load(demo / dat);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_TRUE(loaded->hasClones()) << dat;
    }
    const auto nesDat = Dat::load(demo / "tools/NES.dat");
    ASSERT_TRUE(nesDat.ok());
    const auto known = static_cast<std::int32_t>(nesDat->games().size());

    // The program started in the folder: sw.dat opens the NES folder, choosing NES asks for no tool.
    sw::test::FakeDesktop desktop;
    desktop.home = root / "home";
    desktop.executeTools = true;
    curator state;
    MainFormLogic form{state, desktop};
    form.FormCreate(demo);
    EXPECT_EQ(form.dirtoscan, demo / "roms/NES");
    form.ComboBox1Change(kNesPosition);
    EXPECT_THAT(desktop.openRequests, IsEmpty());
    ASSERT_TRUE(form.Button3.enabled);

    form.setChanges(true);
    form.dirs.checked = true;
    form.Button3Click();
    ASSERT_EQ(desktop.toolRuns.size(), 1u);
    EXPECT_EQ(desktop.toolRuns[0].caption, "DaviNES.exe rename changes dirs");
    // The tool's summary line.
    EXPECT_EQ(form.statusbar.caption.rfind("DaviNES.exe: 11 of 24 known games found, 13 missing; 11 files renamed", 0), 0u)
        << form.statusbar.caption;
    EXPECT_TRUE(form.panes.logtxt.enabled);
    EXPECT_TRUE(form.panes.grouptxt.enabled);  // the DAT has clones
    EXPECT_TRUE(form.panes.dupestxt.enabled);  // the collection has a second copy of a dump
    form.panes.checkView(ViewButton::havetxt);
    form.panes.checkView(ViewButton::misstxt);
    ASSERT_GE(form.panes.RichEdit2.lines.size(), 3u);
    ASSERT_GE(form.panes.RichEdit3.lines.size(), 3u);
    // Every known game is in exactly one of the two lists.
    std::set<std::string> listed(form.panes.RichEdit2.lines.begin() + 2, form.panes.RichEdit2.lines.end());
    listed.insert(form.panes.RichEdit3.lines.begin() + 2, form.panes.RichEdit3.lines.end());
    EXPECT_EQ(listed.size(), nesDat->games().size());
    EXPECT_EQ(form.panes.RichEdit2.lines.size() + form.panes.RichEdit3.lines.size() - 4, nesDat->games().size());

    // "dirs" filed some of them into the category folders of the demo's category file.
    const auto table = readcategories(demo / "Daviinfo.cfg", sectionname("NES"), "DaviNES.exe");
    ASSERT_TRUE(table.ok()) << table.error().message;
    std::size_t filed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(demo / "roms/NES/NESRen"))
        if (entry.is_regular_file() && entry.path().parent_path() != demo / "roms/NES/NESRen") {
            const std::string category = entry.path().parent_path().filename().string() + "/";
            EXPECT_EQ(categoryof(*table, entry.path().stem().string()), category) << entry.path();
            ++filed;
        }
    EXPECT_GT(filed, 0u);
    EXPECT_THAT(desktop.errors, IsEmpty());

    // The other collector's list comes from the same DAT, and each of them has games the other lacks.
    const auto mine = loadmissside(state.missfile);
    const auto his = loadmissside(demo / "friend/NESMiss.txt");
    ASSERT_TRUE(mine.ok()) << mine.error().message;
    ASSERT_TRUE(his.ok()) << his.error().message;
    EXPECT_EQ(mine->known, known);
    EXPECT_EQ(his->known, known);
    EXPECT_EQ(his->system, "Nes");
    const auto compared = comparemisslists(*mine, *his, Collation::forLocale(""));
    ASSERT_TRUE(compared.ok()) << compared.error().message;
    EXPECT_FALSE(compared->youneed.empty());
    EXPECT_FALSE(compared->heneed.empty());
    EXPECT_LT(compared->youneed.size(), mine->names.size());  // the lists overlap

    // Generate runs a copy of the tool in bin, which takes the DAT along.
    form.Button1Click();
    EXPECT_THAT(desktop.errors, IsEmpty());
    EXPECT_EQ(form.nokr.caption, "Number of Known Roms : " + std::to_string(known));
}

TEST(Demo, ItsToolsReadItsOwnDatsBeforeOneTheUserImported) {
    sw::test::TempDir root;
    const fs::path demo = root / "demo";
    ASSERT_EQ(test::runProgram(SW_AUDIT, {"--make-demo", demo.string()}, root.path(), root.path()).status, 0);
    // A real NES DAT imported earlier, which knows none of the demo's games.
    const fs::path real = root / "real.dat";
    sw::test::writeBytes(real, test::datXml({{"Real Game (USA)", "real bytes"}}));
    const auto imported = test::runProgram(SW_AUDIT, {"--import-dat", real.string(), "--system", "NES"}, root.path(), root.path());
    ASSERT_EQ(imported.status, 0) << imported.err;
    const auto listed = test::runProgram(demo / "tools/DaviNES.exe", {"list"}, demo / "roms/NES", root.path());
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto nesDat = Dat::load(demo / "tools/NES.dat");
    ASSERT_TRUE(nesDat.ok());
    const auto miss = loadmissside(demo / "roms/NES/NESMiss.txt");
    ASSERT_TRUE(miss.ok()) << miss.error().message;
    EXPECT_EQ(miss->known, static_cast<std::int32_t>(nesDat->games().size()));

    // Elsewhere the import is what the tool reads.
    fs::create_directories(root / "elsewhere/tools");
    fs::create_symlink(SW_AUDIT, root / "elsewhere/tools/DaviNES.exe");
    fs::copy_file(demo / "tools/NES.dat", root / "elsewhere/tools/NES.dat");
    fs::create_directories(root / "elsewhere/roms");
    ASSERT_EQ(test::runProgram(root / "elsewhere/tools/DaviNES.exe", {"list"}, root / "elsewhere/roms", root.path()).status, 0);
    const auto other = loadmissside(root / "elsewhere/roms/NESMiss.txt");
    ASSERT_TRUE(other.ok()) << other.error().message;
    EXPECT_EQ(other->known, 1);
}

TEST(Demo, AFolderWithAnythingInItIsRefusedAndLeftAsItWas) {
    sw::test::TempDir root;
    const fs::path demo = root / "demo";
    fs::create_directories(demo);
    sw::test::writeBytes(demo / "settings.ini", "the collector's own");
    const auto refused = test::runProgram(SW_AUDIT, {"--make-demo", demo.string()}, root.path(), root.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr(demo.string() + " is not empty"));
    EXPECT_EQ(test::filesBelow(root.path()), std::vector<std::string>{"demo/settings.ini"});
    EXPECT_EQ(sw::test::readBytes(demo / "settings.ini"), "the collector's own");

    // Emptied, the same folder takes the demo.
    fs::remove(demo / "settings.ini");
    const auto made = test::runProgram(SW_AUDIT, {"--make-demo", demo.string()}, root.path(), root.path());
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(fs::file_size(demo / "settings.ini"), kSettingsSize);
}

}  // namespace
}  // namespace sw::audit
