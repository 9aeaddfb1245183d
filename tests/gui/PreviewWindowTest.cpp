// SPDX-License-Identifier: GPL-3.0-or-later
// The preview window: it opens on a plan with its groups, filters as the user types, applies and
// closes from the keyboard (Escape is Cancel, every button has its access key); the main
// window's Preview… beside Start Procedure and the Settings item that makes it the rule.
#include "gui/TMainForm.h"
#include "gui/TPreview.h"

#include "AccessKeys.h"
#include "FakeDesktop.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace sw;
namespace fs = std::filesystem;

namespace {

std::vector<PlanStep> plan() {
    return {{"move", "NES", "alpha.nes", "NESRen/Alpha (U).nes", ""},
            {"move", "NES", "beta.nes", "NESRen/Beta (J).nes", ""},
            {"archive written", "NES", "two.zip", "NESRen/Gamma (E).zip", ""},
            {"refused", "NES", "delta.nes", "NESRen/Delta (U).nes", "name taken"}};
}

/** The groups' titles and the rows under each, as the view shows them now. */
QStringList shownRows(const QTreeView* view) {
    QStringList rows;
    const QAbstractItemModel* model = view->model();
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        rows << model->data(group).toString();
        for (int r = 0; r < model->rowCount(group); ++r) rows << QStringLiteral("  ") + model->index(r, 0, group).data().toString();
    }
    return rows;
}

}  // namespace

class PreviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnThePlanAndFiltersAsTheUserTypes() {
        PreviewLogic logic;
        TPreview window(logic);
        logic.FormShow(plan(), "DaviNES.exe rename in /roms", {}, {});
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shownRows(window.view()), (QStringList{"move (2)", "  alpha.nes", "  beta.nes", "archive written (1)", "  two.zip",
                                                        "refused (1)", "  delta.nes"}));
        QVERIFY(window.view()->isExpanded(window.view()->model()->index(0, 0)));
        QCOMPARE(test::accessKeyClashes(&window), QStringList{});

        // Alt+F reaches the filter; what is typed keeps the steps that hold it, in any case.
        QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(window.filterField()->hasFocus());
        QTest::keyClicks(window.filterField(), QStringLiteral("GAMMA"));
        QCOMPARE(shownRows(window.view()), (QStringList{"archive written (1)", "  two.zip"}));
        QTest::keyClicks(window.filterField(), QStringLiteral("x"));
        QCOMPARE(shownRows(window.view()), QStringList{});
        window.filterField()->clear();
        QTest::keyClicks(window.filterField(), QStringLiteral("nes"));
        QCOMPARE(shownRows(window.view()).first(), QStringLiteral("move (2)"));
        QCOMPARE(shownRows(window.view()).size(), 7);

        // Escape is Cancel: the window closes and nothing was applied.
        QTest::keyClick(window.filterField(), Qt::Key_Escape);
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!logic.shown);
        QVERIFY(!logic.applied());
    }

    void appliesByItsAccessKeyAndSaysHowTheRunCompared() {
        PreviewLogic logic;
        TPreview window(logic);
        logic.FormShow(plan(), "DaviNES.exe rename in /roms", {}, {});
        bool applied = false;
        logic.apply = [&] { applied = true; };
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* apply = test::namedChild<QPushButton>(&window, "Button1");
        auto* cancel = test::namedChild<QPushButton>(&window, "Button2");
        QCOMPARE(test::accessKey(apply->text()), QChar(u'A'));
        // Enter does not apply.
        QVERIFY(!apply->isDefault() && cancel->isDefault());
        QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(applied);
        // While the run goes on, Escape does not close the window that will tell what it did.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        QVERIFY(!cancel->isEnabled());

        std::vector<PlanStep> done = plan();
        done.pop_back();
        logic.showDone(StepsFile{StepsRun::done, done}, {});
        QVERIFY(!apply->isVisible());
        QCOMPARE(cancel->text(), QStringLiteral("&Close"));
        QVERIFY(test::namedChild<QWidget>(&window, "countslb")->property("text").toString().contains(QStringLiteral("1 step shown was not done")));
        QCOMPARE(shownRows(window.view()), (QStringList{"shown, not done (1)", "  delta.nes"}));
        // Its group does not say what the step was: the row does.
        const QModelIndex group = window.view()->model()->index(0, 0);
        QCOMPARE(window.view()->model()->index(0, 2, group).data().toString(), QStringLiteral("refused: name taken"));
        QCOMPARE(test::accessKeyClashes(&window), QStringList{});
        QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!window.isVisible());
    }

    void mainWindowHasPreviewBesideStartProcedureAndTheSettingsItem() {
        test::TempDir root;
        fs::create_directories(root / "prog");
        test::FakeDesktop desktop;
        desktop.home = root.path();
        curator state;
        TMainForm window(state, desktop);
        window.FormCreate(root / "prog");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* preview = test::namedChild<QPushButton>(&window, "Preview1");
        auto* start = test::namedChild<QPushButton>(&window, "Button3");
        QCOMPARE(preview->text(), QStringLiteral("Preview\u2026"));
        // Its key is that of its item in the View menu, which follows the button's state.
        auto* item = test::namedChild<QAction>(&window, "PreviewItem1");
        QVERIFY(test::namedChild<QMenu>(&window, "View1")->actions().contains(item));
        QCOMPARE(test::accessKey(item->text()), QChar('P'));
        QCOMPARE(item->isEnabled(), preview->isEnabled());
        // Beside it: on the same line, to its right.
        QCOMPARE(preview->mapTo(&window, QPoint(0, 0)).y(), start->mapTo(&window, QPoint(0, 0)).y());
        QVERIFY(preview->mapTo(&window, QPoint(0, 0)).x() > start->mapTo(&window, QPoint(0, 0)).x());
        // No system yet: disabled, and its tooltip says what it is for.
        QVERIFY(!preview->isEnabled());
        QVERIFY(preview->toolTip().contains(QStringLiteral("before anything changes")));
        auto* always = test::namedChild<QAction>(&window, "AlwaysPreview1");
        QVERIFY(always->isCheckable());
        QVERIFY(test::namedChild<QMenu>(&window, "Settings1")->actions().contains(always));
        QCOMPARE(test::accessKeyClashes(&window), QStringList{});
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "PreviewWindowTest.moc"
