// SPDX-License-Identifier: GPL-3.0-or-later
#include "TOneGame.h"

#include "GuiText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace sw {

// Builds a modal dialog over a logic object that holds all the state, with the widgets showing a
// copy of it. A user event runs a lambda through handle(), which calls the logic, copies its state
// back with sync() and closes the dialog once the logic is no longer shown. The two ordered lists
// come from one builder, and their rows are refilled by syncList(), while the other controls are
// refreshed mainly through the binder. ask() is the entry point: it loads the preferences, runs
// the dialog and returns the logic's choice.
TOneGame::TOneGame(Desktop& desktop, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_logic(desktop) {
    setObjectName(QStringLiteral("onegame"));
    setWindowTitle(displayText(OneGameLogic::caption));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* check = new QCheckBox(displayText(m_logic.onegamecheck.caption), this);
    check->setObjectName(QStringLiteral("onegamecheck"));
    // clicked fires for user action only, not for setChecked(), so copying the state back cannot
    // start the handler again.
    connect(check, &QCheckBox::clicked, this, [this](bool on) { handle([this, on] { m_logic.setOnegame(on); }); });
    m_binder.bind(check, m_logic.onegamecheck);
    layout->addWidget(check);

    auto* lists = new QHBoxLayout;
    lists->addWidget(orderBox(m_logic.regions, m_regions, "regions"));
    lists->addWidget(orderBox(m_logic.languages, m_languages, "languages"));
    layout->addLayout(lists, 1);

    auto* group = new QGroupBox(displayText(m_logic.excludegroup.caption), this);
    group->setObjectName(QStringLiteral("excludegroup"));
    auto* grid = new QGridLayout(group);
    constexpr int kColumns = 4;
    for (std::size_t i = 0; i < m_logic.exclude.size(); ++i) {
        auto* box = new QCheckBox(displayText(m_logic.exclude[i].caption), group);
        box->setObjectName(QStringLiteral("exclude_") + displayText(m_logic.exclude[i].caption));
        // The index is captured by value, because the click comes long after the loop has ended.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) { handle([this, i, on] { m_logic.setExclude(i, on); }); });
        m_binder.bind(box, m_logic.exclude[i], ControlBinder::enabled | ControlBinder::checked);
        // Boxes fill the grid row by row: with four columns, index 5 lands in row 1, column 1.
        grid->addWidget(box, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
    }
    m_binder.bindWidget(group, m_logic.excludegroup, ControlBinder::enabled);
    layout->addWidget(group);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("toolnote"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_binder.bindWidget(m_note, m_logic.toolnote, ControlBinder::visible);
    layout->addWidget(m_note);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(displayText(m_logic.Button1.caption), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(displayText(m_logic.Button2.caption), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    // Both buttons go through handle(), and the box's own accepted and rejected signals stay
    // unconnected, so the logic's shown flag decides when the dialog closes.
    connect(ok, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button1Click(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button2Click(); }); });
    layout->addWidget(buttons);
    setMinimumWidth(520);
    // Must come last: it uses both list views and the note label, which are created above.
    sync();
}

// Stores the new list widget in the caller's pointer through the view reference. The lambdas keep
// a reference to the order list, so it has to be a member of the logic that lives as long as the
// dialog, not a temporary.
QWidget* TOneGame::orderBox(OrderList& list, QListWidget*& view, const char* name) {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(displayText(list.label.caption), box);
    label->setWordWrap(true);
    view = new QListWidget(box);
    view->setObjectName(QString::fromLatin1(name));
    label->setBuddy(view);
    auto* up = new QPushButton(displayText(list.up.caption), box);
    up->setObjectName(QString::fromLatin1(name) + QStringLiteral("up"));
    auto* down = new QPushButton(displayText(list.down.caption), box);
    down->setObjectName(QString::fromLatin1(name) + QStringLiteral("down"));
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(view, 1, 0, 3, 1);
    grid->addWidget(up, 1, 1);
    grid->addWidget(down, 2, 1);
    // The list spans rows 1 to 3 and the empty third row takes the spare height, which keeps the
    // two buttons together at the top.
    grid->setRowStretch(3, 1);
    QListWidget* v = view;
    connect(v, &QListWidget::currentRowChanged, this, [this, &list](int row) { handle([this, &list, row] { m_logic.selectRow(list, row); }); });
    connect(v, &QListWidget::itemChanged, this, [this, &list, v](QListWidgetItem* item) {
        // Row and check state are read before the handler runs, since the sync that follows
        // rewrites the items.
        const int row = v->row(item);
        const bool on = item->checkState() == Qt::Checked;
        handle([this, &list, row, on] { m_logic.checkRow(list, row, on); });
    });
    // The list keeps the focus, so Up and Down can be pressed again and again from the keyboard.
    connect(up, &QPushButton::clicked, this, [this, &list, v] { handle([this, &list] { m_logic.upClick(list); }); v->setFocus(); });
    connect(down, &QPushButton::clicked, this, [this, &list, v] { handle([this, &list] { m_logic.downClick(list); }); v->setFocus(); });
    m_binder.bind(up, list.up, ControlBinder::enabled);
    m_binder.bind(down, list.down, ControlBinder::enabled);
    m_binder.bindWidget(view, list.label, ControlBinder::enabled);
    m_binder.bindWidget(label, list.label, ControlBinder::enabled);
    return box;
}

// The result comes from the logic, not from exec()'s return code, because handle() closes with
// accept() whichever button was pressed.
std::optional<OneGamePreferences> TOneGame::ask(const OneGamePreferences& preferences, std::string_view foreignTool) {
    m_logic.FormShow(preferences, foreignTool);
    sync();
    if (auto* first = findChild<QCheckBox*>(QStringLiteral("onegamecheck"))) first->setFocus();
    exec();
    return m_logic.choice();
}

// The state is shown before the dialog may close. Closing needs a visible dialog, so a handler run
// while it is hidden only updates the widgets.
void TOneGame::handle(const std::function<void()>& handler) {
    handler();
    sync();
    if (!m_logic.shown && isVisible()) QDialog::accept();
}

void TOneGame::syncList(QListWidget* view, const OrderList& list) {
    // Without the blocker, setting text, check marks or the current row would emit itemChanged or
    // currentRowChanged and re-enter the handlers.
    const QSignalBlocker blocker(view);
    // Rows are rebuilt only when their number differs. Otherwise they are reused, so an item whose
    // change signal is still being delivered is not deleted under it.
    if (view->count() != static_cast<int>(list.entries.size())) {
        view->clear();
        for (std::size_t i = 0; i < list.entries.size(); ++i) view->addItem(QString());
    }
    for (int i = 0; i < view->count(); ++i) {
        const OrderEntry& entry = list.entries[static_cast<std::size_t>(i)];
        QListWidgetItem* item = view->item(i);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setText(displayText(entry.code));
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
    // An index outside the rows, such as -1, leaves the view's current row as it is.
    if (list.current >= 0 && list.current < view->count()) view->setCurrentRow(list.current);
}

void TOneGame::sync() {
    m_binder.sync();
    syncList(m_regions, m_logic.regions);
    syncList(m_languages, m_logic.languages);
    m_note->setText(displayText(m_logic.toolnote.caption));
}

// Escape and the title bar's close button arrive here without passing through handle(), so the
// logic is told of the closing first.
void TOneGame::reject() {
    m_logic.FormClose();
    sync();
    QDialog::reject();
}

}  // namespace sw
