// SPDX-License-Identifier: GPL-3.0-or-later
// Wiring of Settings > "One Game, One ROM…": the item and its access key, the dialog it opens
// from the keyboard, and OK writing preferences.ini.
#include "gui/TMainForm.h"
#include "gui/TOneGame.h"

#include "AccessKeys.h"
#include "FakeDesktop.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace sw;
namespace fs = std::filesystem;

using test::whenShown;

// Drives the real main window over a temporary program folder, with a fake desktop in place of the
// user's. Each test hands whenShown() a callback that works the dialog while it is open, then
// opens the dialog through the main window. Back in the test body, the seen flag shows that the
// callback ran, and preferences.ini shows what was stored.
class OneGameWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_root;
    std::unique_ptr<test::FakeDesktop> m_desktop;
    std::unique_ptr<curator> m_state;
    std::unique_ptr<TMainForm> m_window;

    fs::path prog() const { return m_root->path() / "prog"; }

private slots:
    // Qt Test runs this before each test slot, so the program folder starts empty and a
    // preferences.ini found there later was written during that test.
    void init() {
        m_root = std::make_unique<test::TempDir>();
        fs::create_directories(prog());
        m_desktop = std::make_unique<test::FakeDesktop>();
        m_desktop->home = m_root->path();
        m_state = std::make_unique<curator>();
        m_window = std::make_unique<TMainForm>(*m_state, *m_desktop);
        m_window->FormCreate(prog());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Reverse of init(): the window goes before the state and desktop it was constructed with, and
    // the folder goes last.
    void cleanup() {
        m_window.reset();
        m_state.reset();
        m_desktop.reset();
        m_root.reset();
    }

    void theSettingsItemOpensTheDialogFromTheKeyboard() {
        auto* item = test::namedChild<QAction>(m_window.get(), "OneGame1");
        QCOMPARE(item->text(), QStringLiteral("&One Game, One ROM\u2026"));
        QCOMPARE(test::accessKey(item->text()), QChar(u'O'));
        auto* settings = test::namedChild<QMenu>(m_window.get(), "Settings1");
        QVERIFY(settings->actions().contains(item));
        QCOMPARE(test::accessKeyClashes(m_window.get()), QStringList{});
        TOneGame* dialog = m_window->oneGameDialog();
        QCOMPARE(test::accessKeyClashes(dialog), QStringList{});

        // Alt+T, O: the dialog opens; Alt+O switches it on; Escape leaves preferences.ini unwritten.
        bool seen = false;
        // Registered before the keys are sent, so the callback is in place when the dialog
        // appears. A failed QVERIFY inside returns from the lambda only; the test body then
        // carries on with its own checks.
        whenShown(dialog, [&] {
            seen = true;
            // Whatever happens here the dialog closes, so a failure never leaves the test waiting on it.
            const struct Close {
                TOneGame* dialog;
                ~Close() { dialog->reject(); }
            } close{dialog};
            // Its access keys work once it is the active window and the menu that opened it is gone.
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QTRY_VERIFY(!QApplication::activePopupWidget());
            // focusWidget() is null while no widget has the focus, hence the test before window()
            // is called on it.
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog);
            auto* check = test::namedChild<QCheckBox>(dialog, "onegamecheck");
            QVERIFY(!check->isChecked());
            QVERIFY(!test::namedChild<QListWidget>(dialog, "regions")->isEnabled());
            QTest::keyClick(dialog, Qt::Key_O, Qt::AltModifier);
            QTRY_VERIFY(check->isChecked());
            QVERIFY(test::namedChild<QListWidget>(dialog, "regions")->isEnabled());
            // Saving an image does not create missing folders; an existing one is left as it is.
            fs::create_directories(SW_SCREENSHOTS);
            dialog->grab().save(QString::fromStdString((fs::path(SW_SCREENSHOTS) / "onegame-dialog.png").string()));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        m_window->activateWindow();
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::AltModifier);
        // The O must go to the open menu, and activePopupWidget() is null until there is one.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_O);
        QTRY_VERIFY(seen);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(!fs::exists(prog() / "preferences.ini"));
    }

    void okWritesTheChoice() {
        TOneGame* dialog = m_window->oneGameDialog();
        bool seen = false;
        whenShown(dialog, [&] {
            seen = true;
            const struct Close {
                TOneGame* dialog;
                ~Close() {
                    // After a click on OK has closed the dialog this does nothing; reject() is for
                    // a callback that stopped early.
                    if (dialog->isVisible()) dialog->reject();
                }
            } close{dialog};
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // A check box is stretched across its row: it takes clicks on its box and caption only.
            auto* check = test::namedChild<QCheckBox>(dialog, "onegamecheck");
            // Without a position the click would land in the middle of the widget, which can lie
            // beyond the caption; 6 pixels from the left edge, at half height, aims at the box.
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
            // No row is selected first, so the button acts on the row that is already current, and
            // the expected regions order depends on that.
            QTest::mouseClick(test::namedChild<QPushButton>(dialog, "regionsdown"), Qt::LeftButton);
            auto* beta = test::namedChild<QCheckBox>(dialog, "exclude_beta");
            QTest::mouseClick(beta, Qt::LeftButton, {}, QPoint(6, beta->height() / 2));
            QTest::mouseClick(test::namedChild<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        });
        test::namedChild<QAction>(m_window.get(), "OneGame1")->trigger();
        QTRY_VERIFY(seen);
        // The whole file is compared, CRLF endings included: the first box gives onegame=1, the
        // beta box exclude=beta, and the untouched languages still get a line with an empty value.
        QCOMPARE(QString::fromStdString(test::readBytes(prog() / "preferences.ini")),
                 QStringLiteral("onegame=1\r\nregions=WORLD,USA,EUR,JPN\r\nlanguages=\r\nexclude=beta\r\n"));
    }
};

// Supplies main() with a QApplication; the moc output is included below because the Q_OBJECT class
// is defined in this .cpp.
QTEST_MAIN(OneGameWindowTest)
#include "OneGameWindowTest.moc"
