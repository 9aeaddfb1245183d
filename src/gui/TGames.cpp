// SPDX-License-Identifier: GPL-3.0-or-later
#include "TGames.h"

#include "GuiText.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace sw {

namespace {

/** The status choices of the filter, after "All statuses", with the status each stands for. */
constexpr GameStatus kStatusChoices[] = {GameStatus::had, GameStatus::misnamed, GameStatus::incomplete, GameStatus::missing,
                                         GameStatus::duplicate};

/** A text as wide as a column starts out (the Game column takes the room left). */
QString columnSample(GameColumn column) {
    // These texts are measured by the TGames constructor and not shown. The switch has no default,
    // so a compiler can warn when a new column lacks a sample.
    switch (column) {
    case GameColumn::game: return QString(30, QLatin1Char('n'));
    case GameColumn::status: return QStringLiteral("incomplete");
    case GameColumn::path: return QString(32, QLatin1Char('n'));
    case GameColumn::roms: return QStringLiteral("10/10");
    case GameColumn::missingRoms: return QString(18, QLatin1Char('n'));
    case GameColumn::regions: return QStringLiteral("USA; EUR");
    case GameColumn::languages: return QStringLiteral("En; Fr; De");
    case GameColumn::chosen: return QStringLiteral("yes");
    case GameColumn::better: return QString(28, QLatin1Char('n'));
    }
    // An empty sample has no width, so the column's title would set the width instead.
    return {};
}

}  // namespace

// The model holds no lines of its own. A row number is a position in the logic's visible lines, so
// the logic must outlive any use of the model, and a change of those lines has to be followed or
// enclosed by a model reset.
GamesModel::GamesModel(GamesLogic& logic, QObject* parent) : QAbstractTableModel(parent), m_logic(logic) {}

int GamesModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_logic.visible.size());
}

int GamesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kGameColumnCount; }

QVariant GamesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const GameLine* line = m_logic.line(static_cast<std::size_t>(index.row()));
    // A row for which the logic has no line gives an empty cell, which also covers a view asking
    // with an old row number.
    if (!line) return {};
    const auto column = static_cast<GameColumn>(index.column());
    if (role == Qt::DisplayRole) return displayText(gameCell(*line, column));
    if (role == Qt::ToolTipRole) {
        // The long cells whole: a path of several files, the missing ROMs, the game's name.
        if (column == GameColumn::path || column == GameColumn::missingRoms || column == GameColumn::game ||
            column == GameColumn::better) {
            const std::string_view text = gameCell(*line, column);
            // An empty cell falls through to the end and gets no tooltip.
            if (!text.empty()) return displayText(text);
        }
        if (column == GameColumn::status && line->status == GameStatus::misnamed)
            return QStringLiteral("Had, but its file is not named after the game");
    }
    return {};
}

QVariant GamesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kGameColumnCount) return {};
    return displayText(gameColumnTitle(static_cast<GameColumn>(section)));
}

void GamesModel::sort(int column, Qt::SortOrder order) {
    // A negative column is let through on purpose: it is how the header says that no column sorts.
    if (column >= kGameColumnCount) return;
    beginResetModel();
    // Column -1 becomes an empty option, which asks the logic for the report's own order. Column 0
    // in descending order becomes the first GameColumn and true.
    m_logic.sortBy(column < 0 ? std::nullopt : std::optional(static_cast<GameColumn>(column)), order == Qt::DescendingOrder);
    endResetModel();
}

void GamesModel::reload() {
    // The logic has replaced its lines before this call, so nothing stands between the two halves.
    // The reset makes the view drop its current line and selection, which the caller has to set
    // again.
    beginResetModel();
    endResetModel();
}

void GamesModel::update(const std::function<void()>& change) {
    // The change runs inside the reset, so the view does not work with old row numbers while the
    // lines are being replaced.
    beginResetModel();
    change();
    endResetModel();
}

// m_logic is declared before m_model in the class, so it is complete when the model takes its
// reference. The widgets are made once here, and showLines() fills them for each system opened.
TGames::TGames(const curator& state, Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), m_logic(state, desktop), m_model(new GamesModel(m_logic, this)) {
    setObjectName(QStringLiteral("games"));
    setWindowTitle(QStringLiteral("Games"));

    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("sourcelb"));
    m_source->setWordWrap(true);
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setPlaceholderText(QStringLiteral("A part of a game's name or file"));
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(m_filter);
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->addItem(QStringLiteral("All statuses"));
    // Item 0 is "All statuses", so item n stands for kStatusChoices[n - 1]. applyFilter() counts
    // on this order.
    for (GameStatus status : kStatusChoices) m_status->addItem(displayText(gameStatusText(status)));
    auto* statusLabel = new QLabel(QStringLiteral("&Status:"), this);
    statusLabel->setBuddy(m_status);
    m_region = new QComboBox(this);
    m_region->setObjectName(QStringLiteral("region"));
    // Both choices may narrow to a few letters, so the window fits a small screen.
    for (QComboBox* box : {m_status, m_region}) {
        // Otherwise the longest region or status would set the least width of the box.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
    }
    auto* regionLabel = new QLabel(QStringLiteral("&Region:"), this);
    regionLabel->setBuddy(m_region);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("gamesview"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    // The report's order until a heading is clicked.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the header's present indicator, so the indicator has
    // to be at -1 before this line. sort() then receives -1 and keeps the report's order.
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(static_cast<int>(GameColumn::game), QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(3 * m_table->fontMetrics().averageCharWidth());
    // Every line is one text line high: the view never measures 100,000 of them.
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    const QFontMetrics metrics = m_table->fontMetrics();
    const QFontMetrics headings = m_table->horizontalHeader()->fontMetrics();
    for (int column = 0; column < kGameColumnCount; ++column) {
        const auto which = static_cast<GameColumn>(column);
        // The wider of the sample and the title counts, the title with 16 pixels more. A sample of
        // 80 pixels and a title of 60 give max(80, 76) = 80, and with the margin below the column
        // becomes 96 wide.
        const int text = std::max(metrics.horizontalAdvance(columnSample(which)), headings.horizontalAdvance(displayText(gameColumnTitle(which))) + 16);
        // Kept for showLines(), which adds up these widths for the window's first size. The Game
        // column's real width cannot serve there, as it stretches with the window.
        m_widths[static_cast<std::size_t>(column)] = text + 16;
        m_table->setColumnWidth(column, text + 16);
    }
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // No proxy model lies between the view and GamesModel, so the view's row is the logic's
        // position even after sorting or filtering.
        if (index.isValid()) m_logic.rowDblClick(static_cast<std::size_t>(index.row()));
    });
    auto* openOnEnter = new QAction(m_table);
    openOnEnter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The keys work while the table itself has the focus, so Enter in the filter box opens no
    // folder.
    openOnEnter->setShortcutContext(Qt::WidgetShortcut);
    connect(openOnEnter, &QAction::triggered, this, [this] { openCurrent(); });
    m_table->addAction(openOnEnter);

    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("countslb"));
    m_counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_counts->setWordWrap(true);
    m_open = new QPushButton(QStringLiteral("&Open Folder"), this);
    m_open->setObjectName(QStringLiteral("openfolder"));
    m_open->setToolTip(QStringLiteral("Open the folder that holds the chosen game (Enter, or a double-click)"));
    m_open->setAutoDefault(false);
    connect(m_open, &QPushButton::clicked, this, [this] { openCurrent(); });
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("closebutton"));
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // A plain QWidget does not close on Escape as a QDialog does, so the key needs its own
    // shortcut.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(m_region, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });

    auto* filters = new QHBoxLayout;
    filters->addWidget(filterLabel);
    filters->addWidget(m_filter, 1);
    filters->addWidget(statusLabel);
    filters->addWidget(m_status);
    filters->addWidget(regionLabel);
    filters->addWidget(m_region);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_counts, 1);
    bottom->addWidget(m_open);
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_source);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);
    setTabOrder(m_filter, m_status);
    setTabOrder(m_status, m_region);
    setTabOrder(m_region, m_table);
    setTabOrder(m_table, m_open);
    setTabOrder(m_open, closeButton);
}

void TGames::openSystem(int position) {
    // What shows the window stands in the callback, so the window stays as it is until the logic
    // calls back.
    m_logic.open(position, [this] {
        // Lines read from the system's lists wrote nothing new, so onListed is left out for them.
        // It may also be unset.
        if (!m_logic.fromLists && onListed) onListed();
        showLines();
        show();
        raise();
        activateWindow();
        m_filter->setFocus();
    });
}

void TGames::showLines() {
    setWindowTitle(displayText(m_logic.title));
    m_source->setText(displayText(m_logic.source));
    {
        // Clearing and filling these widgets would otherwise run applyFilter() several times, with
        // the choices half built. The inner braces end the blocking as soon as they are reset.
        const QSignalBlocker blockFilter(m_filter), blockStatus(m_status), blockRegion(m_region);
        m_filter->clear();
        m_status->setCurrentIndex(0);
        m_region->clear();
        m_region->addItem(QStringLiteral("All regions"));
        for (const std::string& region : m_logic.regions) m_region->addItem(displayText(region));
        m_region->setCurrentIndex(0);
        m_region->setEnabled(!m_logic.regions.empty());
    }
    // Lines taken from the lists leave these five columns hidden. The two after them follow a flag
    // of their own.
    const bool lists = m_logic.fromLists;
    for (GameColumn column : {GameColumn::path, GameColumn::roms, GameColumn::missingRoms, GameColumn::regions, GameColumn::languages})
        m_table->setColumnHidden(static_cast<int>(column), lists);
    for (GameColumn column : {GameColumn::chosen, GameColumn::better})
        m_table->setColumnHidden(static_cast<int>(column), !m_logic.onegameColumns);
    // The order chosen last stays: the logic sorted the new lines by it.
    m_model->reload();
    // The reset has dropped the current line. With the first one chosen, Enter and Open Folder
    // have a game to act on at once.
    if (m_model->rowCount() > 0) m_table->setCurrentIndex(m_model->index(0, 0));
    showCounts();
    if (!m_sized) {
        m_sized = true;
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1440, 1000);
        // Every column the first time, within the screen; later the user's size stays.
        const int margins = layout() ? layout()->contentsMargins().left() + layout()->contentsMargins().right() : 0;
        int columns = 2 * m_table->frameWidth() + margins + m_table->verticalScrollBar()->sizeHint().width();
        for (int column = 0; column < kGameColumnCount; ++column)
            if (!m_table->isColumnHidden(column)) columns += m_widths[static_cast<std::size_t>(column)];
        // Columns that add up to 700 pixels still give a width of 900. Where 1280 by 800 is
        // available, columns of 1500 are held to 1240 wide, and the height becomes min(760, 740) =
        // 740.
        resize(std::min(std::max(columns, 900), screen.width() - 40), std::min(760, screen.height() - 60));
    }
}

void TGames::applyFilter() {
    std::optional<GameStatus> status;
    // Item 0, or no item, leaves the status empty, which means no narrowing. Item 2 gives
    // kStatusChoices[1], misnamed.
    if (const int chosen = m_status->currentIndex(); chosen > 0) status = kStatusChoices[chosen - 1];
    std::string region;
    // The box was filled from the logic's regions in their order, one item later because of "All
    // regions". The upper bound keeps the index valid should the two differ in length.
    if (const int chosen = m_region->currentIndex(); chosen > 0 && static_cast<std::size_t>(chosen) <= m_logic.regions.size())
        region = m_logic.regions[static_cast<std::size_t>(chosen - 1)];
    // The lambda may capture by reference, because update() runs it before returning.
    m_model->update([&] { m_logic.setFilter(m_filter->text().toStdString(), status, region); });
    if (m_model->rowCount() > 0) m_table->setCurrentIndex(m_model->index(0, 0));
    showCounts();
}

void TGames::showCounts() {
    m_counts->setText(displayText(m_logic.countsText()));
    // Without lines there is no current one, and the button would do nothing.
    m_open->setEnabled(m_model->rowCount() > 0);
}

void TGames::openCurrent() {
    const QModelIndex current = m_table->currentIndex();
    if (current.isValid()) m_logic.rowDblClick(static_cast<std::size_t>(current.row()));
}

}  // namespace sw
