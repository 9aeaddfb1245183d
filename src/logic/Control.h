// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sw {

/** A window control as plain data: the gui copies it onto its widget after every handler. */
struct Control {
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    std::string caption;
    std::string hint;
};

}  // namespace sw
