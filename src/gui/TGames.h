// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/GamesLogic.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace sw {

/** The games window's lines as a table model: a view of GamesLogic's visible lines, sorted by it. */
class GamesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GamesModel(GamesLogic& logic, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;
    /** Shows the logic's lines anew, after a new table. */
    void reload();
    /** Runs a change of the logic's visible lines (the filter) and shows them. */
    void update(const std::function<void()>& change);

private:
    GamesLogic& m_logic;
};

/**
 * View > "Games of this System" and the shelf's "Games…": every game of a system with its
 * status, in a window of its own beside the main window, not modal. The filter box, the
 * status and region choices and the column headings hand their changes to GamesLogic; Enter or
 * a double-click on a line opens the folder that holds it; Escape closes the window.
 */
class TGames : public QWidget {
    Q_OBJECT
public:
    TGames(const curator& state, Desktop& desktop, QWidget* parent = nullptr);

    GamesLogic& logic() { return m_logic; }
    GamesModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }

    /** Reads the games of the system at a selector position and shows the window with them. */
    void openSystem(int position);
    /** Shows the logic's lines (a new table, the filter's choices reset). */
    void showLines();

    /** Runs once the window shows the lines of a run of our tool, which wrote the system's lists anew. */
    std::function<void()> onListed;

private:
    void applyFilter();
    void showCounts();
    void openCurrent();

    GamesLogic m_logic;
    GamesModel* m_model;
    QLabel* m_source;
    QLineEdit* m_filter;
    QComboBox* m_status;
    QComboBox* m_region;
    QTableView* m_table;
    QLabel* m_counts;
    QPushButton* m_open;
    /** Each column's width to begin with. */
    std::array<int, kGameColumnCount> m_widths{};
    bool m_sized = false;
};

}  // namespace sw
