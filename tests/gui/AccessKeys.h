// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace sw::test {

/** The access key of a caption ("&Start" gives S); none when it has none ("&&" is a plain ampersand). */
inline QChar accessKey(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

/** The window a menu belongs to: the first window up its parents that is not a menu itself. */
inline QWidget* menuOwner(QMenu* menu) {
    QWidget* up = menu->parentWidget();
    while (up && qobject_cast<QMenu*>(up)) up = up->parentWidget();
    return up ? up->window() : nullptr;
}

/**
 * Every access key that two captions of a window share, one line per key ("S: &Start
 * Procedure | &Settings"). A window's buttons, the labels that lead to a control, its group
 * boxes and its menu bar share one set of keys; each menu's items have a set of their own.
 */
inline QStringList accessKeyClashes(QWidget* window) {
    QStringList clashes;
    auto check = [&clashes](const QStringList& captions) {
        QMap<QChar, QStringList> byKey;
        for (const QString& caption : captions)
            if (const QChar key = accessKey(caption); !key.isNull()) byKey[key] << caption;
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
            if (it.value().size() > 1) clashes << QString(it.key()) + QStringLiteral(": ") + it.value().join(QStringLiteral(" | "));
    };
    QStringList captions;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            captions << button->text();
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            captions << label->text();
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            captions << box->title();
        else if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (QAction* action : bar->actions()) captions << action->text();
    }
    check(captions);
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        if (menuOwner(menu) != window) continue;
        QStringList items;
        for (QAction* action : menu->actions()) items << action->text();
        check(items);
    }
    return clashes;
}

/**
 * The captions of a window's buttons and of its menus' items (the context menus it owns
 * included) that have no access key, except those of the widgets and actions `skip` names.
 * Separators and empty captions have none to give.
 */
inline QStringList captionsWithoutAccessKey(QWidget* window, const std::function<bool(const QObject*)>& skip = {}) {
    QStringList missing;
    auto note = [&](const QObject* owner, const QString& caption) {
        if (caption.isEmpty() || (skip && skip(owner)) || !accessKey(caption).isNull()) return;
        missing << caption;
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            note(button, button->text());
        else if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (QAction* action : bar->actions()) note(action, action->text());
    }
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        if (menuOwner(menu) != window) continue;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) note(action, action->text());
    }
    return missing;
}

}  // namespace sw::test
