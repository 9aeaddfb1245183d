// SPDX-License-Identifier: GPL-3.0-or-later
// Wiring of File > "Add ROMs from a Folder…": the item in the main window's and the shelf
// window's File menus, reached by keyboard, and the copy/move/link and plan dialogs it opens.
#include "gui/TAddMode.h"
#include "gui/TAddPlan.h"
#include "gui/TMainForm.h"
#include "gui/TShelf.h"

#include "AccessKeys.h"
#include "FakeDesktop.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "core/SettingsFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

using namespace sw;
namespace fs = std::filesystem;

using test::whenShown;

class AddRomsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_root;
    // The window is constructed from the state and the desktop, so it is declared after them and
    // would be destroyed before them even without cleanup.
    std::unique_ptr<test::FakeDesktop> m_desktop;
    std::unique_ptr<curator> m_state;
    std::unique_ptr<TMainForm> m_window;

    fs::path root() const { return m_root->path(); }

    /** The File menu of a window's menu bar and its Add ROMs item, which has the access key A. */
    static QAction* addRomsItem(QWidget* window) {
        // The menu is looked for directly under the window first and then under its menu bars,
        // since its parent may be either.
        auto* file = window->findChild<QMenu*>(QStringLiteral("File1"), Qt::FindDirectChildrenOnly);
        if (!file)
            for (QMenuBar* bar : window->findChildren<QMenuBar*>()) file = bar->findChild<QMenu*>(QStringLiteral("File1"));
        if (!file) return nullptr;
        // Found by object name and not by caption, so that the caption itself can be checked by
        // the test.
        for (QAction* action : file->actions())
            if (action->objectName() == QStringLiteral("AddRoms1")) return action;
        return nullptr;
    }

private slots:
    // Qt Test calls this before each test function. One curator saves the settings and another is
    // filled from the file, so the window starts from stored settings as the program does.
    void init() {
        m_root = std::make_unique<test::TempDir>();
        curator saved;
        saved.setProgdir(root() / "prog");
        fs::create_directories(root() / "prog");
        fs::create_directories(root() / "new dumps");
        fs::copy_file(SW_STANDIN, root() / "DaviNES.exe");
        QVERIFY(saved.systems[9].setToolpath((root() / "DaviNES.exe").string()));
        // Must come before FormCreate, which is given the same program folder; the tool path
        // reaches m_state by no other way.
        QVERIFY(savesettings(saved).ok());

        m_desktop = std::make_unique<test::FakeDesktop>();
        m_desktop->home = root();
        m_desktop->executeTools = true;
        m_state = std::make_unique<curator>();
        m_window = std::make_unique<TMainForm>(*m_state, *m_desktop);
        m_window->FormCreate(root() / "prog");
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Takes down in the reverse order of init: the window before the state and the desktop it was
    // built from, and the temporary folder last, since the others hold paths into it.
    void cleanup() {
        m_window.reset();
        m_state.reset();
        m_desktop.reset();
        m_root.reset();
    }

    void bothWindowsHaveTheItemWithItsAccessKey() {
        test::namedChild<QAction>(m_window.get(), "Shelf1")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(m_window->shelfWindow()));
        // The casts give both pointers the same type, without which the braced list has no type to
        // deduce.
        for (QWidget* window : {static_cast<QWidget*>(m_window.get()), static_cast<QWidget*>(m_window->shelfWindow())}) {
            QAction* item = addRomsItem(window);
            // Both windows pass through the same lines, so the failure text says which one lacks
            // the item.
            QVERIFY2(item, qPrintable(window->objectName()));
            QCOMPARE(item->text(), QStringLiteral("&Add ROMs from a Folder\u2026"));
            QCOMPARE(test::accessKey(item->text()), QChar(u'A'));
            QVERIFY(item->isEnabled());
            // An empty list means that no two captions share a key; a clash would appear in the
            // failure with its key and captions.
            QCOMPARE(test::accessKeyClashes(window), QStringList{});
        }
        QCOMPARE(test::accessKeyClashes(m_window->addModeDialog()), QStringList{});
        QCOMPARE(test::accessKeyClashes(m_window->addPlanDialog()), QStringList{});
    }

    void keyboardOpensTheDialogAndCancelRunsNothing() {
        // Alt+F, then A, from the shelf window: the dialogs stand over the window they came from.
        test::namedChild<QAction>(m_window.get(), "Shelf1")->trigger();
        TShelf* shelf = m_window->shelfWindow();
        QVERIFY(QTest::qWaitForWindowExposed(shelf));
        shelf->activateWindow();
        // A window becomes active only after the window system has answered, so the test waits
        // here before it sends keys.
        QTRY_VERIFY(QApplication::activeWindow() == shelf);
        // The answer to the folder question has to be in place before the menu is used; the count
        // of requests at the end shows it was asked once.
        m_desktop->setNextDirectory(root() / "new dumps");
        TAddMode* mode = m_window->addModeDialog();
        bool seen = false;
        whenShown(mode, [&] {
            seen = true;
            QCOMPARE(mode->parentWidget(), static_cast<QWidget*>(shelf));
            // Copying is the choice set beforehand, so moving takes a deliberate click.
            QVERIFY(test::namedChild<QRadioButton>(mode, "copyradio")->isChecked());
            QTest::keyClick(mode, Qt::Key_Escape);
        });
        QTest::keyClick(shelf, Qt::Key_F, Qt::AltModifier);
        // The menu is a window of its own: the A has to go to the open popup, not to the shelf
        // window that got Alt+F.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_A);
        QTRY_VERIFY(seen);
        QTRY_VERIFY(!mode->isVisible());
        QCOMPARE(m_desktop->directoryRequests.size(), std::size_t{1});
        // Leaving the first dialog with Escape comes before even the dry run, so no tool was
        // started at all.
        QVERIFY(m_desktop->toolRuns.empty());
    }

    void moveThenApplyRunsThePlanAndSaysTheTotal() {
        m_desktop->setNextDirectory(root() / "new dumps");
        TAddMode* mode = m_window->addModeDialog();
        TAddPlan* plan = m_window->addPlanDialog();
        bool planSeen = false;
        whenShown(mode, [&] {
            test::clickIndicator(test::namedChild<QRadioButton>(mode, "moveradio"));
            // The click must have reached the logic object behind the dialog, not just the widget
            // on the screen.
            QVERIFY(mode->logic().moveradio.checked);
            // Registered inside the first dialog's handler, before the click on Button1 that leads
            // on to the plan.
            whenShown(plan, [&] {
                planSeen = true;
                // Two rows, though a tool is set for one system. The first is the NES with its 2;
                // the second is checked only for being there.
                QCOMPARE(plan->systems()->topLevelItemCount(), 2);
                QCOMPARE(plan->systems()->topLevelItem(0)->text(0), QStringLiteral("Nintendo NES/Famicom"));
                QCOMPARE(plan->systems()->topLevelItem(0)->text(1), QStringLiteral("2"));
                auto* steps = test::namedChild<QPlainTextEdit>(plan, "stepsview");
                // The steps stay hidden until the box is ticked, so the check before the click
                // matters as much as the one after it.
                QVERIFY(!steps->isVisible());
                test::clickIndicator(test::namedChild<QCheckBox>(plan, "showsteps"));
                QVERIFY(steps->isVisible());
                QVERIFY(steps->toPlainText().contains(QStringLiteral("Name taken, not moved:")));
                QTest::mouseClick(test::namedChild<QPushButton>(plan, "Button1"), Qt::LeftButton);
            });
            QTest::mouseClick(test::namedChild<QPushButton>(mode, "Button1"), Qt::LeftButton);
        });
        addRomsItem(m_window.get())->trigger();
        QTRY_VERIFY(planSeen);
        QTRY_VERIFY(!plan->isVisible());
        // The first run fills the plan and changes nothing, and the second, after Button1 in the
        // plan, carries it out.
        QCOMPARE(m_desktop->toolRuns.size(), std::size_t{2});
        // Compares whole arguments, so a longer option that merely contains the word does not
        // count.
        const auto has = [this](std::size_t run, const char* word) {
            const auto& arguments = m_desktop->toolRuns[run].command.arguments;
            return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
        };
        QVERIFY(has(0, "--dry-run") && has(0, "--move"));
        // Both runs carry --move, so the plan shown is a plan for what is then done; only
        // --dry-run is dropped.
        QVERIFY(!has(1, "--dry-run") && has(1, "--move"));
        QVERIFY(m_window->statusBar()->currentMessage().startsWith(QStringLiteral("Total: 3 added")));
        QCOMPARE(m_desktop->messages.size(), std::size_t{1});
    }
};

QTEST_MAIN(AddRomsWindowTest)
#include "AddRomsWindowTest.moc"
