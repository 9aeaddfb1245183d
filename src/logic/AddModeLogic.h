// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddRomsPlan.h"
#include "Control.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace sw {

/**
 * The dialog that asks how the dumps of a folder come onto the shelf: copied (the default),
 * moved or linked. When it closes, `choice` holds the mode, or nothing after Cancel; the main
 * window that opened it acts on that. Closing it with the close box counts as Cancel.
 */
class AddModeLogic {
public:
    static constexpr std::string_view caption = "Add ROMs from a Folder";

    /** Names the folder the dumps come from. */
    Control Label1;
    Control copyradio{true, true, true, "&Copy them (the folder keeps its files)", ""};
    Control moveradio{true, false, true, "&Move them (they leave the folder)", ""};
    Control linkradio{true, false, true, "&Link to them (they stay where they are)", ""};
    Control Button1{true, false, true, "OK", ""};
    Control Button2{true, false, true, "Cancel", ""};
    /** True while the dialog is open; the handlers that close it clear it. */
    bool shown = false;

    /** The dialog opens for a folder, Copy chosen. */
    void FormShow(const std::filesystem::path& folder);
    /** The user picks a radio button. */
    void checkMode(AddMode mode);
    /** The mode the radio buttons show. */
    AddMode mode() const;

    /** OK: the mode is the choice, and the dialog closes. */
    void Button1Click();
    /** Cancel: no choice, and the dialog closes. */
    void Button2Click();
    /** The window's close box or Escape: the same as Cancel. */
    void FormClose();

    const std::optional<AddMode>& choice() const { return m_choice; }

private:
    std::optional<AddMode> m_choice;
};

}  // namespace sw
