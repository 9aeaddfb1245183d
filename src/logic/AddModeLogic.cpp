// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddModeLogic.h"

namespace sw {

void AddModeLogic::FormShow(const std::filesystem::path& folder) {
    shown = true;
    m_choice.reset();
    Label1.caption = "The dumps that the DATs know in\n" + folder.string() + "\ncome onto the shelf:";
    // Copy leaves the folder as it was, whatever the user chose the last time.
    checkMode(AddMode::copy);
}

void AddModeLogic::checkMode(AddMode mode) {
    copyradio.checked = mode == AddMode::copy;
    moveradio.checked = mode == AddMode::move;
    linkradio.checked = mode == AddMode::link;
}

AddMode AddModeLogic::mode() const {
    if (moveradio.checked) return AddMode::move;
    if (linkradio.checked) return AddMode::link;
    return AddMode::copy;
}

void AddModeLogic::Button1Click() {
    m_choice = mode();
    shown = false;
}

void AddModeLogic::Button2Click() {
    m_choice.reset();
    shown = false;
}

void AddModeLogic::FormClose() {
    if (shown) Button2Click();
}

}  // namespace sw
