// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/Control.h"

#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QLineEdit;
class QMenu;
class QObject;
class QWidget;

namespace sw {

/**
 * Copies the window logic's controls onto their widgets, for every window: each widget is
 * bound once, with the parts of its control that it shows, and `sync` copies them all with the
 * widgets' signals blocked, so only user events reach the handlers.
 */
class ControlBinder {
public:
    /** The parts of a control a widget shows, or-ed together. */
    enum Part : unsigned { enabled = 1, checked = 2, visible = 4, caption = 8, hint = 16 };
    using Parts = unsigned;
    static constexpr Parts kAll = enabled | checked | visible | caption | hint;

    /** A button; `checked` counts only for a checkable one. */
    void bind(QAbstractButton* button, const Control& control, Parts parts = kAll);
    /** A menu item; `checked` counts only for a checkable one; `hint` is its tooltip. */
    void bind(QAction* action, const Control& control, Parts parts = kAll);
    /** A submenu: its menu item's state and its title. */
    void bind(QMenu* menu, const Control& control, Parts parts = kAll);
    /** Any other widget (a panel): enabled and visible only. */
    void bindWidget(QWidget* widget, const Control& control, Parts parts = enabled | visible);
    /** A text field showing a string of the logic. */
    void bind(QLineEdit* edit, const std::string& text);

    void sync() const;

private:
    enum class Kind { button, action, menu, widget, edit };
    struct Binding {
        Kind kind;
        QObject* object;
        const Control* control;
        const std::string* text;
        Parts parts;
    };
    std::vector<Binding> m_bindings;
};

}  // namespace sw
