// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <string>
#include <vector>

namespace sw {

/**
 * The lines of a report pane as a list model. It reads the pane's lines in place and converts
 * only the rows on screen, so a pane of a million lines shows at once.
 */
class LinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LinesModel(const std::vector<std::string>* lines, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /** The lines changed: the view starts again from the top. */
    void refresh(int rowWidth, int rowHeight);

private:
    const std::vector<std::string>* m_lines;
    QSize m_rowSize;
};

/**
 * A read-only, plain-text report pane: one row per line, no word wrap, both scroll bars, rows
 * selectable and copied with the usual keys. The right-click menu is the window's business.
 */
class ReportView : public QListView {
    Q_OBJECT
public:
    ReportView(const std::vector<std::string>* lines, QWidget* parent = nullptr);

    /** Shows the pane's lines again after they changed. */
    void refresh();
    /** The selected lines joined by line feeds (all lines when none is selected). */
    QString selectedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const std::vector<std::string>* m_lines;
    LinesModel* m_model;
};

}  // namespace sw
