// SPDX-License-Identifier: GPL-3.0-or-later
#include "Theneedcopyoption.h"

#include "DirectoryChooser.h"
#include "GuiText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

namespace sw {

namespace {
// Asks for a source folder, a target folder and the copy options, with all state kept in m_logic.
// The choosers, check boxes, buttons and the key filter of m_edit1 send their events through
// handle(), which runs the logic's method, redraws with sync() and closes the dialog once shown is
// false. ask() waits for that and then takes the result from the logic, not from the widgets.
QString qs(std::string_view s) { return displayText(s); }
}  // namespace

Theneedcopyoption::Theneedcopyoption(Desktop& desktop, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_logic(desktop) {
    setObjectName(QStringLiteral("heneedcopyoption"));
    setWindowTitle(qs(HeNeedCopyOptionLogic::caption));
    setModal(true);

    auto* label1 = new QLabel(qs(m_logic.Label1.caption), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_from = new DirectoryChooser("DriveComboBox1", "DirectoryListBox1", this);
    label1->setBuddy(m_from->tree());
    auto* label2 = new QLabel(qs(m_logic.Label2.caption), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_to = new DirectoryChooser("DriveComboBox2", "DirectoryListBox2", this);
    label2->setBuddy(m_to->tree());
    // The whole chosen path under each tree, as the main window shows its own.
    for (auto [label, name] : {std::pair{&m_fromPath, "DirectoryPath1"}, std::pair{&m_toPath, "DirectoryPath2"}}) {
        *label = new QLabel(this);
        (*label)->setObjectName(QString::fromLatin1(name));
        (*label)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        (*label)->setWordWrap(true);
        (*label)->setMaximumWidth(m_from->sizeHint().width());
    }
    // The chosen value is copied into the handler, so it does not depend on the chooser's own data
    // while the logic runs. The same holds for the three hooks below.
    m_from->volumeChosen = [this](const auto& v) { handle([this, v] { m_logic.DriveComboBox1Change(v); }); };
    m_from->directoryChosen = [this](const auto& d) { handle([this, d] { m_logic.DirectoryListBox1Change(d); }); };
    m_to->volumeChosen = [this](const auto& v) { handle([this, v] { m_logic.DriveComboBox2Change(v); }); };
    m_to->directoryChosen = [this](const auto& d) { handle([this, d] { m_logic.DirectoryListBox2Change(d); }); };

    m_checkBox1 = new QCheckBox(qs(m_logic.CheckBox1.caption), this);
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    // clicked() reports only what the user does, so the check mark set by sync() does not come
    // back as a new event.
    connect(m_checkBox1, &QCheckBox::clicked, this, [this](bool on) { handle([this, on] { m_logic.setCheckBox1(on); }); });
    m_checkBox2 = new QCheckBox(qs(m_logic.CheckBox2.caption), this);
    m_checkBox2->setObjectName(QStringLiteral("CheckBox2"));
    connect(m_checkBox2, &QCheckBox::clicked, this, [this](bool on) { handle([this, on] { m_logic.setCheckBox2(on); }); });
    m_edit1 = new QLineEdit(this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    // The field holds one character at most, though its width leaves room for two wide letters.
    m_edit1->setMaxLength(1);
    m_edit1->setFixedWidth(m_edit1->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 12);
    m_edit1->setContextMenuPolicy(Qt::NoContextMenu);  // no paste around the key filter
    // Key presses now reach eventFilter() before the line edit sees them.
    m_edit1->installEventFilter(this);

    m_button1 = new QPushButton(qs(m_logic.Button1.caption), this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setDefault(true);
    connect(m_button1, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button1Click(); }); });
    m_button2 = new QPushButton(qs(m_logic.Button2.caption), this);
    m_button2->setObjectName(QStringLiteral("Button2"));
    m_button2->setAutoDefault(false);
    connect(m_button2, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button2Click(); }); });
    m_binder.bind(m_checkBox1, m_logic.CheckBox1, ControlBinder::checked | ControlBinder::enabled);
    m_binder.bind(m_checkBox2, m_logic.CheckBox2, ControlBinder::checked | ControlBinder::enabled);
    m_binder.bindWidget(m_edit1, m_logic.Edit1, ControlBinder::enabled);
    // The text is bound in one direction only, from the logic to the widget. Input comes in
    // through eventFilter(), so there is no textEdited connection.
    m_binder.bind(m_edit1, m_logic.Edit1Text);
    m_binder.bind(m_button1, m_logic.Button1, ControlBinder::enabled);
    m_binder.bind(m_button2, m_logic.Button2, ControlBinder::enabled);

    auto* choosers = new QGridLayout;
    choosers->addWidget(label1, 0, 0);
    choosers->addWidget(m_from, 1, 0);
    choosers->addWidget(label2, 0, 1);
    choosers->addWidget(m_to, 1, 1);
    choosers->addWidget(m_fromPath, 2, 0);
    choosers->addWidget(m_toPath, 2, 1);
    auto* sep = new QHBoxLayout;
    sep->addWidget(m_checkBox2);
    sep->addWidget(m_edit1);
    sep->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_button1);
    buttons->addWidget(m_button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choosers, 1);
    layout->addWidget(m_checkBox1);
    layout->addLayout(sep);
    layout->addLayout(buttons);
    // Keeps the dialog at the size its layout asks for: the user cannot resize it, and it follows
    // when the content needs more room.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each call puts its second widget right after its first, so the pairs must stay a chain in
    // this order: source, target, check boxes, Edit1, buttons.
    setTabOrder(m_from->volumes(), m_from->tree());
    setTabOrder(m_from->tree(), m_to->volumes());
    setTabOrder(m_to->volumes(), m_to->tree());
    setTabOrder(m_to->tree(), m_checkBox1);
    setTabOrder(m_checkBox1, m_checkBox2);
    setTabOrder(m_checkBox2, m_edit1);
    setTabOrder(m_edit1, m_button1);
    setTabOrder(m_button1, m_button2);
    // Has to follow the creation of both choosers and both path labels, which sync() uses without
    // a null check.
    sync();
}

void Theneedcopyoption::showModal() {
    m_logic.FormShow();
    sync();
    exec();
}

// The answer is read from the logic because the result of exec() would not tell it: handle() ends
// the dialog with accept() whichever button has cleared shown.
std::optional<CopyChoice> Theneedcopyoption::ask() {
    showModal();
    return m_logic.choice();
}

void Theneedcopyoption::handle(const std::function<void()>& handler) {
    handler();
    sync();
    // reject() would run FormClose() here as well, so a dialog closed by one of its handlers ends
    // with accept().
    if (!m_logic.shown && isVisible()) QDialog::accept();
}

// The binder knows the check boxes, the buttons and Edit1. The choosers and path labels are not
// registered with it and are set here by hand, each pair from the same logic paths, so tree and
// label agree.
void Theneedcopyoption::sync() {
    m_from->showDirectory(m_logic.DriveComboBox1, m_logic.DirectoryListBox1);
    m_to->showDirectory(m_logic.DriveComboBox2, m_logic.DirectoryListBox2);
    m_binder.sync();
    m_fromPath->setText(QString::fromStdString(m_logic.DirectoryListBox1.string()));
    m_toPath->setText(QString::fromStdString(m_logic.DirectoryListBox2.string()));
}

// FormClose() is followed by a plain sync() and not run through handle(), which could close the
// dialog with accept() first.
void Theneedcopyoption::reject() {
    // Escape and the close box (QDialog turns it into a reject): Cancel.
    m_logic.FormClose();
    sync();
    QDialog::reject();
}

bool Theneedcopyoption::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on m_edit1 are taken; its other events, such as focus and painting, go the
    // usual way.
    if (watched == m_edit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape ||
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;  // focus moves and the dialog's buttons keep working
        // Backspace and Delete both reach the logic as "\b", so it has a single erase code to deal
        // with.
        const bool erase = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        const std::string text = erase ? std::string(1, '\b') : key->text().toStdString();
        // The text is UTF-8, so one key can give several bytes: "_" arrives as one byte, "é" as
        // two. A key without text, such as Shift alone, is not passed on.
        if (!text.empty()) handle([this, text] { m_logic.Edit1KeyPress(text); });
        // Stops the key here, so the line edit does not insert it and shows only the text that
        // sync() takes from the logic.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace sw
