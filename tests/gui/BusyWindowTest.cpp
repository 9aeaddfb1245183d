// SPDX-License-Identifier: GPL-3.0-or-later
// A real tool run through the Qt desktop: the busy window is up while the stand-in tool runs,
// shows the command line centred, closes when the tool ends, and the views follow the reports.
#include "gui/QtDesktop.h"
#include "gui/TMainForm.h"
#include "gui/Tanimation.h"

#include "TestSupport.h"

#include "core/SettingsFile.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>

using namespace sw;
namespace fs = std::filesystem;

class BusyWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_root;
    // The window is built from the state and the desktop and so is declared after both; members
    // are destroyed in reverse order, the window first.
    std::unique_ptr<QtDesktop> m_desktop;
    std::unique_ptr<curator> m_state;
    std::unique_ptr<TMainForm> m_window;

    fs::path root() const { return m_root->path(); }

private slots:
    void init() {
        m_root = std::make_unique<test::TempDir>();
        const fs::path prog = root() / "prog";
        fs::create_directories(prog);
        fs::create_directories(root() / "roms");
        // The NES tool is located already, so choosing the system asks nothing.
        const fs::path tool = root() / "DaviNES.exe";
        fs::copy_file(SW_STANDIN, tool);
        curator located;
        // This curator only writes the settings file; m_state is a separate one and gets the
        // tool's path when FormCreate reads that file.
        located.setProgdir(prog);
        located.systems[9].setToolpath(tool.string());
        QVERIFY(savesettings(located).ok());

        m_desktop = std::make_unique<QtDesktop>();
        m_state = std::make_unique<curator>();
        m_window = std::make_unique<TMainForm>(*m_state, *m_desktop);
        // The window's constructor needs the desktop, so the desktop exists first and is told of
        // its parent and busy window afterwards.
        m_desktop->setParentWindow(m_window.get());
        m_desktop->setBusyWindow(m_window->busyWindow());
        // Brings the controls and panes in line with the reports a run leaves behind. The lambda
        // goes through m_window, so it must not be called once cleanup has reset that pointer.
        m_desktop->afterToolRun = [this] {
            m_window->sync();
            m_window->syncPanes();
        };
        m_window->FormCreate(prog);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Item 10 of the list is record 9, the NES system located above: the list index is one
        // higher than the record's.
        m_window->logic().ComboBox1Change(10);
        m_window->logic().setDirectory(root() / "roms");
        // The two calls above changed the logic directly and not through the widgets, so the
        // widgets are brought up to date here.
        m_window->sync();
    }

    // The environment belongs to the test process and outlasts a single test. Clearing these
    // variables here covers a test that ended early on a failed check, so the next one does not
    // inherit a sleep or a progress run.
    void cleanup() {
        m_window.reset();
        m_state.reset();
        m_desktop.reset();
        m_root.reset();
        ::unsetenv("STANDIN_SLEEP_MS");
        ::unsetenv("STANDIN_PROGRESS");
    }

    void busyWindowCoversTheRun() {
        fs::create_directories(SW_SCREENSHOTS);
        ::setenv("STANDIN_SLEEP_MS", "400", 1);
        Tanimation* busy = m_window->busyWindow();
        auto* misstxt = m_window->findChild<QRadioButton*>(QStringLiteral("misstxt"));
        // No run has written a report yet, so there is nothing this view could show.
        QVERIFY(!misstxt->isEnabled());
        // The tool sleeps for 400 ms, which leaves the checks below time to see the busy window
        // while it is up.
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
        QVERIFY(busy->isVisible());
        QVERIFY(busy->isModal());
        QCOMPARE(busy->windowTitle(), QStringLiteral("Shelfwarden"));
        // The line shows the tool's file name without its folder, followed by the parameters.
        QCOMPARE(busy->paramlb()->text(), QStringLiteral("DaviNES.exe rename"));
        // Half of the width left over is the left margin, in whole pixels: with 101 left over, x
        // is 50.
        QCOMPARE(busy->paramlb()->x(), (busy->width() - busy->paramlb()->width()) / 2);
        // The macro keeps handling events while it waits, which the end of the process needs in
        // order to be noticed. The 10 seconds are a limit and not a delay.
        QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 10000);
        QVERIFY(misstxt->isEnabled());
        // The report can now be chosen, but the run does not choose it for the user.
        QVERIFY(!misstxt->isChecked());
        QVERIFY(fs::is_directory(root() / "roms" / "NESRen"));
        // The tool's summary, its last line of output, is the status bar's.
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("DaviNES.exe: 0 of 7 known games found"));
    }

    void progressIsShownAndCancelStopsTheRun() {
        // Saving a picture does not create its folder, so the folder is made before the grab
        // below.
        fs::create_directories(SW_SCREENSHOTS);
        ::setenv("STANDIN_PROGRESS", "60", 1);
        Tanimation* busy = m_window->busyWindow();
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
        QVERIFY(busy->cancelButton()->isVisible());
        // Waiting for a value above 0 makes sure that Cancel comes in the middle of a run that has
        // already reported progress, which is what lets it stop without a question.
        QTRY_VERIFY_WITH_TIMEOUT(busy->progressBar()->isVisible() && busy->progressBar()->value() > 0, 10000);
        QVERIFY(busy->progressLabel()->text().startsWith(QStringLiteral("Reading: ")));
        // The 60 comes from STANDIN_PROGRESS. The files done depend on the moment of reading, so
        // only the fixed parts of the text are compared.
        QVERIFY(busy->progressLabel()->text().contains(QStringLiteral(" of 60 files, ")));
        QVERIFY(busy->grab().save(QStringLiteral(SW_SCREENSHOTS "/busy-window-progress.png")));
        QTest::mouseClick(busy->cancelButton(), Qt::LeftButton);
        // The button is switched off at once, so the stop cannot be asked for twice while the
        // window waits for the tool to end.
        QVERIFY(!busy->cancelButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 5000);
        ::unsetenv("STANDIN_PROGRESS");
        // The program's own words come first, then the tool's last line, which says how far it had
        // got.
        QCOMPARE(m_window->statusBar()->currentMessage(),
                 QStringLiteral("Stopped on request. DaviNES.exe: stopped on request before anything was changed"));
        // Stopped before it wrote anything: no report to view.
        QVERIFY(!m_window->findChild<QRadioButton*>(QStringLiteral("misstxt"))->isEnabled());
    }

    void itsLinesAreNeverCut() {
        Tanimation* busy = m_window->busyWindow();
        // Whole: within the window, and no line broken off inside its label.
        auto whole = [busy](QLabel* label) {
            const QString what = label->objectName() + QStringLiteral(": ") + label->text();
            // A failed check inside the lambda returns from the lambda only: the test is marked as
            // failed but goes on with the next label.
            QVERIFY2(busy->rect().contains(label->geometry()), qPrintable(what));
            // heightForWidth gives the height the wrapped text needs at the label's present width;
            // if that is more than the label has, the lower lines are cut.
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(what));
            // Text on a single line does not grow in height when it is too wide, so the check
            // above would miss it. Its width is therefore measured against the room inside the
            // label.
            if (label->heightForWidth(label->width()) <= label->fontMetrics().height() + 2 * label->margin())
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(), qPrintable(what));
        };
        ToolProgress progress;
        progress.phase = ToolPhase::reading;
        progress.filesDone = 400;
        progress.filesTotal = 120000;
        progress.bytesDone = 493'800'000;
        progress.bytesTotal = 148'000'000'000;
        // 3596 seconds are 59 minutes and 56 seconds, the longest kind of time text below an hour.
        progress.secondsLeft = 3596;
        const QString command = QStringLiteral("DaviNES.exe rename SEP_ changes- dirs deep recursive reverse --prefer-region E,U --one-game-one-rom");
        // 0 stands for the font the window has already, and 20 points for a much larger one. The
        // order matters, because the large font stays set until the loop is over.
        for (const int pointSize : {0, 20}) {
            if (pointSize) {
                QFont large = busy->font();
                large.setPointSize(pointSize);
                busy->setFont(large);
            }
            busy->start(command, true);
            busy->setProgress(progress);
            QCOMPARE(busy->progressLabel()->text(), QStringLiteral("Reading: 400 of 120000 files, 493.8 of 148000.0 MB, 59:56 left"));
            whole(busy->progressLabel());
            whole(busy->paramlb());
            QVERIFY(busy->rect().contains(busy->cancelButton()->geometry()));
            // The long command wraps onto more lines in the large font and grows downwards, and it
            // must still end above the Cancel button.
            QVERIFY(busy->paramlb()->geometry().bottom() < busy->cancelButton()->y());
            // Stopped in each round, so that the next start lays the window out again with the new
            // font.
            busy->stop();
        }
        // A default font takes back the large one, so the window follows the inherited font again.
        busy->setFont(QFont());
        // The command line is black as designed, in a dark palette the palette's text.
        QCOMPARE(busy->paramlb()->palette().color(QPalette::WindowText), QColor(Qt::black));
        QPalette dark = busy->palette();
        dark.setColor(QPalette::Window, QColor(34, 32, 32));
        dark.setColor(QPalette::WindowText, QColor(238, 238, 238));
        // The colour must follow the change of palette by itself, with no new start in between.
        busy->setPalette(dark);
        QCOMPARE(busy->paramlb()->palette().color(QPalette::WindowText), QColor(238, 238, 238));
        busy->setPalette(QPalette());
    }

    void cancelEndsAToolWithoutProgressOnlyAfterAsking() {
        ::setenv("STANDIN_SLEEP_MS", "20000", 1);
        Tanimation* busy = m_window->busyWindow();
        QString asked;
        QTimer answer;
        // The timer answers from the event loop, so it also works while the box holds up the code
        // that opened it.
        connect(&answer, &QTimer::timeout, this, [&asked] {
            // The busy window is modal as well and may be the active one, so the cast lets only a
            // message box through.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        // The tool sleeps for 20 seconds, longer than any of the waits below, so the window can
        // only close in time if the tool is really ended.
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
        // The stand-in notes its call before it sleeps: once the note is there the tool runs, and
        // it has shown no progress.
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(root() / "roms" / "standin-calls.txt"), 10000);
        QVERIFY(!busy->progressBar()->isVisible());
        // Started only now, so that the box it answers is the one the click on Cancel brings up.
        answer.start(20);
        QTest::mouseClick(busy->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 5000);
        QVERIFY(asked.contains(QStringLiteral("Stop it anyway?")));
        // This wording differs from that of a stop on request: the tool was ended from outside and
        // had no summary of its own to add.
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("DaviNES.exe was stopped."));
    }

    void aToolThatEndsAtOnceClosesTheWindow() {
        Tanimation* busy = m_window->busyWindow();
        // Without a sleep the tool may be done before the first look at the busy window, so the
        // test does not ask whether it was ever visible.
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 10000);
        QVERIFY(m_window->findChild<QRadioButton*>(QStringLiteral("misstxt"))->isEnabled());
        // A second run works the same way.
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 10000);
    }

    void generateFillsTheKnownRomList() {
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->busyWindow()->isVisible(), 10000);
        QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("nokr"))->text(), QStringLiteral("Number of Known Roms : 7"));
    }

    void whatAFailingToolSaidIsShown() {
        // The message box of the run's end is answered as soon as it is up, and its text kept.
        QString shown;
        // Both are noted while the box is still up; after it has closed, the order of events could
        // no longer be seen.
        bool busyGone = false, viewsUpdated = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                // The box comes after the busy window went and the views show the new reports.
                busyGone = !m_window->busyWindow()->isVisible();
                viewsUpdated = m_window->findChild<QRadioButton*>(QStringLiteral("misstxt"))->isEnabled();
                box->accept();
            }
        });
        // Started before the run, since the box may come at any time after the click; until then
        // each tick finds no message box and does nothing.
        answer.start(20);
        ::setenv("STANDIN_SAY", "reading NES.dat\nNES.dat: line 3 cannot be read\n", 1);
        ::setenv("STANDIN_EXIT", "2", 1);
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->busyWindow()->isVisible(), 10000);
        ::unsetenv("STANDIN_SAY");
        ::unsetenv("STANDIN_EXIT");
        // The status comes first, then an empty line and the tool's output, without its last line
        // end.
        QCOMPARE(shown, QStringLiteral("DaviNES.exe ended with status 2. It said:\n\nreading NES.dat\nNES.dat: line 3 cannot be read"));
        QVERIFY(busyGone);
        // The views are brought up to date even though the tool ended with status 2, because it
        // may have written reports before it failed.
        QVERIFY(viewsUpdated);
    }

    void aFailureInATerminalIsReportedAsWithoutOne() {
        // Two terminals: one that waits for its command, one that hands it on and returns at once.
        const std::pair<const char*, const char*> terminals[] = {
            {"term-wait", "#!/bin/sh\n[ \"$1\" = -e ] && shift\n\"$@\" </dev/null\n"},
            {"term-detach", "#!/bin/sh\n[ \"$1\" = -e ] && shift\n( sleep 0.3; \"$@\" </dev/null >/dev/null 2>&1 ) &\nexit 0\n"},
        };
        // The second terminal returns 0 at once and throws the tool's output away, so a status of
        // 2 can only arrive through the wrapper and not from the terminal's own exit.
        m_desktop->setTerminalWrapper(SW_TERMINAL_RUN);
        m_window->logic().ShowDosWindows1Click();
        ::setenv("STANDIN_EXIT", "2", 1);
        for (const auto& [name, script] : terminals) {
            const fs::path terminal = root() / name;
            test::writeBytes(terminal, script);
            // The script is written as plain bytes, so it must be made executable before it can be
            // started as a terminal.
            fs::permissions(terminal, fs::perms::owner_all);
            ::setenv("TERMINAL", terminal.c_str(), 1);
            QString shown;
            QTimer answer;
            // The timer belongs to this round and ends with it, so an answer cannot be counted for
            // the other terminal.
            connect(&answer, &QTimer::timeout, this, [&shown] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    shown = box->text();
                    box->accept();
                }
            });
            answer.start(20);
            QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
            QVERIFY(m_window->busyWindow()->cancelButton()->isVisible());  // a terminal's run has its Cancel too
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->busyWindow()->isVisible(), 10000);
            // The same text is expected for both terminals, in the box and in the status bar, so
            // the user cannot tell which kind was used.
            QCOMPARE(shown, QStringLiteral("DaviNES.exe ended with status 2."));
            QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("DaviNES.exe ended with status 2."));
        }
        ::unsetenv("STANDIN_EXIT");
        ::unsetenv("TERMINAL");
    }

    void aRunInATerminalShowsItsProgressStopsOnCancelAndLeavesItsSummary() {
        const fs::path terminal = root() / "term-wait";
        // This script drops the -e and then uses exec, so its process becomes the command it was
        // given instead of waiting for it.
        test::writeBytes(terminal, "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\" </dev/null\n");
        fs::permissions(terminal, fs::perms::owner_all);
        ::setenv("TERMINAL", terminal.c_str(), 1);
        m_desktop->setTerminalWrapper(SW_TERMINAL_RUN);
        m_window->logic().ShowDosWindows1Click();
        Tanimation* busy = m_window->busyWindow();
        auto* start = m_window->findChild<QPushButton*>(QStringLiteral("Button3"));

        // The summary the tool showed in the terminal reaches the status bar.
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 10000);
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("DaviNES.exe: 0 of 7 known games found"));

        // The progress comes through the terminal, and Cancel stops the tool, not the terminal.
        ::setenv("STANDIN_PROGRESS", "60", 1);
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(busy->cancelButton()->isVisible());
        // The progress has to be showing first; a Cancel before that would bring up the question
        // that another test answers.
        QTRY_VERIFY_WITH_TIMEOUT(busy->progressBar()->isVisible() && busy->progressBar()->value() > 0, 10000);
        QTest::mouseClick(busy->cancelButton(), Qt::LeftButton);
        // The same limit and the same final text as for a run without a terminal, so the tool had
        // time to end by itself and leave its summary.
        QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 5000);
        QCOMPARE(m_window->statusBar()->currentMessage(),
                 QStringLiteral("Stopped on request. DaviNES.exe: stopped on request before anything was changed"));
        ::unsetenv("STANDIN_PROGRESS");
        ::unsetenv("TERMINAL");
    }

    void screenshot() {
        // The busy window as the program's own tool shows it: progress, figures and Cancel.
        ::setenv("STANDIN_PROGRESS", "12", 1);
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
        // The run has 12 files, so a value above 300 shows that the bar counts on a scale of its
        // own and not in files. Waiting for it gives a picture with the bar well under way.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->busyWindow()->progressBar()->value() > 300, 10000);
        QVERIFY(m_window->busyWindow()->grab().save(QStringLiteral(SW_SCREENSHOTS "/busy-window.png")));
        // The run is left to finish, so that cleanup does not take the windows away from under a
        // tool still running.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->busyWindow()->isVisible(), 10000);
    }
};

QTEST_MAIN(BusyWindowTest)
#include "BusyWindowTest.moc"
