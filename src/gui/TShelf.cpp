// SPDX-License-Identifier: GPL-3.0-or-later
#include "TShelf.h"

#include "GuiText.h"

#include <QAction>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sw {

namespace {

// Lists each system's completeness in a table, one row per ShelfLogic line and a bold totals row
// at the end. refresh() is the whole cycle: the logic reads its data, showLines() rebuilds the
// rows and watch() registers the paths to observe. A change on disk restarts a short timer, and
// its timeout runs refresh() again while the window is visible. Double-clicks and the Games button
// turn a row into a selector position through the logic and pass it to the callbacks the owner has
// set.
enum Column { cSystem, cTool, cRomdir, cDat, cHad, cKnown, cComplete, cLastrun, cBetter, cCount };

/** Where a line's completeness is kept for the bar: tenths of a percent. */
constexpr int kPermilleRole = Qt::UserRole + 1;

/**
 * The completeness bar. The number is always written beside it, and the fill's pattern says
 * the band too (solid when complete, dense past half, hatched below), so it reads without colour.
 */
class CompletenessDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QVariant permille = index.data(kPermilleRole);
        // fill() sets this role only for lines that have a figure; the others are painted as
        // ordinary text.
        if (!permille.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With its text removed, the style draws just the cell's background and selection; the
        // number is painted after the bar.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const int value = permille.toInt();
        const QFontMetrics metrics(opt.font);
        // Room for the longest number in every row, so that the bars are equally long and can be
        // compared.
        const int textWidth = metrics.horizontalAdvance(QStringLiteral("100.0 %")) + 8;
        const QRect bar = opt.rect.adjusted(3, 4, -textWidth, -4);
        // 999, that is 99.9 %, still gets the middle band; only 1000 counts as complete, and 500
        // already belongs to the middle.
        QColor colour = value >= 1000 ? QColor(46, 139, 87) : value >= 500 ? QColor(218, 165, 32) : QColor(205, 92, 92);
        const Qt::BrushStyle pattern = value >= 1000 ? Qt::SolidPattern : value >= 500 ? Qt::Dense3Pattern : Qt::BDiagPattern;
        painter->save();
        painter->setPen(opt.palette.color(QPalette::Mid));
        painter->setBrush(opt.palette.color(QPalette::Base));
        // A one-pixel outline reaches one pixel past the rectangle's right and bottom, so both are
        // drawn in by one.
        painter->drawRect(bar.adjusted(0, 0, -1, -1));
        // The outline takes two pixels: a bar 102 wide at 755 fills 100 * 755 / 1000 = 75. The
        // product is made in long long so that it cannot overflow. Zero, or a column too narrow
        // for a bar, gives no fill.
        const int filled = static_cast<int>(static_cast<long long>(bar.width() - 2) * value / 1000);
        if (filled > 0) painter->fillRect(QRect(bar.left() + 1, bar.top() + 1, filled, bar.height() - 2), QBrush(colour, pattern));
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(opt.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Columns are sized to their contents, and the text alone would leave hardly any room for
        // the bar.
        if (index.data(kPermilleRole).isValid()) size.setWidth(std::max(size.width(), 190));
        return size;
    }
};

// Serves the system lines and the totals line alike. The item must be new: a line without a figure
// does not clear the role left by an earlier one.
void fill(QTreeWidgetItem* item, const ShelfLine& line) {
    const ShelfCells& c = line.cells;
    item->setText(cSystem, displayText(line.system));
    item->setText(cTool, displayText(line.tool));
    item->setText(cRomdir, displayText(line.romdir));
    item->setText(cDat, displayText(c.dat));
    item->setText(cHad, QString::fromStdString(c.had));
    item->setText(cKnown, QString::fromStdString(c.known));
    // A system without a bar shows why: never run, no folder, or its problem.
    item->setText(cComplete, displayText(line.permille ? c.percent : c.state));
    item->setText(cLastrun, QString::fromStdString(c.lastrun));
    item->setText(cBetter, QString::fromStdString(c.better));
    if (line.permille) item->setData(cComplete, kPermilleRole, *line.permille);
    for (int column : {cHad, cKnown, cBetter}) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // Where the cell shows the percentage, the state can be read only here.
    item->setToolTip(cComplete, displayText(c.state));
    item->setToolTip(cDat, displayText(c.dat));
    if (!c.better.empty())
        item->setToolTip(cBetter, QStringLiteral("Games with a better version than the one you have (%1Better.txt)")
                                      .arg(QString::fromStdString(c.shortname)));
    if (line.broken) item->setForeground(cComplete, QColor(178, 34, 34));
}

}  // namespace

TShelf::TShelf(const curator& state, Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), m_logic(state, desktop), m_table(new QTreeWidget(this)),
      m_watcher(new QFileSystemWatcher(this)), m_settle(new QTimer(this)) {
    setObjectName(QStringLiteral("shelf"));
    setWindowTitle(QStringLiteral("Shelf"));
    m_table->setObjectName(QStringLiteral("shelfrows"));
    m_table->setColumnCount(cCount);
    m_table->setHeaderLabels({QStringLiteral("System"), QStringLiteral("Tool"), QStringLiteral("ROM folder"),
                              QStringLiteral("DAT"), QStringLiteral("Had"), QStringLiteral("Known"),
                              QStringLiteral("Complete"), QStringLiteral("Last run"), QStringLiteral("Better")});
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setAlternatingRowColors(true);
    // The view does not take ownership of a delegate, so the table is made its parent.
    m_table->setItemDelegateForColumn(cComplete, new CompletenessDelegate(m_table));
    // showLines() takes the header's length as the sum of the fitted columns; a stretched last
    // section would falsify it.
    m_table->header()->setStretchLastSection(false);
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const auto position = m_logic.rowDblClick(m_table->indexOfTopLevelItem(item));
        // Nothing happens for a row without a selector position, or while the owner has set no
        // callback.
        if (position && onChoose) onChoose(*position);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    // Has no text here, because the main window binds the action to its own item's control.
    m_addRoms = file->addAction(QString());
    m_addRoms->setObjectName(QStringLiteral("AddRoms1"));
    layout->setMenuBar(bar);
    layout->addWidget(m_table);
    // Every game of the chosen system, in a window of its own; a double-click still chooses the system.
    m_games = new QPushButton(QStringLiteral("&Games\u2026"), this);
    m_games->setObjectName(QStringLiteral("gamesbutton"));
    m_games->setToolTip(QStringLiteral("Every game of the chosen system's DATs, with its status"));
    m_games->setEnabled(false);
    connect(m_table, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // rowDblClick() serves as a query here, so the button is enabled for just those rows on
        // which its click would find a position.
        m_games->setEnabled(item && m_logic.rowDblClick(m_table->indexOfTopLevelItem(item)).has_value());
    });
    connect(m_games, &QPushButton::clicked, this, [this] {
        // Without a current item the index is -1, and the logic is asked with that.
        const auto position = m_logic.rowDblClick(m_table->indexOfTopLevelItem(m_table->currentItem()));
        if (position && onGames) onGames(*position);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_games);
    layout->addLayout(buttons);

    // Each start() sets the wait back to the full 200 ms: changes at 0, 100 and 250 ms lead to one
    // refresh at 450 ms.
    m_settle->setSingleShot(true);
    m_settle->setInterval(200);
    connect(m_settle, &QTimer::timeout, this, [this] {
        // A change that arrives while the window is hidden is not read, so whoever shows it again
        // has to call refresh().
        if (isVisible()) refresh();
    });
    // The timer's start() is overloaded and the signal carries a path; qOverload picks the version
    // without arguments, which keeps the interval set above.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    resize(1000, 520);
}

void TShelf::refresh() {
    // Must come first: it renews the lines, the totals and the watched paths that the next two
    // calls read.
    m_logic.refresh();
    showLines();
    watch();
}

void TShelf::showLines() {
    // Kept as a row number because clear() deletes the items; -1 means that no row was current.
    const int current = m_table->indexOfTopLevelItem(m_table->currentItem());
    m_table->clear();
    // Constructing the item with the table as parent appends it and hands it over to the table.
    for (const ShelfLine& line : m_logic.rows) fill(new QTreeWidgetItem(m_table), line);
    auto* totals = new QTreeWidgetItem(m_table);
    fill(totals, m_logic.totals);
    // Replaces the last run that fill() wrote: the totals line shows its state text in this
    // column.
    totals->setText(cLastrun, displayText(m_logic.totals.cells.state));
    QFont bold = totals->font(cSystem);
    bold.setBold(true);
    for (int column = 0; column < cCount; ++column) totals->setFont(column, bold);
    // The list may have become shorter, so the old row is checked before it is made current again.
    if (current >= 0 && current < m_table->topLevelItemCount()) m_table->setCurrentItem(m_table->topLevelItem(current));
    for (int column = 0; column < cCount; ++column) m_table->resizeColumnToContents(column);
    if (!m_sized) {
        // Every column and line the first time, within the screen; later the user's size stays.
        m_sized = true;
        const int frame = 2 * m_table->frameWidth() + 8;
        const int width = m_table->header()->length() + frame + m_table->verticalScrollBar()->sizeHint().width();
        // The menu bar and the button row lie inside the window, so their heights are added to the
        // table's.
        const int menu = layout() && layout()->menuBar() ? layout()->menuBar()->sizeHint().height() : 0;
        const int buttons = m_games->sizeHint().height() + (layout() ? layout()->spacing() : 0);
        // Rows are uniform, so the first one's height times their number is enough; the totals row
        // ensures that there is a first one.
        const int height = menu + m_table->header()->height() + frame + m_table->horizontalScrollBar()->sizeHint().height() +
                           m_table->topLevelItemCount() * m_table->sizeHintForRow(0) + buttons;
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1600, 1000);
        // Leaves 40 pixels of the screen free each way; a longer table scrolls.
        resize(std::min(width, screen.width() - 40), std::min(height, screen.height() - 40));
    }
}

void TShelf::watch() {
    // A tool replaces its reports: the file watched before is gone, so the set is made anew.
    if (const QStringList old = m_watcher->files() + m_watcher->directories(); !old.isEmpty()) m_watcher->removePaths(old);
    QStringList paths;
    for (const std::filesystem::path& path : m_logic.watched) paths << QString::fromStdString(path.string());
    // Qt logs a warning when given an empty list, here as in removePaths() above.
    if (!paths.isEmpty()) m_watcher->addPaths(paths);
}

}  // namespace sw
