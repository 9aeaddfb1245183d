// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogOwner.h"

#include <QDialog>

namespace sw {

void belongTo(QDialog* dialog, QWidget* opener) {
    if (!opener || dialog->parentWidget() == opener || dialog->isVisible()) return;
    // setParent() resets the window flags; keep the dialog's own.
    dialog->setParent(opener, dialog->windowFlags());
}

}  // namespace sw
