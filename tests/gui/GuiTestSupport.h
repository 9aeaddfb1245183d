// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>
#include <QString>
#include <QTest>

#include <functional>

namespace sw::test {

/** The child of `parent` with this object name; ends the test run when there is none. */
template <class T>
T* namedChild(const QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no widget named %s", name);
    return w;
}

/** A click on a radio button or check box lands on its indicator, which is always in its hit area. */
inline void clickIndicator(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

/** Runs `steps` once the window is shown, which happens inside a later call's modal loop. */
inline void whenShown(QWidget* window, std::function<void()> steps) {
    QTimer::singleShot(10, window, [window, steps] {
        if (!window->isVisible()) return whenShown(window, steps);
        steps();
    });
}

}  // namespace sw::test
