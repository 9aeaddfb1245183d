// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/ShelfLogic.h"

#include <QWidget>

#include <functional>

class QAction;
class QPushButton;
class QFileSystemWatcher;
class QTimer;
class QTreeWidget;

namespace sw {

/**
 * View > Shelf: every system's completeness beside the main window, not modal. It shows
 * ShelfLogic's lines, reads them again when a report or its folder changes on disk (a
 * file-system watcher), and hands a double-clicked system to the main window.
 */
class TShelf : public QWidget {
    Q_OBJECT
public:
    TShelf(const curator& state, Desktop& desktop, QWidget* parent = nullptr);

    ShelfLogic& logic() { return m_logic; }
    QTreeWidget* table() const { return m_table; }
    /** File > "Add ROMs from a Folder…": the main window binds it to its own item's control and handler. */
    QAction* addRomsAction() const { return m_addRoms; }

    /** Reads the shelf again and shows it. */
    void refresh();

    /** Runs with the selector position of a double-clicked system. */
    std::function<void(int)> onChoose;
    /** "Games…": runs with the selector position of the chosen system. */
    std::function<void(int)> onGames;
    QPushButton* gamesButton() const { return m_games; }

private:
    void showLines();
    void watch();

    ShelfLogic m_logic;
    QTreeWidget* m_table;
    QAction* m_addRoms;
    QPushButton* m_games;
    QFileSystemWatcher* m_watcher;
    /** Gathers the burst of changes a tool run makes into one refresh. */
    QTimer* m_settle;
    bool m_sized = false;
};

}  // namespace sw
