// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QComboBox;

namespace sw {

/**
 * Makes a selector whose choice does work (reads a folder, asks for a tool) choose only when
 * its list closes on an entry, by a click or Enter: on the closed selector the arrow keys,
 * Page Up/Down, Home and End open the list instead of stepping through the entries, a typed
 * letter opens it and searches there, a letter with Alt or Ctrl (the access key of a control
 * that is off) does nothing, and the wheel passes over it. Its `activated` signal then comes once per choice.
 */
void chooseOnlyWhenTheListCloses(QComboBox* selector);

}  // namespace sw
