// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeNeedCopyOptionLogic.h"

#include "core/SeparatorRule.h"

#include <system_error>

namespace sw {

namespace fs = std::filesystem;

HeNeedCopyOptionLogic::HeNeedCopyOptionLogic(Desktop& desktop) : m_desktop(desktop) {}

// Drops the last answer, so a dialog left without Copy Files cannot hand back an older choice. The
// check boxes and the SEP character are left as they were.
void HeNeedCopyOptionLogic::FormShow() {
    shown = true;
    m_choice.reset();
    // Goes through the change handler so that the volume box is set along with the directory.
    if (DirectoryListBox1.empty()) DirectoryListBox1Change(m_desktop.homeDirectory());
    if (DirectoryListBox2.empty()) DirectoryListBox2Change(m_desktop.homeDirectory());
}

void HeNeedCopyOptionLogic::DriveComboBox1Change(const fs::path& volume) {
    DriveComboBox1 = volume;
    DirectoryListBox1 = volume;
}

void HeNeedCopyOptionLogic::DriveComboBox2Change(const fs::path& volume) {
    DriveComboBox2 = volume;
    DirectoryListBox2 = volume;
}

void HeNeedCopyOptionLogic::DirectoryListBox1Change(const fs::path& dir) {
    DirectoryListBox1 = dir;
    // Keeps the volume box in step with a directory picked on another volume.
    DriveComboBox1 = m_desktop.volumeRoot(dir);
}

void HeNeedCopyOptionLogic::DirectoryListBox2Change(const fs::path& dir) {
    DirectoryListBox2 = dir;
    DriveComboBox2 = m_desktop.volumeRoot(dir);
}

void HeNeedCopyOptionLogic::setCheckBox1(bool checked) { CheckBox1.checked = checked; }

void HeNeedCopyOptionLogic::setCheckBox2(bool checked) {
    // Setting the same state again is no click, so the handler does not run.
    if (CheckBox2.checked == checked) return;
    CheckBox2.checked = checked;
    CheckBox2Click();
}

void HeNeedCopyOptionLogic::CheckBox2Click() { Edit1.enabled = CheckBox2.checked; }

void HeNeedCopyOptionLogic::Edit1KeyPress(std::string_view key) {
    if (key.empty()) return;
    // Tested before the separator rule, which refuses control keys and would swallow Backspace.
    if (key.front() == '\b') {
        Edit1Text.clear();
        return;
    }
    // Only the first character of the key text is used: "-x" leaves "-" in the field.
    const auto typed = firstUtf8Character(key);
    if (!typed || separatorRefusal(*typed, SeparatorCharset::utf8)) return;
    Edit1Text = std::string(*typed);
}

void HeNeedCopyOptionLogic::Button1Click() {
    for (const fs::path& dir : {DirectoryListBox1, DirectoryListBox2}) {
        std::error_code ec;
        // With the error code passed in, a directory that cannot be examined counts as missing
        // instead of throwing.
        if (dir.empty() || !fs::is_directory(dir, ec)) {
            m_desktop.message("The directory \"" + dir.string() + "\" does not exist; please choose another one");
            return;
        }
    }
    // The SEP character stays in the field while its box is unticked, but the choice then carries
    // an empty one.
    m_choice = CopyChoice{DirectoryListBox1, DirectoryListBox2, CheckBox1.checked, CheckBox2.checked ? Edit1Text : std::string()};
    shown = false;
}

void HeNeedCopyOptionLogic::Button2Click() {
    m_choice.reset();
    shown = false;
}

void HeNeedCopyOptionLogic::FormClose() {
    // After either button shown is already false, so a close that follows Copy Files does not wipe
    // its choice.
    if (shown) Button2Click();
}

}  // namespace sw
