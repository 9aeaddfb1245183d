// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Control.h"
#include "Desktop.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

/** What the user chose in the copy options dialog. */
struct CopyChoice {
    /** The base ROM directory and the directory the copies go to. */
    std::filesystem::path from, to;
    /** The collection is arranged in the category folders of Daviinfo.cfg. */
    bool dirs = false;
    /** The SEP character the collection's names use in place of blanks (one UTF-8 character), or empty. */
    std::string sep;
    bool operator==(const CopyChoice&) const = default;
};

/**
 * The copy options dialog "Copy File He need": where your ROMs are, where the copies go, and
 * how your collection is arranged. When it closes, `choice` holds what the user chose, or
 * nothing after Cancel; the comparison window that opened it acts on that.
 *
 * The dialog lives for the whole run, so its choices stay from one copy to the next. Closing
 * it with the window's close box counts as Cancel.
 */
class HeNeedCopyOptionLogic {
public:
    explicit HeNeedCopyOptionLogic(Desktop& desktop);

    static constexpr std::string_view caption = "Copy File He need";

    Control Label1{true, false, true, "Base Rom directory. Ex: c:\\gb\\gbxren", ""};
    Control Label2{true, false, true, "Copy File To", ""};
    /** The volume (its root) and the directory of the base ROM directory chooser. */
    std::filesystem::path DriveComboBox1, DirectoryListBox1;
    /** The volume and the directory of the destination chooser. */
    std::filesystem::path DriveComboBox2, DirectoryListBox2;
    Control CheckBox1{true, false, true, "I used the \"&Dirs\" option on those roms", ""};
    Control CheckBox2{true, false, true, "I used the &SEP_ option with caracter ->", ""};
    Control Edit1{false, false, true, "", ""};
    /** The SEP character: empty or one character. */
    std::string Edit1Text;
    Control Button1{true, false, true, "Co&py Files", ""};
    Control Button2{true, false, true, "&Cancel", ""};
    /** True while the dialog is open; the handlers that close it clear it. */
    bool shown = false;

    /** The dialog opens: choosers that show nothing yet start at the home directory. */
    void FormShow();

    /** A volume was chosen: its chooser's directory becomes the volume's root. */
    void DriveComboBox1Change(const std::filesystem::path& volume);
    void DriveComboBox2Change(const std::filesystem::path& volume);
    /** A directory was chosen in a tree. */
    void DirectoryListBox1Change(const std::filesystem::path& dir);
    void DirectoryListBox2Change(const std::filesystem::path& dir);

    /** The user changes a check box; its click handler runs. */
    void setCheckBox1(bool checked);
    void setCheckBox2(bool checked);
    void CheckBox2Click();

    /**
     * A key typed into Edit1 (its text as UTF-8; "\b" for Backspace and Delete). Refused: what
     * the separator rule refuses (\ / : * ? " < > and control keys); Backspace empties the
     * field. Any other character replaces the field's content.
     */
    void Edit1KeyPress(std::string_view key);

    /** Copy Files: sets `choice` and closes; a directory that does not exist is named and keeps the dialog open. */
    void Button1Click();
    /** Cancel: no choice, and the dialog closes. */
    void Button2Click();
    /** The window's close box: the same as Cancel. */
    void FormClose();

    /** What the last opening ended with: the choice of Copy Files, or nothing. */
    const std::optional<CopyChoice>& choice() const { return m_choice; }

private:
    Desktop& m_desktop;
    std::optional<CopyChoice> m_choice;
};

}  // namespace sw
