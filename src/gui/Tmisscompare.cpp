// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tmisscompare.h"

#include "DialogOwner.h"
#include "GuiText.h"
#include "QtWorkRunner.h"
#include "ReportView.h"
#include "Texpbpftp.h"
#include "Theneedcopyoption.h"

#include <QAction>
#include <QGridLayout>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace sw {

namespace {
// Builds the modal comparison window and keeps its widgets a mirror of the state held in m_logic.
// A click or menu command goes through handle(), which runs one logic handler, copies the result
// out with sync() and closes the window once the logic is no longer shown. Background work reports
// through two runner callbacks: progress moves just the bar, and the end of the work brings a full
// sync(). The two helper dialogs are reached through callbacks placed in the logic, which
// therefore needs no knowledge of the widgets.
QString qs(std::string_view s) { return displayText(s); }
}  // namespace

Tmisscompare::Tmisscompare(Desktop& desktop, CategoryLoader& categories, Texpbpftp* exporter,
                           Theneedcopyoption* copyOptions, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      m_logic(desktop, categories), m_runner(new QtWorkRunner(this)) {
    setObjectName(QStringLiteral("misscompare"));
    setWindowTitle(qs(MissCompareLogic::caption));
    setModal(true);
    m_logic.setRunner(*m_runner);
    // The callback is set only when a dialog was given. It keeps the raw pointer, so the dialog
    // must still exist whenever the logic calls it.
    if (exporter)
        m_logic.showExport = [this, exporter](const ExportSource& source) {
            belongTo(exporter, this);
            exporter->logic().open(source);
        };
    if (copyOptions)
        m_logic.askCopyOptions = [this, copyOptions] {
            belongTo(copyOptions, this);
            return copyOptions->ask();
        };
    // Progress redraws the bar alone, so panes, labels and menus are not touched at each step;
    // they catch up in the sync() when the work ends.
    m_runner->onProgress = [this] { showProgress(m_progress, m_logic.ProgressBar1); };
    m_runner->onFinished = [this] { sync(); };

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    buildMenus(bar);

    const std::array<std::pair<std::string_view, const char*>, 4> panes{
        {{MissCompareLogic::youmissCaption, "youmiss"},
         {MissCompareLogic::hemissCaption, "hemiss"},
         {MissCompareLogic::youneedCaption, "youneed"},
         {MissCompareLogic::heneedCaption, "heneed"}}};
    // One index stands for the same pane in panes, lines, kCountNames, m_panes and m_counts, and
    // in the counts and revisions that sync() reads. A change of order has to be made in all of
    // them.
    const std::array<const std::vector<std::string>*, 4> lines{&m_logic.youmiss, &m_logic.hemiss, &m_logic.youneed,
                                                               &m_logic.heneed};
    static const char* const kCountNames[] = {"youmisslb", "hemisslb", "youneedlb", "heneedlb"};
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < 4; ++i) {
        auto* caption = new QLabel(qs(panes[i].first), this);
        auto* view = new ReportView(lines[i], this);
        view->setObjectName(QString::fromLatin1(panes[i].second));
        view->setMinimumSize(300, 160);
        caption->setBuddy(view);
        auto* count = new QLabel(QStringLiteral("0"), this);
        count->setObjectName(QString::fromLatin1(kCountNames[i]));
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* head = new QHBoxLayout;
        head->addWidget(caption);
        head->addStretch(1);
        head->addWidget(count);
        // Each pane takes two grid rows, the heading and the view below it. For i = 3 the heading
        // lands in row 2, column 1 and the view in row 3, column 1.
        const int row = i < 2 ? 0 : 2;
        const int column = static_cast<int>(i % 2);
        grid->addLayout(head, row, column);
        grid->addWidget(view, row + 1, column);
        m_panes[i] = view;
        m_counts[i] = count;
    }
    // Only the rows with views stretch, so extra window height goes to the lists and not to the
    // headings.
    grid->setRowStretch(1, 1);
    grid->setRowStretch(3, 1);

    // The bar takes the button's place while work runs.
    m_button1 = new QPushButton(qs(m_logic.Button1.caption), this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setDefault(true);
    connect(m_button1, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button1Click(); }); });
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_buttonPlace = new QStackedWidget(this);
    m_buttonPlace->addWidget(m_button1);
    m_buttonPlace->addWidget(m_progress);
    // The fixed size keeps the layout still when the stack swaps the button for the bar.
    m_buttonPlace->setFixedSize(m_button1->sizeHint().width() * 2, m_button1->sizeHint().height());
    // The copy's Cancel stands beside its bar, and alone takes input while the copy runs.
    m_cancelCopy = new QPushButton(qs(m_logic.CancelCopy.caption), this);
    m_cancelCopy->setObjectName(QStringLiteral("CancelCopy"));
    m_binder.bind(m_cancelCopy, m_logic.CancelCopy);
    connect(m_cancelCopy, &QPushButton::clicked, this, [this] { handle([this] { m_logic.CancelCopyClick(); }); });
    m_runner->setStillTakesInput(m_cancelCopy);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_buttonPlace);
    bottom->addWidget(m_cancelCopy);
    bottom->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(grid, 1);
    layout->addLayout(bottom);
    m_why = new QLabel(this);
    m_why->setObjectName(QStringLiteral("Button1why"));
    m_why->setWordWrap(true);
    m_why->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_why->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_why);
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("statusbar"));
    m_status->setSizeGripEnabled(false);
    layout->addWidget(m_status);

    setTabOrder(m_panes[0], m_panes[1]);
    setTabOrder(m_panes[1], m_panes[2]);
    setTabOrder(m_panes[2], m_panes[3]);
    setTabOrder(m_panes[3], m_button1);
    resize(760, 560);
    // Has to stay last: sync() dereferences the panes, counts, button, bar, stack and reason label
    // created above.
    sync();
}

// With a null menu the action belongs to the window and the caller must add it to a bar itself.
// With a null handler it triggers nothing, yet its state still follows the control. The binding
// refers to the control, so pass one that lives as long as the window, such as a member of
// m_logic.
QAction* Tmisscompare::addAction(QMenu* menu, Control& control, const char* name,
                                 void (MissCompareLogic::*handler)()) {
    QAction* action = menu ? menu->addAction(qs(control.caption)) : new QAction(qs(control.caption), this);
    action->setObjectName(QString::fromLatin1(name));
    if (handler) connect(action, &QAction::triggered, this, [this, handler] { handle([this, handler] { (m_logic.*handler)(); }); });
    m_binder.bind(action, control, ControlBinder::enabled | ControlBinder::visible | ControlBinder::caption);
    return action;
}

void Tmisscompare::buildMenus(QMenuBar* bar) {
    MissCompareLogic& l = m_logic;
    QMenu* file = bar->addMenu(qs(l.File1.caption));
    file->setObjectName(QStringLiteral("File1"));
    addAction(file, l.OpenYourMissingList1, "OpenYourMissingList1", &MissCompareLogic::OpenYourMissingList1Click);
    addAction(file, l.OpentheirMissingList1, "OpentheirMissingList1", &MissCompareLogic::OpentheirMissingList1Click);
    addAction(file, l.CopytheFilesHeneedtoafolder1, "CopytheFilesHeneedtoafolder1",
              &MissCompareLogic::CopytheFilesHeneedtoafolder1Click);
    addAction(file, l.ExportaBulletProofFtpDownloadFile1, "ExportaBulletProofFtpDownloadFile1",
              &MissCompareLogic::ExportaBulletProofFtpDownloadFile1Click);
    file->addSeparator();
    addAction(file, l.Close1, "Close1", &MissCompareLogic::Close1Click);
    QMenu* save = bar->addMenu(qs(l.Save1.caption));
    save->setObjectName(QStringLiteral("Save1"));
    addAction(save, l.SaveTheromsyouneedfromthemtxt1, "SaveTheromsyouneedfromthemtxt1",
              &MissCompareLogic::SaveTheromsyouneedfromthemtxt1Click);
    addAction(save, l.SaveTheromstheyneedfromyoutxt1, "SaveTheromstheyneedfromyoutxt1",
              &MissCompareLogic::SaveTheromstheyneedfromyoutxt1Click);
    // Two items of the bar itself that run nothing.
    bar->addAction(addAction(nullptr, l.N1, "N1", nullptr));
    bar->addAction(addAction(nullptr, l.OriginalIdeaby1, "OriginalIdeaby1", nullptr));
}

// FormShow() runs before sync() so that the window appears with the state it prepared. exec() then
// blocks until accept() or reject() hides the window. On the first opening m_place is empty and
// the position is left to the usual dialog placement.
void Tmisscompare::MissingFileCompare1Click() {
    m_logic.FormShow();
    sync();
    // Shown again where it was closed: a window manager would otherwise take the position for
    // the frame's and put the window a title bar lower on every opening.
    if (m_place) {
        resize(m_place->size());
        move(m_place->topLeft());
    }
    exec();
}

// Records the place only when the program hides the window; a spontaneous hide comes from the
// window system. With a frame at y = 50 and a title bar of 30, the content starts at y = 80:
// saving 80 would make move() set the frame 30 lower next time.
void Tmisscompare::hideEvent(QHideEvent* event) {
    // A window's position is its frame's, as move() takes it.
    if (!event->spontaneous()) m_place = QRect(frameGeometry().topLeft(), size());
    QDialog::hideEvent(event);
}

// Ends with accept() and not this class's reject(), which would run Close1Click() again after the
// Close command. The visibility test leaves a window that is already hidden alone.
void Tmisscompare::handle(const std::function<void()>& handler) {
    handler();
    sync();
    if (!m_logic.shown && isVisible()) QDialog::accept();
}

void Tmisscompare::sync() {
    m_binder.sync();
    const std::array<const Control*, 4> counts{&m_logic.youmisslb, &m_logic.hemisslb, &m_logic.youneedlb,
                                               &m_logic.heneedlb};
    for (std::size_t i = 0; i < 4; ++i) m_counts[i]->setText(qs(counts[i]->caption));
    // A pane starts again from the top only when its lines were replaced, not on every command.
    for (std::size_t i = 0; i < 4; ++i) {
        // With revisions {3, 1, 0, 0} against shown {2, 1, 0, 0}, only pane 0 is refreshed. Code
        // that replaces a pane's lines must therefore change its revision too, or the old view
        // stays.
        if (m_logic.revisions[i] == m_shownRevisions[i]) continue;
        m_shownRevisions[i] = m_logic.revisions[i];
        m_panes[i]->refresh();
    }
    m_button1->setEnabled(m_logic.Button1.enabled);
    // Why the button is grey, where a pointer and an eye find it.
    const QString why = m_logic.Button1.enabled ? QString() : qs(m_logic.Button1.hint);
    m_button1->setToolTip(why);
    m_why->setText(m_logic.ProgressBar1.visible ? QString() : why);
    // Reads the text just set, so it must follow setText(). An empty label is hidden and gives its
    // room back to the layout.
    m_why->setVisible(!m_why->text().isEmpty());
    // The cast gives both branches a common pointer type, which the conditional operator needs.
    m_buttonPlace->setCurrentWidget(m_logic.ProgressBar1.visible ? static_cast<QWidget*>(m_progress) : m_button1);
    showProgress(m_progress, m_logic.ProgressBar1);
}

// Calls the logic directly, since handle() could end the dialog with accept() before
// QDialog::reject() sets the rejected result.
void Tmisscompare::reject() {
    // Escape and the close box: Close.
    m_logic.Close1Click();
    QDialog::reject();
}

}  // namespace sw
