// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChoiceOnClose.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

namespace sw {

namespace {

// An event filter on the selector: returning true keeps the event from it, false leaves it to the
// selector's own handling, as for Tab or Enter.
class OpenOnKeys : public QObject {
public:
    explicit OpenOnKeys(QComboBox* selector) : QObject(selector), m_selector(selector) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_selector) return false;
        if (event->type() == QEvent::Wheel) {
            // Filtered but left unaccepted, the wheel event goes on to the parent widget, so a
            // scrolling area around the selector can still scroll.
            event->ignore();
            return true;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            m_selector->showPopup();
            return true;
        default:
            break;
        }
        const QString text = key->text();
        // A space counts as printable, so it needs its own test to reach the selector.
        if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()) return false;
        // An access key of a control that is off (Alt+S while Start is grey) is no search.
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) return true;
        // Typed letters search the open list, where Enter chooses.
        m_selector->showPopup();
        // The key press went to the selector, so the view gets a copy, or the search would miss
        // its first letter.
        QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers(), text);
        QCoreApplication::sendEvent(m_selector->view(), &forwarded);
        return true;
    }

private:
    QComboBox* m_selector;
};

}  // namespace

// The selector is the filter's parent and deletes it.
void chooseOnlyWhenTheListCloses(QComboBox* selector) { selector->installEventFilter(new OpenOnKeys(selector)); }

}  // namespace sw
