// SPDX-License-Identifier: GPL-3.0-or-later
// Wiring of the comparison window, the copy options dialog and the export dialog: a user's
// action reaches its handler, long work runs off the user-interface thread with the window
// alive but deaf to input, and the widgets show the logic's state. The rules themselves are
// tested in the window logic's tests.
#include "gui/QtWorkRunner.h"
#include "gui/ReportView.h"
#include "gui/Texpbpftp.h"
#include "gui/Theneedcopyoption.h"
#include "gui/Tmisscompare.h"

#include "FakeDesktop.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

using namespace sw;
namespace fs = std::filesystem;

// Runs the comparison window, the copy options dialog and the export dialog against a fake desktop
// that answers their file pickers. init() builds the windows anew for each test. A test sets the
// next picker answer, triggers an action or clicks, waits with waitIdle() until the window's
// runner is done, and then checks widgets, logic state and written files. Opening a modal dialog
// blocks the test, so its steps are queued with whenShown() before the call that opens it.
class ExchangeWindowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_root;
    std::unique_ptr<test::FakeDesktop> m_desktop;
    std::unique_ptr<curator> m_state;
    std::unique_ptr<CategoryLoader> m_categories;
    std::unique_ptr<QWidget> m_main;
    // Not owned here: the three windows are made with m_main as their parent and go when it is
    // destroyed in cleanup(). While opened from the comparison, the two dialogs are children of
    // m_compare instead.
    Texpbpftp* m_export = nullptr;
    Theneedcopyoption* m_copy = nullptr;
    Tmisscompare* m_compare = nullptr;

    fs::path root() const { return m_root->path(); }
    template <class T>
    static T* find(QWidget* window, const char* name) {
        return test::namedChild<T>(window, name);
    }
    QAction* action(const char* name) const { return find<QAction>(m_compare, name); }
    static void click(QAbstractButton* button) { test::clickIndicator(button); }
    /** Waits for a window's long work; the demo's lists take longer than the tests' fixtures. */
    void waitIdle(QtWorkRunner* runner, int timeoutMs = 20000) { QTRY_VERIFY_WITH_TIMEOUT(!runner->busy(), timeoutMs); }

    // Loads mine.txt on the one side and the given list on the other. Each answer is set before
    // the action that asks for it, and the first load is awaited because the window takes no input
    // while work runs.
    void openBoth(const char* his = "windows/his.txt") {
        m_desktop->setNextOpenFile(test::dataFile("windows/mine.txt"));
        action("OpenYourMissingList1")->trigger();
        waitIdle(m_compare->runner());
        m_desktop->setNextOpenFile(test::dataFile(his));
        action("OpentheirMissingList1")->trigger();
        waitIdle(m_compare->runner());
    }
    // Needs both lists loaded, since Button1 is disabled until then.
    void compare() {
        QTest::mouseClick(find<QPushButton>(m_compare, "Button1"), Qt::LeftButton);
        waitIdle(m_compare->runner());
    }
    /** Runs `steps` on the modal dialog that the next call opens. */
    static void whenShown(QDialog* dialog, std::function<void()> steps) {
        // The timer fires when events are next processed, which for a modal dialog is inside its
        // own event loop, after the test's call has blocked. The steps are copied because
        // whenShown() has returned by then. They have to end by closing the dialog, or the call
        // that opened it would not return.
        QTimer::singleShot(0, dialog, [dialog, steps] {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            steps();
        });
    }

private slots:
    void init() {
        m_root = std::make_unique<test::TempDir>();
        m_desktop = std::make_unique<test::FakeDesktop>();
        m_desktop->home = root();
        m_state = std::make_unique<curator>();
        m_state->setProgdir(root() / "prog");
        // The directory must exist: the export test iterates over it, and directory_iterator
        // throws on a missing one.
        fs::create_directories(m_state->bindir);
        m_categories = std::make_unique<CategoryLoader>(*m_state);
        m_main = std::make_unique<QWidget>();
        m_export = new Texpbpftp(*m_state, *m_desktop, *m_categories, m_main.get());
        m_copy = new Theneedcopyoption(*m_desktop, m_main.get());
        // Made last, because it is handed the two dialogs that it opens.
        m_compare = new Tmisscompare(*m_desktop, *m_categories, m_export, m_copy, m_main.get());
    }

    // The reverse of init(): the windows go first because they were given references to the
    // categories, the state and the desktop, and the temporary directory goes last, after its
    // users.
    void cleanup() {
        m_main.reset();
        m_categories.reset();
        m_state.reset();
        m_desktop.reset();
        m_root.reset();
    }

    void compareWindowLoadsComparesAndEnablesItsCommands() {
        m_compare->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_compare));
        QCOMPARE(m_compare->windowTitle(), QStringLiteral("Missing File Compare"));
        QStringList bar;
        for (QAction* a : m_compare->findChild<QMenuBar*>()->actions()) bar << a->text();
        QCOMPARE(bar, (QStringList{"&File", "&Save", "", "Original Idea by ???"}));
        QVERIFY(!action("CopytheFilesHeneedtoafolder1")->isEnabled());
        QVERIFY(!action("SaveTheromsyouneedfromthemtxt1")->isEnabled());
        QVERIFY(!action("N1")->isEnabled());
        QVERIFY(!find<QPushButton>(m_compare, "Button1")->isEnabled());

        openBoth();
        QCOMPARE(m_desktop->openRequests.size(), std::size_t{2});
        // mine.txt fills pane 0 with five names and his.txt pane 1 with three; the two count
        // labels must agree with the panes.
        QCOMPARE(m_compare->pane(0)->model()->rowCount(), 5);
        QCOMPARE(m_compare->pane(1)->model()->rowCount(), 3);
        QCOMPARE(find<QLabel>(m_compare, "youmisslb")->text(), QStringLiteral("5"));
        QCOMPARE(find<QLabel>(m_compare, "hemisslb")->text(), QStringLiteral("3"));
        QVERIFY(find<QPushButton>(m_compare, "Button1")->isEnabled());

        compare();
        // Panes 2 and 3 take the results. The two rows here agree with the youneedlb count and
        // with the two names in the file saved below.
        QCOMPARE(m_compare->pane(2)->model()->rowCount(), 2);
        QCOMPARE(m_compare->pane(3)->model()->index(0, 0).data().toString(), QStringLiteral("Alpha Maze (U)"));
        QCOMPARE(find<QLabel>(m_compare, "youneedlb")->text(), QStringLiteral("2"));
        QVERIFY(action("CopytheFilesHeneedtoafolder1")->isEnabled());
        QVERIFY(action("ExportaBulletProofFtpDownloadFile1")->isEnabled());
        QVERIFY(action("SaveTheromstheyneedfromyoutxt1")->isEnabled());
        QVERIFY(find<QPushButton>(m_compare, "Button1")->isVisible());

        m_desktop->setNextSaveFile(root() / "INeed.txt");
        action("SaveTheromsyouneedfromthemtxt1")->trigger();
        // There is no wait before this read, so the save has to be complete when trigger()
        // returns. Each name, the last included, ends with CR LF.
        QCOMPARE(test::readBytes(root() / "INeed.txt"), std::string("Blocky Quest (E) [!]\r\nZeta Run (U)\r\n"));

        QTest::keyClick(m_compare, Qt::Key_Escape);  // Escape closes, as Close does
        QVERIFY(!m_compare->isVisible());
        QVERIFY(!m_compare->logic().shown);
        QCOMPARE(m_compare->pane(2)->model()->rowCount(), 2);  // the results stay for the next opening
    }

    void aListOfAnotherVersionIsRefusedInWordsShownWhole() {
        // A fixed size, because how the sentence wraps and whether it fits depend on the width.
        m_compare->resize(640, 500);
        m_compare->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_compare));
        openBoth("windows/newer.txt");
        QVERIFY(!find<QPushButton>(m_compare, "Button1")->isEnabled());
        auto* why = find<QLabel>(m_compare, "Button1why");
        QTRY_VERIFY(why->isVisible());
        QCOMPARE(why->text().toStdString(), m_compare->logic().Button1.hint);
        QVERIFY(why->text().endsWith(QStringLiteral("Both must be made with the same version to be compared.")));
        // Every line of it within the label and the label within the window.
        QVERIFY2(why->heightForWidth(why->width()) <= why->height(), qPrintable(QString::number(why->height())));
        QVERIFY(m_compare->rect().contains(why->geometry()));
    }

    void reopensWhereItWasClosed() {
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        // The user puts it somewhere; each opening after finds it there, not lower.
        const QPoint place(120, 90);
        int opened = 0;
        for (int round = 0; round < 3; ++round) {
            test::whenShown(m_compare, [&] {
                // The window is moved in the first round alone; the second and third have to find
                // it at (120, 90) by themselves.
                if (round == 0) m_compare->move(place);
                QCOMPARE(m_compare->pos(), place);
                ++opened;
                m_compare->reject();
            });
            m_compare->MissingFileCompare1Click();
        }
        // A failed comparison leaves just the lambda, ahead of the increment, so the count of
        // three shows that each round passed its position check.
        QCOMPARE(opened, 3);
    }

    void windowTakesNoInputWhileWorkRuns() {
        m_compare->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_compare));
        openBoth();
        // Shared between the work's thread and the test's thread, hence atomic: the test sets
        // release, the work sets ran.
        std::atomic<bool> release{false};
        std::atomic<bool> ran{false};
        // The logic is put by hand into the state of a running copy, and sync() carries it to the
        // widgets.
        MissCompareLogic& logic = m_compare->logic();
        logic.ProgressBar1.visible = true;
        logic.Button1.visible = false;
        logic.CancelCopy.visible = true;  // as a copy shows it
        m_compare->sync();
        LongWork work;
        // Reports half way once and then sleeps in short steps until the test lets it go, which
        // holds the window in its busy state for as long as the checks need.
        work.run = [&](const Progress& progress) {
            progress(50, 100);
            while (!release) QThread::msleep(5);
            ran = true;
        };
        work.report = [&](std::size_t done, std::size_t total) {
            logic.ProgressBar1.position = done;
            logic.ProgressBar1.maximum = total;
            logic.ProgressBar1.text = "50 of 100";
        };
        // Undoes the state set above, so that Button1 can be clicked again once the work is over.
        work.finish = [&] {
            logic.ProgressBar1.visible = false;
            logic.Button1.visible = true;
            logic.CancelCopy.visible = false;
        };
        // The callbacks refer to variables of this test, so the work must be over before the test
        // returns; waitIdle() after the release waits for that.
        m_compare->runner()->start(std::move(work));
        auto* bar = find<QProgressBar>(m_compare, "ProgressBar1");
        // Compared with half the maximum instead of 50, which leaves the widget free to use a
        // scale of its own.
        QTRY_COMPARE(bar->value(), bar->maximum() / 2);  // the bar moves while the work runs
        QVERIFY(bar->isVisible());

        // Clicks, keys and the close box reach nothing.
        QTest::mouseClick(find<QPushButton>(m_compare, "Button1"), Qt::LeftButton);
        QTest::keyClick(m_compare, Qt::Key_Escape);
        m_compare->close();
        QVERIFY(m_compare->isVisible());
        QVERIFY(m_desktop->messages.empty());
        QVERIFY(!ran);
        // The count is on the bar, and the copy's Cancel alone takes a click.
        QTRY_COMPARE(bar->text(), QStringLiteral("50 of 100"));
        auto* cancel = find<QPushButton>(m_compare, "CancelCopy");
        QVERIFY(cancel->isVisible() && cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        // One click disables the button, so a cancel is asked for once. The work here does not
        // look at cancellation and runs on until released, so ran is still false.
        QVERIFY(!cancel->isEnabled());
        QVERIFY(!ran);

        release = true;
        waitIdle(m_compare->runner());
        QVERIFY(ran);
        QVERIFY(find<QPushButton>(m_compare, "Button1")->isVisible());
        QTest::mouseClick(find<QPushButton>(m_compare, "Button1"), Qt::LeftButton);
        waitIdle(m_compare->runner());
        QCOMPARE(m_compare->pane(2)->model()->rowCount(), 2);  // input reaches the window again
    }

    void exportFromTheComparisonRunsTheDialogOnItsResult() {
        m_compare->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_compare));
        openBoth();
        compare();
        const fs::path out = root() / "queue.lqf";
        bool seen = false;
        whenShown(m_export, [&] {
            seen = true;
            QCOMPARE(m_export->windowTitle(), QStringLiteral("Export Download List"));
            QCOMPARE(m_export->parentWidget(), m_compare);  // over the window that opened it
            click(find<QRadioButton>(m_export, "leapftprb"));
            m_desktop->setNextSaveFile(out);
            QTest::mouseClick(find<QPushButton>(m_export, "Button1"), Qt::LeftButton);
            // Waits inside the open dialog until the file is written, and then presses Button2,
            // which closes it.
            waitIdle(m_export->runner());
            QTest::mouseClick(find<QPushButton>(m_export, "Button2"), Qt::LeftButton);
        });
        action("ExportaBulletProofFtpDownloadFile1")->trigger();
        QVERIFY(seen);
        QVERIFY(!m_export->isVisible());
        // The suggested name ends in .lqf with leapftprb chosen; with bpftprb the export test
        // below expects .txt.
        QCOMPARE(m_desktop->saveRequests.back().initialName, std::string("Comparemissingsroms.lqf"));
        // The literals are split after \x01 where the next character is a hex digit: \x010 would
        // be read as a single escape, and the c of c: would be swallowed likewise. Before the
        // slash no split is needed.
        QCOMPARE(test::readBytes(out), std::string("1\x01/Blocky Quest (E) [!].zip\x01" "0\x01" "c:\\Blocky Quest (E) [!].zip\r\n"
                                                   "1\x01/Zeta Run (U).zip\x01" "0\x01" "c:\\Zeta Run (U).zip\r\n"));
        // The distance between the iterators is the number of entries in bindir: the export must
        // leave nothing there.
        QCOMPARE(std::distance(fs::directory_iterator(m_state->bindir), fs::directory_iterator()), 0);

        // The main window's File menu opens it over the main window again.
        m_state->missfile = test::dataFile("windows/mine.txt");
        bool overMain = false;
        whenShown(m_export, [&] {
            overMain = m_export->parentWidget() == m_main.get();
            QTest::keyClick(m_export, Qt::Key_Escape);
        });
        m_export->BPFTPDownloadFile1Click();
        QVERIFY(overMain);
    }

    void copyRunsThroughTheOptionsDialog() {
        m_compare->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_compare));
        openBoth();
        compare();
        const fs::path from = root() / "roms", to = root() / "out";
        fs::create_directories(from);
        fs::create_directories(to);
        // Pane 3 lists Alpha Maze (U) after the comparison; with .zip added this is the file that
        // the copy has to find.
        test::writeBytes(from / "Alpha Maze (U).zip", "rom");

        // The close box cancels.
        whenShown(m_copy, [&] { m_copy->close(); });
        action("CopytheFilesHeneedtoafolder1")->trigger();
        QVERIFY(!m_copy->logic().choice().has_value());
        QVERIFY(action("CopytheFilesHeneedtoafolder1")->isEnabled());

        whenShown(m_copy, [&] {
            QCOMPARE(m_copy->windowTitle(), QStringLiteral("Copy File He need"));
            QCOMPARE(m_copy->parentWidget(), m_compare);
            // Enter in a tree picks the folder there and starts nothing.
            auto* tree = find<QTreeView>(m_copy, "DirectoryListBox1");
            auto* model = qobject_cast<QFileSystemModel*>(tree->model());
            // Sets the row without a click, so the choice checked below is due to Enter.
            tree->setCurrentIndex(model->index(QString::fromStdString(from.string())));
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Return);
            QVERIFY(m_copy->isVisible());
            QCOMPARE(m_copy->logic().DirectoryListBox1, from);
            QCOMPARE(find<QLabel>(m_copy, "DirectoryPath1")->text(), QString::fromStdString(from.string()));
            auto* edit = find<QLineEdit>(m_copy, "Edit1");
            QVERIFY(!edit->isEnabled());
            click(find<QCheckBox>(m_copy, "CheckBox2"));
            QVERIFY(edit->isEnabled());
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("*_"));
            QCOMPARE(edit->text(), QStringLiteral("_"));
            // Emptied again: with CheckBox2 on and Edit1 empty, the copy below still keeps the
            // spaces in the file's name.
            QTest::keyClick(edit, Qt::Key_Backspace);
            QCOMPARE(edit->text(), QString());
            m_copy->logic().DirectoryListBox2Change(to);  // what a click in the tree does
            QTest::mouseClick(find<QPushButton>(m_copy, "Button1"), Qt::LeftButton);
        });
        action("CopytheFilesHeneedtoafolder1")->trigger();
        // The copy runs on the comparison window's runner, so it may still be going when trigger()
        // returns.
        waitIdle(m_compare->runner());
        QVERIFY(!m_copy->isVisible());
        QCOMPARE(test::readBytes(to / "Alpha Maze (U).zip"), std::string("rom"));
        // After the copy the pane's names give way to the outcome, and with no names left to copy
        // the command is disabled.
        QCOMPARE(m_compare->pane(3)->model()->index(0, 0).data().toString(), QStringLiteral("No error"));
        QVERIFY(!action("CopytheFilesHeneedtoafolder1")->isEnabled());
    }

    void exportDialogSwitchesPanelsAndWrites() {
        m_state->missfile = root() / "NESMiss.txt";
        m_state->current = 9;
        test::writeBytes(m_state->missfile, " You are missing 1 of 120 known NES/Famicom\r\n\r\nKart Fever (E)\r\n");
        // Shown by hand without the menu's call, so the dialog is not run modally and the test can
        // go on line by line.
        m_export->logic().FormShow();
        m_export->sync();
        m_export->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_export));
        m_export->logic().setSource(ExportSource{{"Kart Fever (E)"}, "Nes", true});
        QVERIFY(find<QWidget>(m_export, "bpftppn")->isVisible());
        QVERIFY(!find<QWidget>(m_export, "localdirpn")->isVisible());
        // The radio buttons exclude each other and decide which panels are visible: leapftprb
        // brings leapftppn and localdirpn, bpftprb brings bpftppn.
        click(find<QRadioButton>(m_export, "leapftprb"));
        QVERIFY(!find<QRadioButton>(m_export, "bpftprb")->isChecked());
        QVERIFY(find<QWidget>(m_export, "leapftppn")->isVisible());
        QVERIFY(find<QWidget>(m_export, "localdirpn")->isVisible());
        QVERIFY(!find<QWidget>(m_export, "bpftppn")->isVisible());
        click(find<QRadioButton>(m_export, "bpftprb"));
        auto* spacech = find<QLineEdit>(m_export, "spacech");
        QVERIFY(!spacech->isEnabled());
        click(find<QCheckBox>(m_export, "CheckBox1"));
        QVERIFY(spacech->isEnabled());
        QTest::keyClicks(spacech, QStringLiteral("_"));
        auto* romsdir = find<QLineEdit>(m_export, "romsdir");
        romsdir->selectAll();
        QTest::keyClicks(romsdir, QStringLiteral("/nes/"));
        QCOMPARE(find<QLineEdit>(m_export, "ext")->maxLength(), 8);

        const fs::path out = root() / "list.txt";
        m_desktop->setNextSaveFile(out);
        QTest::mouseClick(find<QPushButton>(m_export, "Button1"), Qt::LeftButton);
        waitIdle(m_export->runner());
        QCOMPARE(m_desktop->saveRequests.back().initialName, std::string("NESmissingsroms.txt"));
        // The line is the directory /nes/, the name with both spaces turned into the typed
        // underscore, then .zip: Kart Fever (E) becomes Kart_Fever_(E).
        QCOMPARE(test::readBytes(out), std::string("/nes/Kart_Fever_(E).zip\r\n"));
        auto* bar = find<QProgressBar>(m_export, "ProgressBar1");
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(m_export, Qt::Key_Escape);
        QVERIFY(!m_export->isVisible());

        // Opened again from the main window's menu: over the main window, with an empty bar and
        // the same size whichever client is chosen.
        bool seen = false;
        whenShown(m_export, [&] {
            seen = true;
            QCOMPARE(m_export->parentWidget(), m_main.get());
            QCOMPARE(bar->value(), bar->minimum());
            // The hint is taken before any switch and must hold with either client's panels
            // visible, so the dialog does not change size under the user.
            const QSize size = m_export->sizeHint();
            click(find<QRadioButton>(m_export, "leapftprb"));
            QCOMPARE(m_export->sizeHint(), size);
            click(find<QRadioButton>(m_export, "bpftprb"));
            QCOMPARE(m_export->sizeHint(), size);
            QTest::keyClick(m_export, Qt::Key_Escape);
        });
        m_export->BPFTPDownloadFile1Click();
        QVERIFY(seen);
    }

    /**
     * The timed demo of bench/exchange_windows_demo.sh; skipped unless SW_DEMO_DIR names a
     * directory with mine.txt and his.txt. Loads and compares the two lists, exports the first
     * and copies SW_DEMO_FILES files through the windows, and prints for each step its time, how
     * often the progress bar moved and the longest the event loop went without turning.
     */
    void longWorkDemo() {
        const QByteArray dir = qgetenv("SW_DEMO_DIR");
        if (dir.isEmpty()) QSKIP("a timed demo: run bench/exchange_windows_demo.sh");
        const fs::path demo = dir.toStdString();
        // Gives 0 when the variable is unset or not a number, and the copy step is then left out.
        const int files = qEnvironmentVariableIntValue("SW_DEMO_FILES");
        // Ten minutes in milliseconds, in place of waitIdle()'s default of twenty seconds.
        constexpr int kDemoTimeout = 600000;

        QElapsedTimer tick;
        qint64 longestGap = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        // restart() returns the milliseconds since the previous beat. With a free event loop that
        // is about the interval of 5; a blocked loop delays the beat, and the largest delay is
        // kept.
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            longestGap = std::max(longestGap, tick.restart());
        });
        int moves = 0;
        for (QDialog* window : std::initializer_list<QDialog*>{m_compare, m_export})
            connect(find<QProgressBar>(window, "ProgressBar1"), &QProgressBar::valueChanged, this, [&] { ++moves; });
        // Times one step. Both counters are reset and tick is started just before the heartbeat,
        // so that time between steps does not count as a gap.
        auto step = [&](const char* what, const std::function<void()>& run) {
            moves = 0;
            longestGap = 0;
            QElapsedTimer clock;
            clock.start();
            tick.start();
            heartbeat.start();
            run();
            heartbeat.stop();
            std::printf("demo: %-32s %8.2f s  bar moved %5d times  longest event-loop gap %5lld ms\n", what,
                        static_cast<double>(clock.elapsed()) / 1000.0, moves, static_cast<long long>(longestGap));
            // Without the flush a redirected output could show the lines late, in one go.
            std::fflush(stdout);
        };

        m_compare->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_compare));
        step("load your list", [&] {
            m_desktop->setNextOpenFile(demo / "mine.txt");
            action("OpenYourMissingList1")->trigger();
            waitIdle(m_compare->runner(), kDemoTimeout);
        });
        step("load his list", [&] {
            m_desktop->setNextOpenFile(demo / "his.txt");
            action("OpentheirMissingList1")->trigger();
            waitIdle(m_compare->runner(), kDemoTimeout);
        });
        QVERIFY(find<QPushButton>(m_compare, "Button1")->isEnabled());
        step("compare", [&] {
            QTest::mouseClick(find<QPushButton>(m_compare, "Button1"), Qt::LeftButton);
            waitIdle(m_compare->runner(), kDemoTimeout);
        });
        std::printf("demo: you need %zu, he needs %zu\n", m_compare->logic().youneed.size(),
                    m_compare->logic().heneed.size());
        QVERIFY(!m_compare->logic().youneed.empty());

        auto demoList = readexportsource(demo / "mine.txt");
        QVERIFY(demoList.ok());
        m_export->logic().setSource(std::move(*demoList));
        m_export->logic().FormShow();
        m_export->sync();
        m_export->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_export));
        step("export your list (BulletProof)", [&] {
            m_desktop->setNextSaveFile(demo / "download.txt");
            QTest::mouseClick(find<QPushButton>(m_export, "Button1"), Qt::LeftButton);
            waitIdle(m_export->runner(), kDemoTimeout);
        });
        QVERIFY(fs::file_size(demo / "download.txt") > 0);
        m_export->hide();

        if (files > 0) {
            const fs::path from = demo / "copy-from", to = demo / "copy-to";
            // The target is emptied so that a repeated run copies everything again, while the
            // source files are kept and made just where they are absent.
            fs::remove_all(to);
            fs::create_directories(from);
            fs::create_directories(to);
            MissCompareLogic& logic = m_compare->logic();
            // The comparison's result is replaced by the demo's names: with 3 files, Demo Rom 0
            // (U) to Demo Rom 2 (U). As the logic is changed directly, the command is enabled by
            // hand and sync() passes that to the window.
            logic.heneed.clear();
            for (int i = 0; i < files; ++i) {
                const std::string name = "Demo Rom " + std::to_string(i) + " (U)";
                if (!fs::exists(from / (name + ".zip"))) test::writeBytes(from / (name + ".zip"), std::string(4096, 'r'));
                logic.heneed.push_back(name);
            }
            logic.CopytheFilesHeneedtoafolder1.enabled = true;
            m_compare->sync();
            // Both directories are chosen in advance, so the dialog needs no more than a press of
            // Button1 within the timed step.
            m_copy->logic().DirectoryListBox1Change(from);
            m_copy->logic().DirectoryListBox2Change(to);
            whenShown(m_copy, [&] { QTest::mouseClick(find<QPushButton>(m_copy, "Button1"), Qt::LeftButton); });
            step("copy the files he needs", [&] {
                action("CopytheFilesHeneedtoafolder1")->trigger();
                waitIdle(m_compare->runner(), kDemoTimeout);
            });
            QCOMPARE(logic.heneed, std::vector<std::string>{"No error"});
        }
    }

    void screenshots() {
        // SW_SCREENSHOTS has to be a string literal, because it is joined with the file names at
        // compile time below.
        fs::create_directories(SW_SCREENSHOTS);
        m_compare->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_compare));
        openBoth();
        compare();
        // Lets pending paint events run before the window is captured.
        QTest::qWait(50);
        QVERIFY(m_compare->grab().save(QStringLiteral(SW_SCREENSHOTS "/compare-window.png")));
        m_compare->hide();

        const fs::path roms = root() / "roms";
        fs::create_directories(roms / "Adventure");
        fs::create_directories(root() / "handover");
        m_desktop->volumes = {root()};  // the trees then start at the test's directory
        m_copy->logic().FormShow();
        m_copy->logic().DirectoryListBox1Change(roms);
        m_copy->logic().DirectoryListBox2Change(root() / "handover");
        m_copy->sync();
        m_copy->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_copy));
        QTest::qWait(200);  // the trees read their directories in the background
        QVERIFY(m_copy->grab().save(QStringLiteral(SW_SCREENSHOTS "/copy-options.png")));
        m_copy->hide();

        m_export->logic().FormShow();
        m_export->sync();
        m_export->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_export));
        QVERIFY(m_export->grab().save(QStringLiteral(SW_SCREENSHOTS "/export-dialog.png")));
        // The same dialog is captured a second time, since the choice of client changes its
        // panels.
        click(find<QRadioButton>(m_export, "leapftprb"));
        QVERIFY(m_export->grab().save(QStringLiteral(SW_SCREENSHOTS "/export-dialog-leapftp.png")));
        m_export->hide();
    }
};

QTEST_MAIN(ExchangeWindowsTest)
#include "ExchangeWindowsTest.moc"
