// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QDialog;
class QWidget;

namespace sw {

/**
 * Makes the window that opens a dialog its parent, so the dialog stands over that window and
 * the window manager keeps the opener above the windows behind it. The dialogs live for the
 * whole run and are opened from more than one window.
 */
void belongTo(QDialog* dialog, QWidget* opener);

}  // namespace sw
