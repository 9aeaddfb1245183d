// SPDX-License-Identifier: GPL-3.0-or-later
#include "TShelf.h"

#include "GuiText.h"
#include "PaletteColours.h"

#include <QAction>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace sw {

namespace {

enum Column { cSystem, cTool, cRomdir, cDat, cHad, cKnown, cComplete, cLastrun, cBetter, cCount };

/** Where a line's completeness is kept for the bar: tenths of a percent. */
constexpr int kPermilleRole = Qt::UserRole + 1;
/** A cell's value for sorting: a number, or nothing to sort by the text. */
constexpr int kSortRole = Qt::UserRole + 2;
/** The line's ShelfLine::Tone. */
constexpr int kToneRole = Qt::UserRole + 3;
/** The line's index in ShelfLogic::rows; -1 for the totals. */
constexpr int kRowRole = Qt::UserRole + 4;

/** The widest a column of names or paths opens; the whole text is in its tooltip. */
constexpr int kTextColumnWidth = 280;
/** The narrowest such a column is made to fit the window into the screen. */
constexpr int kNarrowTextColumn = 120;
/** The completeness column: room for the bar and its percentage. */
constexpr int kBarWidth = 150;

/**
 * A line that sorts by value: numbers and times as numbers, names by the user's collation.
 * The totals stay the last line in either order.
 */
class ShelfItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override {
        const bool descending = treeWidget() && treeWidget()->header()->sortIndicatorOrder() == Qt::DescendingOrder;
        const bool totals = data(0, kRowRole).toInt() < 0;
        const bool otherTotals = other.data(0, kRowRole).toInt() < 0;
        if (totals != otherTotals) return totals ? descending : !descending;
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, kSortRole);
        const QVariant theirs = other.data(column, kSortRole);
        if (mine.isValid() || theirs.isValid()) {
            // A line without a value (never run) comes before every value.
            const qint64 a = mine.isValid() ? mine.toLongLong() : std::numeric_limits<qint64>::min();
            const qint64 b = theirs.isValid() ? theirs.toLongLong() : std::numeric_limits<qint64>::min();
            if (a != b) return a < b;
        } else if (const int order = text(column).localeAwareCompare(other.text(column)); order != 0) {
            return order < 0;
        }
        // Equal cells keep the selector's order.
        return data(0, kRowRole).toInt() < other.data(0, kRowRole).toInt();
    }
};

/**
 * Draws a line in its tone (a line without a run in the palette's disabled text, a problem in
 * the error red) and the completeness as the style's own progress bar with the percentage in it.
 */
class ShelfDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QVariant permille = index.data(kPermilleRole);
        if (!permille.isValid()) {
            opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            return;
        }
        QStyleOptionProgressBar bar;
        bar.initFrom(opt.widget);
        bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        bar.direction = opt.direction;
        bar.fontMetrics = QFontMetrics(opt.font);
        bar.rect = opt.rect.adjusted(2, 2, -2, -2);
        bar.minimum = 0;
        bar.maximum = 1000;
        bar.progress = permille.toInt();
        bar.text = opt.text;
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        painter->save();
        painter->setFont(opt.font);
        opt.widget->style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, opt.widget);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(kPermilleRole).isValid()) size.setHeight(std::max(size.height(), option.fontMetrics.height() + 6));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // A path keeps its start and its last folder, the name that tells systems apart.
        option->textElideMode = index.column() == cRomdir ? Qt::ElideMiddle : Qt::ElideRight;
        const auto tone = static_cast<ShelfLine::Tone>(index.data(kToneRole).toInt());
        QColor colour;
        if (tone == ShelfLine::Tone::notRun && index.column() != cSystem)
            colour = option->palette.color(QPalette::Disabled, QPalette::Text);
        else if (tone == ShelfLine::Tone::error && index.column() == cComplete)
            colour = errorTextColour(option->palette);
        // A selected line keeps the highlight's text colour, which reads on the highlight.
        if (colour.isValid()) option->palette.setColor(QPalette::Text, colour);
    }
};

void setNumber(QTreeWidgetItem* item, int column, const std::string& text) {
    if (text.empty()) return;
    item->setData(column, kSortRole, QVariant::fromValue<qint64>(std::stoll(text)));
}

void fill(QTreeWidgetItem* item, const ShelfLine& line, int row) {
    const ShelfCells& c = line.cells;
    item->setText(cSystem, displayText(line.system));
    item->setText(cTool, displayText(line.tool));
    item->setText(cRomdir, displayText(line.romdirShown.empty() ? line.romdir : line.romdirShown));
    item->setText(cDat, displayText(c.dat));
    item->setText(cHad, QString::fromStdString(c.had));
    item->setText(cKnown, QString::fromStdString(c.known));
    // A system without a bar shows why: never run, no folder, or its problem.
    item->setText(cComplete, displayText(line.permille ? c.percent : c.state));
    item->setText(cLastrun, displayText(line.lastrun.text));
    item->setText(cBetter, QString::fromStdString(c.better));
    for (int column = 0; column < cCount; ++column) {
        item->setData(column, kToneRole, static_cast<int>(line.tone));
        item->setData(column, kRowRole, row);
    }
    if (line.permille) item->setData(cComplete, kPermilleRole, *line.permille);
    setNumber(item, cHad, c.had);
    setNumber(item, cKnown, c.known);
    setNumber(item, cBetter, c.better);
    // A line without a bar sorts below every percentage, a problem below a mere "never run".
    item->setData(cComplete, kSortRole, QVariant::fromValue<qint64>(line.permille ? *line.permille : line.broken ? -2 : -1));
    if (line.lastrunSeconds) item->setData(cLastrun, kSortRole, QVariant::fromValue<qint64>(*line.lastrunSeconds));
    for (int column : {cHad, cKnown, cBetter}) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    item->setToolTip(cTool, displayText(line.tool));
    item->setToolTip(cRomdir, displayText(line.romdir));
    item->setToolTip(cComplete, displayText(line.completeTip));
    item->setToolTip(cDat, displayText(c.dat));
    if (!line.lastrun.tooltip.empty()) item->setToolTip(cLastrun, displayText(line.lastrun.tooltip));
    if (!c.better.empty())
        item->setToolTip(cBetter, QStringLiteral("Games with a better version than the one you have (%1Better.txt)")
                                      .arg(QString::fromStdString(c.shortname)));
}

/** A time in the user's local time and locale: the date short, the time with its seconds and zone. */
std::string localTime(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QLocale locale;
    return (locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
            locale.toString(local.time(), QLocale::LongFormat))
        .toStdString();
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
    m_table->setItemDelegate(new ShelfDelegate(m_table));
    m_table->header()->setStretchLastSection(false);
    m_table->header()->setSortIndicatorShown(true);
    // Selector order until the user picks a column.
    m_table->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_logic.formatTime = localTime;
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const auto position = m_logic.rowDblClick(lineOf(item));
        if (position && onChoose) onChoose(*position);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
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
        m_games->setEnabled(item && m_logic.rowDblClick(lineOf(item)).has_value());
    });
    connect(m_games, &QPushButton::clicked, this, [this] {
        const auto position = m_logic.rowDblClick(currentLine());
        if (position && onGames) onGames(*position);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_games);
    layout->addLayout(buttons);

    m_settle->setSingleShot(true);
    m_settle->setInterval(200);
    connect(m_settle, &QTimer::timeout, this, [this] {
        if (isVisible()) refresh();
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    resize(1000, 520);
}

void TShelf::refresh() {
    m_logic.refresh();
    showLines();
    watch();
}

int TShelf::lineOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kRowRole).toInt() : -1;
}

int TShelf::currentLine() const { return lineOf(m_table->currentItem()); }

void TShelf::showLines() {
    const int current = currentLine();
    const bool hadCurrent = m_table->currentItem() != nullptr;
    // Filled unsorted, then sorted once by the column the user chose.
    m_table->setSortingEnabled(false);
    m_table->clear();
    QTreeWidgetItem* keep = nullptr;
    for (std::size_t i = 0; i < m_logic.rows.size(); ++i) {
        auto* item = new ShelfItem(m_table);
        fill(item, m_logic.rows[i], static_cast<int>(i));
        if (hadCurrent && static_cast<int>(i) == current) keep = item;
    }
    auto* totals = new ShelfItem(m_table);
    fill(totals, m_logic.totals, -1);
    if (hadCurrent && current < 0) keep = totals;
    QFont bold = totals->font(cSystem);
    bold.setBold(true);
    for (int column = 0; column < cCount; ++column) totals->setFont(column, bold);
    m_table->setSortingEnabled(true);
    if (keep) m_table->setCurrentItem(keep);
    for (int column = 0; column < cCount; ++column) {
        m_table->resizeColumnToContents(column);
        if ((column == cTool || column == cRomdir || column == cDat) && m_table->columnWidth(column) > kTextColumnWidth)
            m_table->setColumnWidth(column, kTextColumnWidth);
    }
    m_table->setColumnWidth(cComplete, std::max(kBarWidth, m_table->fontMetrics().horizontalAdvance(QStringLiteral("100.0 %")) + 40));
    if (!m_sized) {
        // Every column and line the first time, within the screen; later the user's size stays.
        m_sized = true;
        const int frame = 2 * m_table->frameWidth() + 8;
        const int chrome = frame + m_table->verticalScrollBar()->sizeHint().width();
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1600, 1000);
        // The paths and DAT names give way first, down to a width that still tells them apart;
        // the frame the window manager adds is left room for too.
        int excess = m_table->header()->length() + chrome - (screen.width() - 24);
        for (int column : {cRomdir, cDat, cTool}) {
            if (excess <= 0) break;
            const int give = std::min(excess, m_table->columnWidth(column) - kNarrowTextColumn);
            if (give <= 0) continue;
            m_table->setColumnWidth(column, m_table->columnWidth(column) - give);
            excess -= give;
        }
        const int width = m_table->header()->length() + chrome;
        const int menu = layout() && layout()->menuBar() ? layout()->menuBar()->sizeHint().height() : 0;
        const int buttons = m_games->sizeHint().height() + (layout() ? layout()->spacing() : 0);
        const int height = menu + m_table->header()->height() + frame + m_table->horizontalScrollBar()->sizeHint().height() +
                           m_table->topLevelItemCount() * m_table->sizeHintForRow(0) + buttons;
        resize(width, height);
    }
}

void TShelf::watch() {
    // A tool replaces its reports: the file watched before is gone, so the set is made anew.
    if (const QStringList old = m_watcher->files() + m_watcher->directories(); !old.isEmpty()) m_watcher->removePaths(old);
    QStringList paths;
    for (const std::filesystem::path& path : m_logic.watched) paths << QString::fromStdString(path.string());
    if (!paths.isEmpty()) m_watcher->addPaths(paths);
}

}  // namespace sw
