// SPDX-License-Identifier: GPL-3.0-or-later
#include "TPreview.h"

#include "GuiText.h"

#include <QAbstractItemModel>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace sw {

namespace {
// Shows a plan of file steps as a two-level tree and leaves each decision to PreviewLogic. The
// model reads groups and steps straight from the logic, a proxy hides the steps the logic's filter
// rejects, and the dialog draws the result. User actions run through handle(), which calls the
// logic and then sync() to copy its captions and states back; sync() rebuilds the rows only when
// the logic's revision has moved. The logic's shown flag decides when the window may close. Model,
// proxy and dialog hold references to the logic, so it must outlive them.
enum Column { cFrom, cTo, cReason, cSystem, cCount };
}  // namespace

/**
 * The logic's groups as top-level rows and their steps below them. A group's row has the id 0,
 * a step's row its group's position plus one; the text is made when the view asks for it.
 */
class PreviewModel : public QAbstractItemModel {
public:
    PreviewModel(const PreviewLogic& logic, QObject* parent) : QAbstractItemModel(parent), m_logic(logic) {}

    // The reset pair is empty because the rows live in the logic and have already changed there.
    // It makes the proxy and the view drop indexes that still hold positions in the old groups.
    void reload() {
        beginResetModel();
        endResetModel();
    }
    /** The groups' counts changed with the filter. */
    void titlesChanged() {
        // Titles sit in column 0 of the group rows, so that range is enough. Without groups the
        // last row would be -1, hence the test.
        if (rowCount({}) > 0) emit dataChanged(index(0, 0, {}), index(rowCount({}) - 1, 0, {}), {Qt::DisplayRole});
    }

    // Null for an invalid index and for a group's row. Otherwise the id gives the group and the
    // row a place in its list of step positions: id 3, row 4 is steps()[groups()[2].rows[4]].
    const PlanStep* step(const QModelIndex& index) const {
        if (!index.isValid() || index.internalId() == 0) return nullptr;
        const auto& group = m_logic.groups()[static_cast<std::size_t>(index.internalId() - 1)];
        return &m_logic.steps()[group.rows[static_cast<std::size_t>(index.row())]];
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        // Checks the row and column against rowCount() and columnCount(), so the lookups by
        // position elsewhere stay in range.
        if (!hasIndex(row, column, parent)) return {};
        if (!parent.isValid()) return createIndex(row, column, quintptr{0});
        // The plus one keeps the first group's steps, with id 1, apart from the groups themselves,
        // with id 0.
        return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid() || child.internalId() == 0) return {};
        // Undoes the plus one of index(): a step with id 3 lies under the group in row 2. The
        // parent is given in column 0, the only column rowCount() gives children.
        return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!parent.isValid()) return static_cast<int>(m_logic.groups().size());
        // A step has no children, and a group has them under its first column only, as Qt's tree
        // models expect.
        if (parent.internalId() != 0 || parent.column() != 0) return 0;
        return static_cast<int>(m_logic.groups()[static_cast<std::size_t>(parent.row())].rows.size());
    }
    int columnCount(const QModelIndex&) const override { return cCount; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::FontRole && index.internalId() == 0) {
            // A group's row stands out from its steps.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        if (index.internalId() == 0) {
            if (index.column() != 0) return {};
            return displayText(m_logic.groups()[static_cast<std::size_t>(index.row())].title);
        }
        // Never null here: the index is valid and the id 0 was dealt with above.
        const PlanStep& s = *step(index);
        switch (index.column()) {
        case cSystem: return displayText(s.system);
        case cFrom: return displayText(s.from);
        case cTo: return displayText(s.to);
        case cReason:
            // With kinds shown, kind "Move" and reason "duplicate" read "Move: duplicate"; an
            // empty reason leaves "Move" without the colon.
            return displayText(m_logic.showsKinds() ? s.kind + (s.reason.empty() ? "" : ": " + s.reason) : s.reason);
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
        case cSystem: return QStringLiteral("System");
        case cFrom: return QStringLiteral("From");
        case cTo: return QStringLiteral("To");
        case cReason: return QStringLiteral("Reason or note");
        default: return {};
        }
    }

private:
    const PreviewLogic& m_logic;
};

namespace {

/** Keeps the steps the logic's filter keeps, and the groups that hold any of them. */
class PreviewFilter : public QSortFilterProxyModel {
public:
    PreviewFilter(const PreviewLogic& logic, PreviewModel* model, QObject* parent)
        : QSortFilterProxyModel(parent), m_logic(logic), m_model(model) {
        // Needed because filterAcceptsRow() turns down every group: with recursion an accepted
        // step brings its group along, without it the tree would be empty.
        setRecursiveFilteringEnabled(true);
        setSourceModel(model);
    }
    // The filter text lives in the logic, where the proxy cannot notice a change, and
    // invalidateFilter() is protected; so the dialog calls this after each edit.
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (!parent.isValid()) return false;  // a group is shown when one of its steps is
        const PlanStep* step = m_model->step(m_model->index(row, 0, parent));
        return step && m_logic.matches(*step);
    }

private:
    const PreviewLogic& m_logic;
    PreviewModel* m_model;
};

}  // namespace

TPreview::TPreview(PreviewLogic& logic, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      m_logic(logic) {
    setObjectName(QStringLiteral("preview"));
    setWindowTitle(displayText(PreviewLogic::caption));
    setModal(true);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    m_label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("countslb"));
    m_counts->setWordWrap(true);
    m_counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_counts->font();
    bold.setBold(true);
    m_counts->setFont(bold);
    m_systems = new QLabel(this);
    m_systems->setObjectName(QStringLiteral("systemslb"));
    m_systems->setWordWrap(true);
    m_systems->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_messages = new QLabel(this);
    m_messages->setObjectName(QStringLiteral("messageslb"));
    m_messages->setWordWrap(true);
    m_messages->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setPlaceholderText(QStringLiteral("Text in a path, a reason or a kind"));
    m_filter->setToolTip(displayText(m_logic.filter.hint));
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(m_filter);
    // textEdited comes from the user's edits and not from setText(), so sync() can write the field
    // without starting this again. The logic must have the new text before the proxy filters and
    // the titles are read. Groups that come back into view have lost their span and expansion, so
    // spanGroups() runs last.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString& text) {
        handle([this, text] { m_logic.setFilter(text.toStdString()); });
        // The header knows only the base class, as PreviewFilter is local to this file; the
        // constructor puts nothing else into m_proxy.
        static_cast<PreviewFilter*>(m_proxy)->refilter();
        m_model->titlesChanged();
        spanGroups();
    });

    m_model = new PreviewModel(m_logic, this);
    m_proxy = new PreviewFilter(m_logic, m_model, this);
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("steps"));
    m_view->setModel(m_proxy);
    // Lets the view take one row's height for all instead of measuring thousands of rows.
    m_view->setUniformRowHeights(true);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Cuts long paths in the middle, so that both the start and the file name stay readable.
    m_view->setTextElideMode(Qt::ElideMiddle);
    m_view->header()->setStretchLastSection(true);
    m_view->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->setMinimumHeight(8 * m_view->fontMetrics().height());

    auto* buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(displayText(m_logic.Button1.caption), QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("Button1"));
    m_cancel = buttons->addButton(displayText(m_logic.Button2.caption), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("Button2"));
    // Enter does not apply: changing the collection takes a deliberate press of Apply.
    m_apply->setAutoDefault(false);
    m_cancel->setDefault(true);
    // The button box's own accepted and rejected signals stay unconnected: a click reaches the
    // logic first, and handle() closes the window only if the logic agrees.
    connect(m_apply, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button1Click(); }); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button2Click(); }); });
    m_binder.bind(m_apply, m_logic.Button1, ControlBinder::enabled | ControlBinder::visible | ControlBinder::hint);
    m_binder.bind(m_cancel, m_logic.Button2, ControlBinder::enabled | ControlBinder::caption | ControlBinder::hint);
    m_binder.bindWidget(m_systems, m_logic.systemslb, ControlBinder::visible);
    m_binder.bindWidget(m_messages, m_logic.messageslb, ControlBinder::visible);
    // A run that ends while the window is open redraws it.
    m_logic.changed = [this] {
        sync();
        // The run is over: the window may close again.
        if (!m_logic.shown && isVisible()) QDialog::accept();
    };

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_counts);
    layout->addWidget(m_systems);
    layout->addWidget(m_messages);
    layout->addLayout(filterRow);
    layout->addWidget(m_view, 1);
    layout->addWidget(buttons);
    setTabOrder(m_view, m_filter);
    setTabOrder(m_filter, m_apply);
    setTabOrder(m_apply, m_cancel);
    resize(900, 560);
    // Comes last because it touches every widget made above. m_revision starts at the largest
    // std::size_t, so any other revision makes this call load the rows.
    sync();
}

// The callback captures this dialog, and the logic lives on: a run ending later would otherwise
// call into a destroyed window.
TPreview::~TPreview() { m_logic.changed = nullptr; }

void TPreview::present() {
    // clear() does not emit textEdited, so the logic's filter is untouched and sync() puts its
    // text into the field.
    m_filter->clear();
    sync();
    // Within the screen it opens on, whatever its size there.
    if (const QScreen* on = parentWidget() ? parentWidget()->screen() : screen()) {
        const QRect room = on->availableGeometry();
        // On an 800 by 600 area this gives 760 by 520; on a large one 900 by 600.
        resize(std::min(900, room.width() - 40), std::min(600, room.height() - 80));
        const QPoint centre = parentWidget() ? parentWidget()->geometry().center() : room.center();
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(centre);
        // std::clamp needs its lower bound not above its upper one, which the inner max ensures
        // when the window is wider than the room. With a room from 0 to 1365 and a width of 900,
        // the left edge stays within 0 to 465.
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() - 30)));
        move(frame.topLeft());
    }
    show();
    // Read after show(), when the layout has given the view its real width.
    const int width = m_view->viewport()->width();
    // The paths take most of the room; the system, when there are several, the last of it.
    const int system = m_logic.manySystems() ? m_view->header()->minimumSectionSize() + 40 : 0;
    // With 900 pixels and a single system, the reason gets 150 and each path 375.
    const int reason = width / 6;
    m_view->setColumnWidth(cFrom, (width - reason - system) / 2);
    m_view->setColumnWidth(cTo, (width - reason - system) / 2);
    m_view->setColumnWidth(cReason, reason);
    m_view->setFocus();
}

void TPreview::ask() {
    // The window is placed and visible before exec(), which then adds only the modal wait.
    present();
    exec();
}

void TPreview::reload() {
    // The reset comes first because it clears the view's spans, expansion and current row, which
    // the lines below set again.
    m_model->reload();
    m_view->setColumnHidden(cSystem, !m_logic.manySystems());
    spanGroups();
    if (m_proxy->rowCount() > 0) m_view->setCurrentIndex(m_proxy->index(0, 0));
    m_revision = m_logic.revision();
}

void TPreview::spanGroups() {
    // Each group's row spans the columns with its title and count.
    for (int row = 0; row < m_proxy->rowCount(); ++row) m_view->setFirstColumnSpanned(row, {}, true);
    // Also reopens groups the user had collapsed, on each reload and each filter edit.
    m_view->expandAll();
}

void TPreview::handle(const std::function<void()>& handler) {
    handler();
    sync();
    // Calls the base accept() because reject() is overridden here and would run FormClose().
    // Cancel ends this way too; ask() does not use the dialog's result.
    if (!m_logic.shown && isVisible()) QDialog::accept();
}

void TPreview::sync() {
    if (m_revision != m_logic.revision()) reload();
    m_binder.sync();
    m_label1->setText(displayText(m_logic.Label1.caption));
    m_counts->setText(displayText(m_logic.countslb.caption));
    m_systems->setText(displayText(m_logic.systemslb.caption));
    m_messages->setText(displayText(m_logic.messageslb.caption));
    const QString filter = displayText(m_logic.filter.caption);
    // Setting equal text would still move the cursor to the end while the user types in the
    // middle.
    if (m_filter->text() != filter) m_filter->setText(filter);
    m_filter->setEnabled(!m_logic.steps().empty());
}

// Escape and the window's close button arrive here. FormClose() lets the logic decide, and shown
// tells the answer.
void TPreview::reject() {
    m_logic.FormClose();
    sync();
    // While the run goes on, the window stays: it will say what the run did.
    if (!m_logic.shown) QDialog::reject();
}

}  // namespace sw
