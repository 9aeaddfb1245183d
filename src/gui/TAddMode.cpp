// SPDX-License-Identifier: GPL-3.0-or-later
#include "TAddMode.h"

#include "GuiText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sw {

// Asks whether files are to be copied, moved or linked, with the state kept in m_logic and the
// widgets as its view. A click runs a logic handler through handle(), which copies the logic's
// state back with sync() and closes the dialog once the logic's shown flag is off. ask() resets
// the logic, runs the dialog modally and returns the logic's choice.
TAddMode::TAddMode(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("addmode"));
    setWindowTitle(displayText(AddModeLogic::caption));
    setModal(true);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    m_label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    const std::pair<Control*, AddMode> radios[] = {
        {&m_logic.copyradio, AddMode::copy}, {&m_logic.moveradio, AddMode::move}, {&m_logic.linkradio, AddMode::link}};
    static const char* const kNames[] = {"copyradio", "moveradio", "linkradio"};
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < std::size(radios); ++i) {
        auto* radio = new QRadioButton(displayText(radios[i].first->caption), this);
        radio->setObjectName(QString::fromLatin1(kNames[i]));
        // Exclusive, so the arrow keys move between them; the logic still decides which one is checked.
        radio->setAutoExclusive(true);
        // A copy for the lambda below, which outlives the radios array and the loop.
        const AddMode mode = radios[i].second;
        // clicked comes from the user's action and not from a check set in code, so the sync()
        // that follows cannot start the handler again.
        connect(radio, &QRadioButton::clicked, this, [this, mode] { handle([this, mode] { m_logic.checkMode(mode); }); });
        m_binder.bind(radio, *radios[i].first);
        layout->addWidget(radio);
        if (previous) setTabOrder(previous, radio);
        previous = radio;
    }

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(displayText(m_logic.Button1.caption), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(displayText(m_logic.Button2.caption), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(ok, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button1Click(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button2Click(); }); });
    m_binder.bind(ok, m_logic.Button1, ControlBinder::enabled);
    m_binder.bind(cancel, m_logic.Button2, ControlBinder::enabled);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    setMinimumWidth(440);
    sync();
}

std::optional<AddMode> TAddMode::ask(const std::filesystem::path& folder) {
    m_logic.FormShow(folder);
    sync();
    if (auto* first = findChild<QRadioButton*>(QStringLiteral("copyradio"))) first->setFocus();
    exec();
    // exec()'s result says nothing here: handle() closes with accept() whichever button was
    // pressed.
    return m_logic.choice();
}

void TAddMode::handle(const std::function<void()>& handler) {
    handler();
    sync();
    // The button box's own accepted and rejected signals are not connected, so this is where a
    // button closes the dialog.
    if (!m_logic.shown && isVisible()) QDialog::accept();
}

void TAddMode::sync() {
    m_binder.sync();
    m_label1->setText(displayText(m_logic.Label1.caption));
}

// Escape and the title bar's close button come here without passing handle(), so the logic is told
// first.
void TAddMode::reject() {
    m_logic.FormClose();
    sync();
    QDialog::reject();
}

}  // namespace sw
