// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlBinder.h"

#include "GuiText.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>

namespace sw {

// Keeps a list pairing widgets with the logic's state, and pushes that state one way, from logic
// to widget. The bind functions only append a record: a kind, the widget and the address of its
// control or string. Nothing shows until `sync` walks the list, where the kind picks the cast and
// the setters. Since addresses are stored, the widgets, controls and strings must outlive the last
// `sync`.
void ControlBinder::bind(QAbstractButton* button, const Control& control, Parts parts) {
    m_bindings.push_back({Kind::button, button, &control, nullptr, parts});
}

void ControlBinder::bind(QAction* action, const Control& control, Parts parts) {
    m_bindings.push_back({Kind::action, action, &control, nullptr, parts});
}

void ControlBinder::bind(QMenu* menu, const Control& control, Parts parts) {
    m_bindings.push_back({Kind::menu, menu, &control, nullptr, parts});
}

void ControlBinder::bindWidget(QWidget* widget, const Control& control, Parts parts) {
    m_bindings.push_back({Kind::widget, widget, &control, nullptr, parts});
}

void ControlBinder::bind(QLineEdit* edit, const std::string& text) {
    // No control and no parts here: the control pointer stays null, so the edit case in `sync` may
    // read only `text`.
    m_bindings.push_back({Kind::edit, edit, nullptr, &text, 0});
}

void ControlBinder::sync() const {
    for (const Binding& b : m_bindings) {
        const QSignalBlocker block(b.object);
        const Control* c = b.control;
        switch (b.kind) {
            case Kind::button: {
                // The cast is unchecked: it relies on each bind function storing the kind that
                // matches its widget type.
                auto* button = static_cast<QAbstractButton*>(b.object);
                if (b.parts & enabled) button->setEnabled(c->enabled);
                if ((b.parts & checked) && button->isCheckable()) button->setChecked(c->checked);
                if (b.parts & visible) button->setVisible(c->visible);
                if (b.parts & caption) button->setText(displayText(c->caption));
                if (b.parts & hint) button->setToolTip(displayText(c->hint));
                break;
            }
            case Kind::action: {
                auto* action = static_cast<QAction*>(b.object);
                if (b.parts & enabled) action->setEnabled(c->enabled);
                if ((b.parts & checked) && action->isCheckable()) action->setChecked(c->checked);
                if (b.parts & visible) action->setVisible(c->visible);
                if (b.parts & caption) action->setText(displayText(c->caption));
                if (b.parts & hint) action->setToolTip(displayText(c->hint));
                break;
            }
            case Kind::menu: {
                auto* menu = static_cast<QMenu*>(b.object);
                // A QMenu is itself the popup; its entry in the parent menu is menuAction(), so
                // the state goes there. The `checked` and `hint` bits of the default parts have no
                // effect on a menu.
                if (b.parts & enabled) menu->menuAction()->setEnabled(c->enabled);
                if (b.parts & visible) menu->menuAction()->setVisible(c->visible);
                if (b.parts & caption) menu->setTitle(displayText(c->caption));
                break;
            }
            case Kind::widget: {
                auto* widget = static_cast<QWidget*>(b.object);
                if (b.parts & enabled) widget->setEnabled(c->enabled);
                if (b.parts & visible) widget->setVisible(c->visible);
                if (b.parts & hint) widget->setToolTip(displayText(c->hint));
                break;
            }
            case Kind::edit: {
                auto* edit = static_cast<QLineEdit*>(b.object);
                // setText() moves the cursor to the end and drops the selection and undo history,
                // so a field that already shows the string is left alone.
                if (edit->text() != displayText(*b.text)) edit->setText(displayText(*b.text));
                break;
            }
        }
    }
}

}  // namespace sw
