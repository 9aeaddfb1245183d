// SPDX-License-Identifier: GPL-3.0-or-later
// The locate dialog's folder: the installed tool names, found beside the program's binary.
#include "MainFormFixture.h"

#include <gtest/gtest.h>

namespace sw::test {
namespace {

namespace fs = std::filesystem;

// Checks which folder the locate dialog opens in. toolsFolderBeside derives it from the binary's
// path, and the form puts its toolsfolder into the open request when a system without a tool is
// chosen. The fake desktop records each request and answers with the file given to
// setNextOpenFile, so that call has to come first.
constexpr int kNes = 10;

TEST(ToolsFolder, IsTheInstallsToolFolderBesideTheBinarysBinFolder) {
    TempDir root;
    fs::create_directories(root / "usr/bin");
    // The binary itself is never created; the answer depends on whether the tools folder exists.
    EXPECT_EQ(toolsFolderBeside(root / "usr/bin/shelfwarden"), fs::path()) << "no such folder yet";
    fs::create_directories(root / "usr/lib/shelfwarden/tools");
    EXPECT_EQ(toolsFolderBeside(root / "usr/bin/shelfwarden"), root / "usr/lib/shelfwarden/tools");
    EXPECT_EQ(toolsFolderBeside({}), fs::path());
}

using LocateDialog = MainFormFixture;

TEST_F(LocateDialog, UnsetToolOpensInTheToolsFolderWithTheSystemsToolSelected) {
    form.toolsfolder = root / "tools";
    form.FormCreate(prog);
    const fs::path exe = tool(kNes);
    desktop.setNextOpenFile(exe);
    form.ComboBox1Change(kNes);

    ASSERT_EQ(desktop.openRequests.size(), 1u);
    EXPECT_EQ(desktop.openRequests[0].initialDir, root / "tools");
    EXPECT_EQ(desktop.openRequests[0].initialName, "DaviNES.exe");
    EXPECT_EQ(desktop.openRequests[0].title, "Please Find the Nintendo NES/Famicom Davi Proggy");

    // Once located, "Change Path" asks without steering the user back to the installed tools.
    desktop.setNextOpenFile(exe);
    form.changepathClick();
    ASSERT_EQ(desktop.openRequests.size(), 2u);
    // An empty path asks for no particular starting folder.
    EXPECT_EQ(desktop.openRequests[1].initialDir, fs::path());
}

TEST_F(LocateDialog, WithoutAnInstalledToolsFolderTheDialogOpensWhereItWould) {
    // With no folder set, the request must carry an empty path, not a guessed one.
    form.toolsfolder.clear();
    form.FormCreate(prog);
    desktop.setNextOpenFile(tool(kNes));
    form.ComboBox1Change(kNes);
    ASSERT_EQ(desktop.openRequests.size(), 1u);
    EXPECT_EQ(desktop.openRequests[0].initialDir, fs::path());
}

}  // namespace
}  // namespace sw::test
