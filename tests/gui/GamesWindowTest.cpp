// SPDX-License-Identifier: GPL-3.0-or-later
// Wiring of the games window: the shelf's "Games…" and View > "Games of this System" open it on
// the audit tool's report, its filter box and status choice work from the keyboard, Enter opens
// the folder that holds a game, a heading sorts, Escape closes it, and it fits the screen.
#include "gui/TGames.h"
#include "gui/TMainForm.h"
#include "gui/TShelf.h"

#include "AccessKeys.h"
#include "FakeDesktop.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "core/SettingsFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace sw;
namespace fs = std::filesystem;

namespace {
// Position of the NES in the selector and in the shelf's table. The entry in the settings sits one
// lower: `init` fills `systems[9]`, the tests choose 10.
constexpr int kNes = 10;

// Five records under a heading line, with CRLF ends. Two are had, one incomplete, two missing.
// Brick Orbit lies in `b.nes`, a file name unlike the game's, so it is the one counted as
// misnamed. The Castle record has a quoted field with a comma and doubled quotes in it.
std::string report() {
    return "system,game,status,path,roms,missing_roms,regions,languages,kinds,chosen\r\n"
           "NES,Alpha Quest (U),had,Alpha Quest (U).nes,1/1,,USA,En,,\r\n"
           "NES,Alpha Quest (J),missing,,0/1,,JPN,Ja,,\r\n"
           "NES,Brick Orbit (E),had,sub/brick.zip/b.nes,1/1,,EUR,En,,\r\n"
           "NES,\"Castle, \"\"Lumen\"\" (U)\",incomplete,Castle.zip/a.prg,1/2,b.chr,USA,En,,\r\n"
           "NES,Desert Bolt (E),missing,,0/1,,EUR,En,,\r\n";
}
}  // namespace

// Each test gets its own temporary folder, settings and main window. Opening the games window
// starts a scripted run, whose callback writes `report()` into the cache folder; the window then
// reads that file into its model, and the tests look at the result through `cell`.
class GamesWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_root;
    std::unique_ptr<test::FakeDesktop> m_desktop;
    std::unique_ptr<curator> m_state;
    std::unique_ptr<TMainForm> m_window;

    fs::path root() const { return m_root->path(); }
    TGames* games() const { return m_window->gamesWindow(); }
    // Reads the text as displayed, so `row` counts the rows left by the filters in their present
    // order, not the records of the report.
    QString cell(int row, GameColumn column) const {
        return games()->model()->index(row, static_cast<int>(column)).data().toString();
    }

private slots:
    void init() {
        m_root = std::make_unique<test::TempDir>();
        curator saved;
        saved.setProgdir(root() / "prog");
        fs::create_directories(root() / "prog");
        fs::create_directories(root() / "bin");
        fs::create_directories(root() / "nes");
        // Our audit tool under the system's name; the scripted desktop plays its run.
        test::writeBytes(root() / "bin/shelfwarden-audit", "#!/bin/sh\n");
        fs::create_symlink(root() / "bin/shelfwarden-audit", root() / "DaviNES.exe");
        QVERIFY(saved.systems[9].setRomdir((root() / "nes").string()));
        QVERIFY(saved.systems[9].setToolpath((root() / "DaviNES.exe").string()));
        // The settings must be on disk before `FormCreate`, which is given the same program folder
        // and takes the system's folder and tool from there.
        QVERIFY(savesettings(saved).ok());

        m_desktop = std::make_unique<test::FakeDesktop>();
        m_desktop->home = root() / "home";
        m_state = std::make_unique<curator>();
        m_window = std::make_unique<TMainForm>(*m_state, *m_desktop);
        m_window->FormCreate(root() / "prog");
        // Must be set before the first run: the callback below writes `games-NES.csv` into exactly
        // this folder, and the window looks for the report there.
        games()->logic().cachedir = root() / "cache";
        m_desktop->whileRunning = [this](const test::FakeDesktop::ToolRun&) { test::writeBytes(root() / "cache/games-NES.csv", report()); };
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        // The window goes first, since it was built on the state and the desktop; the folder goes
        // last, when nothing works on its files any more.
        m_window.reset();
        m_state.reset();
        m_desktop.reset();
        m_root.reset();
    }

    void opensFromTheShelfFiltersAndClosesByKeyboard() {
        test::namedChild<QAction>(m_window.get(), "Shelf1")->trigger();
        TShelf* shelf = m_window->shelfWindow();
        shelf->activateWindow();
        // Alt+G is meant for the shelf, so the test goes on only when the shelf is active and
        // holds the focus.
        QTRY_COMPARE(QApplication::activeWindow(), shelf);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == shelf);
        auto* button = test::namedChild<QPushButton>(shelf, "gamesbutton");
        shelf->table()->setCurrentItem(shelf->table()->topLevelItem(kSystemCount));
        QVERIFY(!button->isEnabled());  // the totals are no system
        shelf->table()->setCurrentItem(shelf->table()->topLevelItem(kNes));
        QVERIFY(button->isEnabled());
        QCOMPARE(test::accessKeyClashes(shelf), QStringList{});
        QTest::keyClick(shelf, Qt::Key_G, Qt::AltModifier);

        QTRY_COMPARE(m_desktop->toolRuns.size(), std::size_t{1});  // a button pressed by its key clicks a moment later
        QTRY_VERIFY(games()->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), games());
        QCOMPARE(m_desktop->toolRuns[0].command.arguments[0], std::string("list"));
        QCOMPARE(games()->windowTitle(), QStringLiteral("Games of Nintendo NES/Famicom"));
        QCOMPARE(games()->model()->rowCount(), 5);
        // Row 3 is the fourth record. Its field `"Castle, ""Lumen"" (U)"` loses the outer quotes,
        // keeps the comma and has each doubled quote made single.
        QCOMPARE(cell(3, GameColumn::game), QStringLiteral("Castle, \"Lumen\" (U)"));
        QCOMPARE(cell(3, GameColumn::missingRoms), QStringLiteral("b.chr"));
        QCOMPARE(test::accessKeyClashes(games()), QStringList{});
        // A double-click in the shelf still chooses the system, whatever the button does.
        QCOMPARE(m_window->logic().ComboBox1, -1);

        auto* filter = test::namedChild<QLineEdit>(games(), "filter");
        auto* counts = test::namedChild<QLabel>(games(), "countslb");
        QTRY_COMPARE(QApplication::focusWidget(), filter);
        QTest::keyClicks(filter, "QUEST");
        // Upper-case QUEST finds both Alpha Quest records, so the filter ignores case: 2 of 5 rows
        // stay.
        QCOMPARE(games()->model()->rowCount(), 2);
        QVERIFY(counts->text().endsWith(QStringLiteral("2 shown")));
        // Alt+S reaches the status choice; Down there picks "had".
        QTest::keyClick(games(), Qt::Key_S, Qt::AltModifier);
        auto* status = test::namedChild<QComboBox>(games(), "status");
        QTRY_COMPARE(QApplication::focusWidget(), status);
        QTest::keyClick(status, Qt::Key_Down);
        QCOMPARE(status->currentText(), QStringLiteral("had"));
        // The text filter and the status choice apply together: of the two Quest games only the
        // (U) one is had.
        QCOMPARE(games()->model()->rowCount(), 1);
        QCOMPARE(cell(0, GameColumn::game), QStringLiteral("Alpha Quest (U)"));
        // The counts before the dot cover the whole report, 2 + 1 + 2 = 5, with the misnamed game
        // among the had ones. Only the last number follows the filters.
        QCOMPARE(counts->text(), QStringLiteral("5 games: 2 had (1 misnamed), 1 incomplete, 2 missing \u00b7 1 shown"));

        QTest::keyClick(games(), Qt::Key_Escape);
        QTRY_VERIFY(!games()->isVisible());
    }

    void theViewMenuOpensTheCurrentSystemAndEnterOpensItsFolder() {
        m_window->logic().ComboBox1Change(kNes);
        m_window->sync();
        auto* item = test::namedChild<QAction>(m_window.get(), "Games1");
        QCOMPARE(test::accessKey(item->text()), QChar(u'G'));
        // Taken before the trigger, because the run itself raises the counter.
        const std::uint64_t seen = m_window->logic().shelfchanges;
        item->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(games()));
        // The run wrote the lists anew: the main window and the shelf read them again.
        QVERIFY(m_window->logic().shelfchanges > seen);
        QTableView* table = games()->table();
        QCOMPARE(games()->model()->rowCount(), 5);

        // A heading sorts, a second click turns the order round.
        const QPoint heading(table->horizontalHeader()->sectionViewportPosition(static_cast<int>(GameColumn::game)) + 10, 5);
        // The position is relative to the header's viewport, so the click is sent there and not to
        // the header itself.
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, heading);
        const QString first = cell(0, GameColumn::game);
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, heading);
        // All five names differ, so turning the order round must bring the first row to row 4. The
        // check holds whichever direction the first click sorts in.
        QCOMPARE(cell(4, GameColumn::game), first);
        QVERIFY(first != cell(0, GameColumn::game));

        table->setFocus();
        // The sorting above has moved the rows, so the game is looked up by name instead of by its
        // place in the report.
        for (int row = 0; row < 5; ++row)
            if (cell(row, GameColumn::game) == QStringLiteral("Brick Orbit (E)")) table->setCurrentIndex(games()->model()->index(row, 0));
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(m_desktop->explored.size(), std::size_t{1});
        // The report's path is `sub/brick.zip/b.nes`. The archive is a file, so the folder to open
        // is the one around it, `sub` under the system's rom folder.
        QCOMPARE(m_desktop->explored[0], root() / "nes/sub");

        // It opens within the screen it is on.
        const QRect screen = games()->screen()->availableGeometry();
        QVERIFY(games()->width() <= screen.width());
        QVERIFY(games()->height() <= screen.height());
        games()->close();
    }
};

QTEST_MAIN(GamesWindowTest)
#include "GamesWindowTest.moc"
