// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportView.h"

#include "GuiText.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <algorithm>

namespace sw {

// Shows a list of lines that belongs to someone else as a scrolling, read-only pane. View and
// model point at the same vector and copy nothing, so it must outlive both. After the lines
// change, ReportView::refresh() works out one row size and passes it to the model, whose reset
// makes the view ask data() for its rows again. Copying and the menu keys are handled in
// keyPressEvent().
LinesModel::LinesModel(const std::vector<std::string>* lines, QObject* parent)
    : QAbstractListModel(parent), m_lines(lines) {}

int LinesModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat list have no children. The count is capped
    // because Qt counts rows in int.
    return parent.isValid() ? 0 : static_cast<int>(std::min<std::size_t>(m_lines->size(), INT_MAX));
}

QVariant LinesModel::data(const QModelIndex& index, int role) const {
    // The vector can shrink before refresh() is called, so a row the view still knows may no
    // longer exist.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= m_lines->size()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            const std::string& line = (*m_lines)[static_cast<std::size_t>(index.row())];
            return displayText(line);
        }
        case Qt::SizeHintRole:
            return m_rowSize;
        default:
            return {};
    }
}

void LinesModel::refresh(int rowWidth, int rowHeight) {
    beginResetModel();
    // Set inside the reset, so the view lays out its rows with the new size. The reset also drops
    // the selection and the current row, which may point at lines that are gone.
    m_rowSize = QSize(rowWidth, rowHeight);
    endResetModel();
}

ReportView::ReportView(const std::vector<std::string>* lines, QWidget* parent)
    : QListView(parent), m_lines(lines), m_model(new LinesModel(lines, this)) {
    setModel(m_model);
    // Lets the view measure one row and use its size for the rest, which holds because data()
    // gives the same size hint for each row.
    setUniformItemSizes(true);
    // Rows are laid out 2000 at a time with event handling in between, so a long list does not
    // freeze the window.
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Right-clicks arrive as customContextMenuRequested, the signal keyPressEvent() also emits for
    // the menu keys.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Read-only, never disabled: Tab reaches it, its text keeps the palette's text colour and
    // its menu opens from the keyboard.
    setFocusPolicy(Qt::StrongFocus);
}

void ReportView::refresh() {
    // Every row gets the width of the longest line, so the horizontal scroll bar reaches the end
    // of every line without measuring each one.
    const auto longest =
        std::max_element(m_lines->begin(), m_lines->end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    const QFontMetrics metrics(font());
    int width = 0;
    // Longest is judged by bytes, which need not be the widest in pixels, so the byte count times
    // the average character width serves as a lower bound. With 200 bytes and an average of 7 the
    // width is at least 1400, and the margin below makes it 1414. The cap of 100000 keeps the
    // product within int; an empty list leaves the width at 0.
    if (longest != m_lines->end())
        width = std::max(metrics.horizontalAdvance(displayText(*longest)),
                         metrics.averageCharWidth() * static_cast<int>(std::min<std::size_t>(longest->size(), 100000)));
    m_model->refresh(width + 2 * metrics.averageCharWidth(), metrics.height() + 2);
    scrollToTop();
}

QString ReportView::selectedText() const {
    QModelIndexList rows = selectionModel()->selectedRows();
    // The selection model promises no order; sorted, rows picked as 5 then 2 are copied as 2 then
    // 5.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    if (rows.isEmpty()) {
        for (const auto& line : *m_lines) lines << displayText(line);
    } else {
        for (const auto& row : rows) lines << displayText((*m_lines)[static_cast<std::size_t>(row.row())]);
    }
    return lines.join(QLatin1Char('\n'));
}

void ReportView::keyPressEvent(QKeyEvent* event) {
    // Handled here because the base class would copy only the current row, not the whole
    // selection.
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedText());
        event->accept();
        return;
    }
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (menuKey || shiftF10) {
        // The menu opens under the current line, or at the pane's top left when none is current.
        QPoint at = viewport()->rect().topLeft() + QPoint(8, 8);
        if (const QModelIndex current = currentIndex(); current.isValid()) {
            const QRect line = visualRect(current);
            // A current line scrolled out of view leaves the menu at the top left. When the pane
            // is scrolled sideways the line's left edge is negative, so -300 counts as 0 and the
            // menu opens at x = 8.
            if (viewport()->rect().intersects(line)) at = QPoint(std::max(line.left(), 0) + 8, line.bottom());
        }
        // The position is in viewport coordinates, as it is for a right-click, so one handler can
        // map both.
        emit customContextMenuRequested(at);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace sw
