// SPDX-License-Identifier: GPL-3.0-or-later
#include "TAddPlan.h"

#include "GuiText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace sw {

namespace {
// Shows what adding ROMs would do, as a table of counts per system, a total, messages and an
// optional list of steps, and asks for Apply or Cancel. ask() hands the plan to m_logic, fills the
// table and the steps once through showPlan(), and runs the dialog modally. Later clicks go
// through handle(), which runs the logic's handler, calls sync() for the captions and flags, and
// then either closes the dialog or makes it taller.
enum Column { cSystem, cAdded, cHad, cRefused, cCount };
}  // namespace

TAddPlan::TAddPlan(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("addplan"));
    setWindowTitle(displayText(AddPlanLogic::caption));
    setModal(true);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    m_label1->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_systems = new QTreeWidget(this);
    m_systems->setObjectName(QStringLiteral("systems"));
    m_systems->setColumnCount(cCount);
    m_systems->setHeaderLabels({QStringLiteral("System"), QStringLiteral("Added"), QStringLiteral("Already had"),
                                QStringLiteral("Refused")});
    m_systems->setRootIsDecorated(false);
    m_systems->setUniformRowHeights(true);
    m_systems->setAlternatingRowColors(true);
    m_systems->header()->setStretchLastSection(false);
    m_systems->header()->setSectionResizeMode(cSystem, QHeaderView::Stretch);

    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("totallb"));
    m_total->setWordWrap(true);
    m_total->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    m_messages = new QLabel(this);
    m_messages->setObjectName(QStringLiteral("messageslb"));
    m_messages->setWordWrap(true);
    m_messages->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_showsteps = new QCheckBox(this);
    m_showsteps->setObjectName(QStringLiteral("showsteps"));
    connect(m_showsteps, &QCheckBox::clicked, this, [this](bool on) { handle([this, on] { m_logic.setShowsteps(on); }); });
    m_steps = new QPlainTextEdit(this);
    m_steps->setObjectName(QStringLiteral("stepsview"));
    m_steps->setReadOnly(true);
    m_steps->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for eight text lines. This minimum enters the dialog's size hint while the steps are
    // visible, and handle() grows the dialog by that hint.
    m_steps->setMinimumHeight(8 * m_steps->fontMetrics().height());

    auto* buttons = new QDialogButtonBox(this);
    auto* apply = buttons->addButton(displayText(m_logic.Button1.caption), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("Button1"));
    auto* cancel = buttons->addButton(displayText(m_logic.Button2.caption), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    // Enter does not apply: changing the collection takes a deliberate press of Apply.
    apply->setAutoDefault(false);
    // The dialog's default button answers Enter from the table as well, so a stray Enter there
    // cancels.
    cancel->setDefault(true);
    connect(apply, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button1Click(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button2Click(); }); });
    m_binder.bind(apply, m_logic.Button1, ControlBinder::enabled | ControlBinder::hint);
    m_binder.bind(cancel, m_logic.Button2, ControlBinder::enabled);
    // The check box is made without a text: its caption comes from the logic through this binding.
    m_binder.bind(m_showsteps, m_logic.showsteps, ControlBinder::enabled | ControlBinder::checked | ControlBinder::caption);
    m_binder.bindWidget(m_steps, m_logic.stepsview, ControlBinder::visible);
    m_binder.bindWidget(m_messages, m_logic.messageslb, ControlBinder::visible);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    // showPlan() fixes the table's height, so spare height goes to the steps below when they are
    // visible.
    layout->addWidget(m_systems, 1);
    layout->addWidget(m_total);
    layout->addWidget(m_messages);
    layout->addWidget(m_showsteps);
    layout->addWidget(m_steps, 2);
    layout->addWidget(buttons);
    setTabOrder(m_systems, m_showsteps);
    setTabOrder(m_showsteps, m_steps);
    resize(640, 300);
    sync();
}

bool TAddPlan::ask(const AddPlan& plan, const std::filesystem::path& folder, AddMode mode, std::string_view messages) {
    // FormShow() comes first, because showPlan() reads the logic's systems and steplines, and
    // sync() its captions.
    m_logic.FormShow(plan, folder, mode, messages);
    showPlan();
    sync();
    m_systems->setFocus();
    exec();
    // Both buttons close through accept() in handle(), so the answer is taken from the logic and
    // not from exec().
    return m_logic.applied();
}

void TAddPlan::showPlan() {
    // The dialog can be asked again with another plan, so the rows of the last one go first.
    m_systems->clear();
    for (const AddSystemSummary& s : m_logic.systems) {
        auto* item = new QTreeWidgetItem(m_systems);
        item->setText(cSystem, displayText(s.displayname));
        item->setText(cAdded, QString::number(s.counts.added));
        item->setText(cHad, QString::number(s.counts.alreadyHad));
        item->setText(cRefused, QString::number(s.counts.refused));
        for (int column : {cAdded, cHad, cRefused}) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int column : {cAdded, cHad, cRefused}) m_systems->resizeColumnToContents(column);
    // As tall as its lines, up to eight of them: the room below is the steps'.
    const int lines = std::clamp(m_systems->topLevelItemCount(), 2, 8);
    // With no rows there is nothing to measure, so the height of a text line plus 4 pixels stands
    // in.
    const int row = m_systems->topLevelItemCount() > 0 ? m_systems->sizeHintForRow(0) : m_systems->fontMetrics().height() + 4;
    // With a heading of 24 pixels, rows of 20 and a frame of 1, three systems give 24 + 60 + 2 + 2
    // = 88 pixels. One system still gets two lines, and twelve get eight and a scroll bar.
    m_systems->setFixedHeight(m_systems->header()->sizeHint().height() + lines * row + 2 * m_systems->frameWidth() + 2);
    if (m_systems->topLevelItemCount() > 0) m_systems->setCurrentItem(m_systems->topLevelItem(0));
    QString steps;
    for (const std::string& line : m_logic.steplines) {
        steps += displayText(line);
        steps += QLatin1Char('\n');
    }
    m_steps->setPlainText(steps);
}

void TAddPlan::handle(const std::function<void()>& handler) {
    handler();
    sync();
    // The visibility check lets a handler run on a dialog that is not open without closing it.
    if (!m_logic.shown && isVisible()) {
        QDialog::accept();
        return;
    }
    // The steps take room of their own: the dialog grows to hold them, within the screen.
    layout()->activate();
    // Taking the larger height means that hiding the steps again does not shrink the dialog. At
    // 300 pixels with a hint of 520 it grows to 520, or to 440 where the screen has 500 available.
    const int wanted = std::max(height(), sizeHint().height());
    const int room = screen() ? screen()->availableGeometry().height() - 60 : wanted;
    if (wanted > height()) resize(width(), std::min(wanted, room));
}

void TAddPlan::sync() {
    m_binder.sync();
    m_label1->setText(displayText(m_logic.Label1.caption));
    m_total->setText(displayText(m_logic.totallb.caption));
    m_messages->setText(displayText(m_logic.messageslb.caption));
}

// Escape and the window's close button arrive here. The logic hears of it before the dialog
// closes, so applied() is read by ask() after FormClose() has run.
void TAddPlan::reject() {
    m_logic.FormClose();
    sync();
    QDialog::reject();
}

}  // namespace sw
