// SPDX-License-Identifier: GPL-3.0-or-later
#include "Texpbpftp.h"

#include "DialogOwner.h"
#include "GuiText.h"
#include "QtWorkRunner.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace sw {

namespace {

// Builds the export dialog by hand and ties its widgets to the fields and Controls of m_logic,
// which holds the state and makes the decisions. A click goes through handle(): the logic's
// handler runs, sync() copies the state back onto the widgets, and the dialog closes if the logic
// has cleared shown. Typed text takes a shorter way and goes straight into its field. The runner
// reports back through two callbacks, one that moves the bar and one that runs a full sync(). The
// constructor sets the runner and the hooks, so the logic can be used as soon as it returns.
constexpr ControlBinder::Parts kButtonParts{ControlBinder::enabled | ControlBinder::checked | ControlBinder::visible};

QString qs(std::string_view s) { return displayText(s); }

QLabel* label(std::string_view text, QWidget* parent) { return new QLabel(qs(text), parent); }

/** A sunken panel of note lines, one label each. */
template <std::size_t N>
QFrame* notesPanel(const std::array<std::string_view, N>& lines, const char* name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(2);
    for (std::string_view line : lines) {
        QLabel* l = label(line, panel);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    // Takes up the spare height, so the notes stay at the top when the panel is stretched to the
    // height of the longer one.
    layout->addStretch(1);
    return panel;
}

}  // namespace

Texpbpftp::Texpbpftp(curator& state, Desktop& desktop, CategoryLoader& categories, QWidget* parent)
    : QDialog(parent), m_logic(state, desktop, categories), m_runner(new QtWorkRunner(this)), m_home(parent) {
    ExpBpftpLogic& l = m_logic;
    setObjectName(QStringLiteral("expbpftp"));
    setWindowTitle(qs(ExpBpftpLogic::caption));
    setModal(true);
    l.setRunner(*m_runner);
    // Whoever calls this hook waits until the dialog is closed, because showModal() ends in
    // exec().
    l.showModal = [this] { showModal(); };
    // m_progress is still null here. The lambda reads it only when it runs, so no work may start
    // before the constructor has made the bar.
    m_runner->onProgress = [this] { showProgress(m_progress, m_logic.ProgressBar1); };
    // A plain sync() without the closing test of handle(), so this callback refreshes the widgets
    // but does not close the dialog.
    m_runner->onFinished = [this] { sync(); };

    auto radio = [this](Control& control, const char* name, std::function<void()> handler) {
        auto* button = new QRadioButton(qs(control.caption), this);
        button->setObjectName(QString::fromLatin1(name));
        // With this off, a click on the checked button clears it on screen, until the sync() in
        // handle() copies the logic's state over it.
        button->setAutoExclusive(false);  // the logic decides which one is checked
        // The handler is copied into the slot, since the argument is gone by the time of the
        // click. clicked() is not sent when code sets the check mark, so sync() cannot start the
        // handler again.
        connect(button, &QRadioButton::clicked, this, [this, handler] { handle(handler); });
        m_binder.bind(button, control, kButtonParts);
        return button;
    };

    // The client.
    auto* ftpclientgb = new QGroupBox(qs(l.ftpclientgb.caption), this);
    ftpclientgb->setObjectName(QStringLiteral("ftpclientgb"));
    auto* clients = new QHBoxLayout(ftpclientgb);
    clients->addWidget(radio(l.bpftprb, "bpftprb", [this] { m_logic.checkBpftprb(); }));
    clients->addWidget(radio(l.leapftprb, "leapftprb", [this] { m_logic.checkLeapftprb(); }));
    clients->addStretch(1);

    // 1. The directories.
    auto* romsdir = new QLineEdit(this);
    bindEdit(romsdir, l.romsdir, "romsdir");
    auto* dirs = new QGridLayout;
    dirs->addWidget(label(ExpBpftpLogic::step1, this), 0, 0, Qt::AlignTop);
    QLabel* romsdirNote = label(ExpBpftpLogic::romsdirNotes[0], this);
    romsdirNote->setBuddy(romsdir);
    dirs->addWidget(romsdirNote, 0, 1, 1, 2);
    dirs->addWidget(romsdir, 1, 1);
    auto* romsdirEx = new QVBoxLayout;
    romsdirEx->addWidget(label(ExpBpftpLogic::romsdirNotes[1], this));
    romsdirEx->addWidget(label(ExpBpftpLogic::romsdirNotes[2], this));
    dirs->addLayout(romsdirEx, 1, 2);

    auto* localdirpn = new QWidget(this);
    localdirpn->setObjectName(QStringLiteral("localdirpn"));
    // Hiding the panel hides the note, the field and the examples inside it, so none of them needs
    // a visibility binding of its own.
    m_binder.bindWidget(localdirpn, l.localdirpn, ControlBinder::visible);
    // Its room is kept while it is hidden, so switching clients never resizes the dialog.
    QSizePolicy keepRoom = localdirpn->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    localdirpn->setSizePolicy(keepRoom);
    auto* localdir = new QLineEdit(localdirpn);
    bindEdit(localdir, l.localdir, "localdir");
    auto* local = new QGridLayout(localdirpn);
    local->setContentsMargins(0, 0, 0, 0);
    QLabel* localdirNote = label(ExpBpftpLogic::localdirNotes[0], localdirpn);
    localdirNote->setBuddy(localdir);
    local->addWidget(localdirNote, 0, 0, 1, 2);
    local->addWidget(localdir, 1, 0);
    auto* localEx = new QVBoxLayout;
    localEx->addWidget(label(ExpBpftpLogic::localdirNotes[1], localdirpn));
    localEx->addWidget(label(ExpBpftpLogic::localdirNotes[2], localdirpn));
    local->addLayout(localEx, 1, 1);
    // The same 1:1 split as columns 1 and 2 of dirs, which this panel spans, so its field and
    // examples line up with those in the row above.
    local->setColumnStretch(0, 1);
    local->setColumnStretch(1, 1);
    dirs->addWidget(localdirpn, 2, 1, 1, 2);
    dirs->setColumnStretch(1, 1);
    dirs->setColumnStretch(2, 1);

    // 2. The layout on the server.
    auto* layoutGrid = new QGridLayout;
    layoutGrid->addWidget(label(ExpBpftpLogic::step2, this), 0, 0, Qt::AlignTop);
    layoutGrid->addWidget(label(ExpBpftpLogic::step2Note, this), 0, 1);
    layoutGrid->addWidget(radio(l.RadioButton2, "RadioButton2", [this] { m_logic.checkRadioButton2(); }), 1, 1);
    layoutGrid->addWidget(radio(l.dirrd, "dirrd", [this] { m_logic.checkDirrd(); }), 2, 1);
    auto* checkBox1 = new QCheckBox(qs(l.CheckBox1.caption), this);
    checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(checkBox1, &QCheckBox::clicked, this, [this](bool on) { handle([this, on] { m_logic.setCheckBox1(on); }); });
    m_binder.bind(checkBox1, l.CheckBox1, kButtonParts);
    m_spacech = new QLineEdit(this);
    bindEdit(m_spacech, l.spacechText, "spacech");
    // The limit also cuts a longer text set by code, and the field is not told, as textEdited
    // reports only the user's edits. Values set by the logic therefore have to fit.
    m_spacech->setMaxLength(ExpBpftpLogic::spacechMaxLength);
    // Room for two wide letters and 12 pixels to spare: with an M of 9 pixels, 18 + 12 = 30.
    m_spacech->setFixedWidth(m_spacech->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 12);
    auto* sepRow = new QHBoxLayout;
    sepRow->addWidget(checkBox1);
    sepRow->addWidget(m_spacech);
    sepRow->addStretch(1);
    layoutGrid->addLayout(sepRow, 3, 1);
    auto* ext = new QLineEdit(this);
    bindEdit(ext, l.ext, "ext");
    ext->setMaxLength(ExpBpftpLogic::extMaxLength);
    ext->setFixedWidth(ext->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMM")) + 12);
    QLabel* extNote = label(ExpBpftpLogic::extNote, this);
    extNote->setBuddy(ext);
    auto* extRow = new QHBoxLayout;
    extRow->addWidget(extNote);
    extRow->addWidget(ext);
    extRow->addStretch(1);
    layoutGrid->addLayout(extRow, 4, 1);
    layoutGrid->setColumnStretch(1, 1);

    // The commands and the bar.
    auto* button1 = new QPushButton(qs(l.Button1.caption), this);
    button1->setObjectName(QStringLiteral("Button1"));
    button1->setDefault(true);
    connect(button1, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button1Click(); }); });
    m_binder.bind(button1, l.Button1, kButtonParts);
    auto* button2 = new QPushButton(qs(l.Button2.caption), this);
    button2->setObjectName(QStringLiteral("Button2"));
    // Push buttons in a QDialog are auto-default, and this one would take Enter over from Button1
    // while it has the focus.
    button2->setAutoDefault(false);
    connect(button2, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button2Click(); }); });
    m_binder.bind(button2, l.Button2, kButtonParts);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    auto* commands = new QHBoxLayout;
    commands->addWidget(button1);
    commands->addWidget(button2);
    commands->addWidget(m_progress, 1);

    // How to use the file.
    QFrame* bpftppn = notesPanel(ExpBpftpLogic::bpftpUsage, "bpftppn", this);
    QFrame* leapftppn = notesPanel(ExpBpftpLogic::leapftpUsage, "leapftppn", this);
    m_binder.bindWidget(bpftppn, l.bpftppn, ControlBinder::visible);
    m_binder.bindWidget(leapftppn, l.leapftppn, ControlBinder::visible);
    // Both panels take the room of the larger, so switching clients does not resize the dialog.
    for (QFrame* panel : {bpftppn, leapftppn}) {
        QSizePolicy keep = panel->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        panel->setSizePolicy(keep);
    }
    auto* usage = new QGridLayout;
    // Both panels lie in the same cell, so the logic must not make both visible at once, or their
    // texts would overlap.
    usage->addWidget(bpftppn, 0, 0);
    usage->addWidget(leapftppn, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ftpclientgb);
    layout->addLayout(dirs);
    layout->addSpacing(6);
    layout->addLayout(layoutGrid);
    layout->addSpacing(6);
    layout->addLayout(commands);
    layout->addSpacing(6);
    layout->addWidget(label(ExpBpftpLogic::usageNote, this));
    layout->addLayout(usage);
    setMinimumWidth(620);
    // Comes last because sync() uses m_spacech and m_progress without a null check and needs the
    // bindings to be registered.
    sync();
}

// Ties a line edit to a text of the logic in both directions: the user's edits are written to the
// field, and sync() writes the field to the widget. The field is held by reference, so it must
// live as long as the edit, as the members of m_logic do. Typing does not pass through handle(),
// so no other control is updated by it.
void Texpbpftp::bindEdit(QLineEdit* edit, std::string& field, const char* name) {
    edit->setObjectName(QString::fromLatin1(name));
    edit->setText(qs(field));
    // What the user types is the field's text; no rule hangs on it.
    connect(edit, &QLineEdit::textEdited, this, [&field](const QString& text) { field = text.toStdString(); });
    m_binder.bind(edit, field);
}

// The comparison window takes this same dialog over when it exports, so this route first gives it
// back to m_home.
void Texpbpftp::BPFTPDownloadFile1Click() {
    belongTo(this, m_home);
    m_logic.BPFTPDownloadFile1Click();
}

// FormShow() comes before sync(), so that what it changes is on the widgets when the dialog
// appears. shown must be true by the time exec() runs, or the first click would close the dialog.
void Texpbpftp::showModal() {
    m_logic.FormShow();
    sync();
    exec();
}

void Texpbpftp::handle(const std::function<void()>& handler) {
    handler();
    sync();
    // accept() and not reject(), because reject() is overridden here and would run Button2Click()
    // once more. The isVisible() test leaves a dialog that is not open alone.
    if (!m_logic.shown && isVisible()) QDialog::accept();
}

void Texpbpftp::sync() {
    m_binder.sync();
    // bindEdit() ties only the text of this field; its enabled state is kept in a separate Control
    // and is copied here.
    m_spacech->setEnabled(m_logic.spacech.enabled);
    m_progress->setVisible(m_logic.ProgressBar1.visible);
    showProgress(m_progress, m_logic.ProgressBar1);
}

// The logic hears of the closing first. Its handler is called directly, since handle() could end
// the dialog with accept() before QDialog::reject() is reached.
void Texpbpftp::reject() {
    // Escape and the close box: Close.
    m_logic.Button2Click();
    QDialog::reject();
}

}  // namespace sw
