// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/HeNeedCopyOptionLogic.h"

#include "FakeDesktop.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sw;
using sw::test::FakeDesktop;
using sw::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Drives the dialog over a fake desktop whose home and single volume are the temporary root, so
// the choosers open inside the test's own folder. Members are built in declaration order: root
// must come before from and to, and desktop before the dialog that is constructed with it.
struct CopyOption : testing::Test {
    TempDir root;
    FakeDesktop desktop;
    HeNeedCopyOptionLogic dialog{desktop};
    fs::path from = root / "roms";
    fs::path to = root / "out";

    CopyOption() {
        fs::create_directories(from);
        fs::create_directories(to);
        desktop.home = root.path();
        desktop.volumes = {root.path()};
    }
    // Plays one opening of the dialog in which the user picks both folders. Tests call it again on
    // the same dialog to start a further opening.
    void choose() {
        dialog.FormShow();
        dialog.DirectoryListBox1Change(from);
        dialog.DirectoryListBox2Change(to);
    }
};

}  // namespace

TEST_F(CopyOption, StartsUncheckedWithTheChoosersAtHome) {
    EXPECT_EQ(HeNeedCopyOptionLogic::caption, "Copy File He need");
    EXPECT_FALSE(dialog.CheckBox1.checked);
    EXPECT_FALSE(dialog.CheckBox2.checked);
    EXPECT_FALSE(dialog.Edit1.enabled);
    EXPECT_EQ(dialog.Button1.caption, "Co&py Files");
    EXPECT_EQ(dialog.Button2.caption, "&Cancel");
    dialog.FormShow();
    EXPECT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.DirectoryListBox1, root.path());
    EXPECT_EQ(dialog.DriveComboBox2, root.path());
    dialog.DirectoryListBox1Change(from);
    // Cancel drops the result of this opening, yet the picked folder must survive it as the
    // starting point of the next.
    dialog.Button2Click();
    dialog.FormShow();  // the next opening keeps the choice
    EXPECT_EQ(dialog.DirectoryListBox1, from);
}

TEST_F(CopyOption, VolumeChoiceMovesItsTreeToTheRoot) {
    choose();
    dialog.DriveComboBox2Change("/");
    EXPECT_EQ(dialog.DirectoryListBox2, fs::path("/"));
    // The first tree must not move when the second tree's volume changes.
    EXPECT_EQ(dialog.DirectoryListBox1, from);
}

TEST_F(CopyOption, SepCheckBoxEnablesItsField) {
    dialog.setCheckBox2(true);
    EXPECT_TRUE(dialog.Edit1.enabled);
    dialog.setCheckBox2(false);
    EXPECT_FALSE(dialog.Edit1.enabled);
}

TEST_F(CopyOption, KeyFilterKeepsOneAcceptableCharacter) {
    struct Case {
        const char* keys[3];
        const char* field;
    };
    // Each row types its keys in turn into an empty field. An accepted key replaces the character
    // there, so "_" then "-" leaves "-", while a refused one such as a backslash leaves "_".
    // Backspace empties the field and tab is ignored. The two-byte é counts as one character, but
    // its lone byte E9 is not UTF-8 and is dropped.
    const Case cases[] = {
        {{"_", nullptr}, "_"},        {{"_", "-", nullptr}, "-"},     {{"_", "\\", nullptr}, "_"},
        {{"/", ":", "*"}, ""},        {{"?", "\"", "<"}, ""},         {{">", nullptr}, ""},
        {{"_", "\b", nullptr}, ""},   {{"_", "\t", nullptr}, "_"},    {{"_", "\xc3\xa9", nullptr}, "\xc3\xa9"},
        {{"_", "\xe9", nullptr}, "_"}, {{"_", "\xc2\x85", nullptr}, "_"},
    };
    for (const Case& c : cases) {
        dialog.Edit1Text.clear();
        // Null entries pad the rows that have fewer than three keys.
        for (const char* key : c.keys)
            if (key) dialog.Edit1KeyPress(key);
        EXPECT_EQ(dialog.Edit1Text, c.field) << c.keys[0];
    }
}

TEST_F(CopyOption, CopyFilesGivesTheChoice) {
    struct Case {
        bool dirs, sep;
        const char* field;
        const char* chosenSep;
    };
    // The field counts when its box is checked: "_" with the box off gives an empty separator, as
    // does a checked box over an empty field.
    const Case cases[] = {{false, false, "_", ""}, {true, true, "_", "_"}, {false, true, "", ""},
                          {false, true, "\u00e9", "\u00e9"}};
    for (const Case& c : cases) {
        choose();
        dialog.setCheckBox1(c.dirs);
        dialog.setCheckBox2(c.sep);
        dialog.Edit1Text = c.field;
        dialog.Button1Click();
        EXPECT_FALSE(dialog.shown);
        EXPECT_EQ(dialog.choice(), (CopyChoice{from, to, c.dirs, c.chosenSep}));
    }
}

TEST_F(CopyOption, CancelAndTheCloseBoxBothGiveNoChoice) {
    choose();
    dialog.Button2Click();
    EXPECT_FALSE(dialog.choice().has_value());
    EXPECT_FALSE(dialog.shown);

    choose();
    dialog.FormClose();
    EXPECT_FALSE(dialog.choice().has_value());

    choose();
    dialog.Button1Click();
    dialog.FormClose();  // the close that follows Copy Files is no cancel
    EXPECT_TRUE(dialog.choice().has_value());
    choose();  // a new opening starts with no choice
    EXPECT_FALSE(dialog.choice().has_value());
}

TEST_F(CopyOption, MissingDirectoryIsNamedAndTheDialogStays) {
    choose();
    // The folder is never created. Copy Files notices this, tells the user once and leaves the
    // dialog open for another pick.
    dialog.DirectoryListBox2Change(root / "gone");
    dialog.Button1Click();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_NE(desktop.messages[0].find((root / "gone").string()), std::string::npos);
    EXPECT_TRUE(dialog.shown);
    EXPECT_FALSE(dialog.choice().has_value());
}

