// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChoiceOnClose.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

namespace sw {

namespace {

class OpenOnKeys : public QObject {
public:
    explicit OpenOnKeys(QComboBox* selector) : QObject(selector), m_selector(selector) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_selector) return false;
        if (event->type() == QEvent::Wheel) {
            event->ignore();
            return true;
        }
        if (event->type() != QEvent::KeyPress) return false;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            m_selector->showPopup();
            return true;
        default:
            return false;
        }
    }

private:
    QComboBox* m_selector;
};

}  // namespace

void chooseOnlyWhenTheListCloses(QComboBox* selector) { selector->installEventFilter(new OpenOnKeys(selector)); }

}  // namespace sw
