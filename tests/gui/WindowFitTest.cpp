// SPDX-License-Identifier: GPL-3.0-or-later
// Every window and dialog opens within a 1024 by 768 screen, and the rule that fits a window
// into its screen.
#include "gui/TAboutBox.h"
#include "gui/TAddMode.h"
#include "gui/TAddPlan.h"
#include "gui/TMainForm.h"
#include "gui/TOneGame.h"
#include "gui/TShelf.h"
#include "gui/Tanimation.h"
#include "gui/Texpbpftp.h"
#include "gui/Theneedcopyoption.h"
#include "gui/Tlegend.h"
#include "gui/Tmisscompare.h"
#include "gui/WindowFit.h"

#include "FakeDesktop.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <fstream>
#include <memory>

using namespace sw;

// QFETCH and addColumn hand a column's value over by its metatype, so the frame column below needs
// QMargins declared as one.
Q_DECLARE_METATYPE(QMargins)

class WindowFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_root;
    std::unique_ptr<test::FakeDesktop> m_desktop;
    std::unique_ptr<curator> m_state;
    // The window is built from the state and the desktop above, so it is declared last and
    // destroyed first.
    std::unique_ptr<TMainForm> m_window;

    /** The window, frame and all, lies inside the screen's available part, and no smaller than its minimum. */
    static void checkFits(QWidget* window) {
        // A window that is still hidden has no settled place on the screen, so its geometry would
        // prove nothing.
        QVERIFY2(window->isVisible(), qPrintable(window->objectName()));
        const QRect screen = window->screen()->availableGeometry();
        const QString what = QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(": ") +
                             QStringLiteral("%1,%2 %3x%4").arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                                 .arg(window->frameGeometry().width()).arg(window->frameGeometry().height());
        // frameGeometry counts the title bar and borders as well. Checking geometry() instead
        // would pass a window whose title bar is above the top edge.
        QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(what));
        // A window must not be made to fit by squeezing it below the size its contents need.
        QVERIFY2(window->width() >= window->minimumWidth() && window->height() >= window->minimumHeight(), qPrintable(what));
    }

    /** Opens a modal dialog through `open`, checks it once shown and closes it. */
    static void checkModal(QDialog* dialog, const std::function<void()>& open) {
        // The hook is registered before `open`, because `open` blocks in the dialog's own event
        // loop and the hook runs inside it. Rejecting the dialog ends that loop. A failing
        // QVERIFY2 in checkFits returns from checkFits alone, so the dialog is still rejected and
        // the test does not hang.
        bool checked = false;
        test::whenShown(dialog, [&] {
            checkFits(dialog);
            checked = true;
            dialog->reject();
        });
        open();
        // Without this, a dialog that never appeared would pass unchecked.
        QVERIFY2(checked, qPrintable(dialog->objectName()));
    }

private slots:
    // The checks below mean something just on a screen of this size. This fails if the platform
    // did not take the configuration that main() writes.
    void theScreenIsSmall() {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
    }

    // Qt Test pairs this with fitIntoScreen by the _data suffix and runs that slot once for each
    // row. Both geometry and fitted are without the frame, while available has to hold the frame
    // too.
    void fitIntoScreen_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        const QRect screen(0, 0, 1024, 768);
        // The order is left, top, right, bottom. On this screen that leaves 1024 - 4 - 4 = 1016 by
        // 768 - 28 - 4 = 736 for the contents, starting at 4,28.
        const QMargins frame(4, 28, 4, 4);
        QTest::newRow("fits already") << QRect(100, 100, 800, 500) << frame << QSize(0, 0) << screen << QRect(100, 100, 800, 500);
        // 1040 is cut to 1016, still above the minimum of 850, and x moves from 2 to 4 to make
        // room for the left border. The height stays, as the frame reaches from 40 - 28 = 12 to 40
        // + 700 + 4 = 744.
        QTest::newRow("wider than the screen") << QRect(2, 40, 1040, 700) << frame << QSize(850, 644) << screen
                                               << QRect(4, 40, 1016, 700);
        // The frame would end at 442 + 341 + 4 = 787, which is 19 below the screen, so y becomes
        // 423. Moving is enough here and the size is kept.
        QTest::newRow("below the bottom") << QRect(2, 442, 1016, 341) << frame << QSize(0, 0) << screen
                                          << QRect(4, 423, 1016, 341);
        QTest::newRow("left of and above the screen") << QRect(-50, 0, 300, 200) << frame << QSize(0, 0) << screen
                                                     << QRect(4, 28, 300, 200);
        // The height is cut to 736 and y goes to 28, while x = 10 already leaves room for the
        // border and stays.
        QTest::newRow("taller than the screen") << QRect(10, 10, 600, 900) << frame << QSize(0, 0) << screen
                                                << QRect(10, 28, 600, 736);
        // The width shrinks from 1200 to the minimum of 1100 and no further, although 1016 is what
        // fits. The window then runs over the right edge, and x = 4 keeps its title bar's left end
        // in reach.
        QTest::newRow("a minimum larger than the screen keeps the top left on it")
            << QRect(300, 300, 1200, 400) << frame << QSize(1100, 300) << screen << QRect(4, 300, 1100, 400);
        // The available part does not start at 0,0, so the frame is added to its corner: 1024 + 4
        // = 1028 and 32 + 28 = 60.
        QTest::newRow("a second screen with a panel") << QRect(900, 50, 500, 400) << frame << QSize(0, 0)
                                                      << QRect(1024, 32, 1280, 992) << QRect(1028, 60, 500, 400);
    }

    void fitIntoScreen() {
        QFETCH(QRect, geometry);
        QFETCH(QMargins, frame);
        QFETCH(QSize, minimum);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        // The qualification is needed: this slot has the same name and would hide the free
        // function.
        QCOMPARE(sw::fitIntoScreen(geometry, frame, minimum, available), fitted);
    }

    // The windows are opened one after another from a single main form, and each is closed or
    // hidden again before the next one is checked.
    void everyWindowOpensWithinTheScreen() {
        m_root = std::make_unique<test::TempDir>();
        std::filesystem::create_directories(m_root->path() / "prog");
        m_desktop = std::make_unique<test::FakeDesktop>();
        m_desktop->home = m_root->path() / "home";
        m_state = std::make_unique<curator>();
        m_window = std::make_unique<TMainForm>(*m_state, *m_desktop);
        m_window->FormCreate(m_root->path() / "prog");
        m_window->show();
        // show() may return before the window is on the screen, so the check waits for it to be
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        checkFits(m_window.get());

        test::namedChild<QAction>(m_window.get(), "Shelf1")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(m_window->shelfWindow()));
        checkFits(m_window->shelfWindow());
        m_window->shelfWindow()->close();

        m_window->legendWindow()->show();
        checkFits(m_window->legendWindow());
        m_window->legendWindow()->hide();

        m_window->busyWindow()->start(QStringLiteral("DaviNES.exe rename SEP_ changes- dirs"), true);
        checkFits(m_window->busyWindow());
        m_window->busyWindow()->stop();

        checkModal(m_window->aboutBox(), [&] { m_window->aboutBox()->exec(); });
        // The dialogs without an accessor are looked up by class among the main form's children. A
        // null result ends the test here, before the pointer is used.
        auto* compare = m_window->findChild<Tmisscompare*>();
        QVERIFY(compare);
        // Twice: a window shown again opens where it was, within the screen.
        for (int round = 0; round < 2; ++round) checkModal(compare, [&] { compare->MissingFileCompare1Click(); });
        auto* exporter = m_window->findChild<Texpbpftp*>();
        QVERIFY(exporter);
        checkModal(exporter, [&] { exporter->exec(); });
        auto* copy = m_window->findChild<Theneedcopyoption*>();
        QVERIFY(copy);
        checkModal(copy, [&] { copy->exec(); });
        checkModal(m_window->addModeDialog(), [&] { m_window->addModeDialog()->exec(); });
        checkModal(m_window->addPlanDialog(), [&] { m_window->addPlanDialog()->exec(); });
        checkModal(m_window->oneGameDialog(), [&] { m_window->oneGameDialog()->exec(); });

        // A message box with a long text, as the desktop shows one.
        QString text;
        for (int i = 0; i < 12; ++i) text += QStringLiteral("The two lists come from different versions of the tool's database. ");
        // The box is a child of the main form but lives on the stack. It is destroyed at the end
        // of this slot, well before cleanupTestCase deletes the form.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Shelfwarden"), text, QMessageBox::Ok, m_window.get());
        checkModal(&box, [&] { box.exec(); });
    }

    // Runs after the last slot and takes things down in the reverse order of their making: the
    // form before the state and desktop it was given, and the temporary folder when nothing that
    // was pointed at it is left.
    void cleanupTestCase() {
        m_window.reset();
        m_state.reset();
        m_desktop.reset();
        m_root.reset();
    }
};

// The process id in the file name keeps two runs at the same time from overwriting each other's
// configuration.
int main(int argc, char** argv) {
    // An offscreen screen of 1024 by 768 whose windows have frames, as a small laptop's.
    const std::string config = (std::filesystem::temp_directory_path() /
                                ("shelfwarden-window-fit-" + std::to_string(QCoreApplication::applicationPid()) + ".json"))
                                   .string();
    {
        // The block closes the stream, so the file is completely written before Qt reads it.
        std::ofstream out(config);
        out << R"({"windowFrameMargins": true, "screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    }
    // Must come before QApplication is constructed, since its constructor loads the platform
    // plugin named here.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config));
    int status = 0;
    {
        // The test object is declared after the application and so is destroyed before it. Widgets
        // must not outlive the application.
        QApplication app(argc, argv);
        WindowFitTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    std::filesystem::remove(config);
    // qExec returns 0 when everything passed, so a failure becomes the exit status of the program.
    return status;
}

#include "WindowFitTest.moc"
