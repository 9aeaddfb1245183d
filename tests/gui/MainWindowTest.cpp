// SPDX-License-Identifier: GPL-3.0-or-later
// Wiring of the main window, the legend and the about box: a user's action reaches its
// handler and the widgets show the logic's state. The rules themselves are tested in the
// window logic's tests.
#include "gui/QtWorkRunner.h"
#include "gui/ReportView.h"
#include "gui/TAboutBox.h"
#include "gui/TMainForm.h"
#include "gui/Tlegend.h"

#include "AccessKeys.h"
#include "FakeDesktop.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "core/Collation.h"
#include "core/LineReader.h"
#include "core/TagFilter.h"

#include <QAbstractItemView>
#include <QAction>
#include <QSet>
#include <QWheelEvent>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace sw;
namespace fs = std::filesystem;

// Each test drives a fresh main window over a fake desktop, which hands out prepared answers and
// records requests. Actions enter through widgets, or through the logic followed by `sync()`,
// which brings the widgets up to the logic's state. Filling and filtering the panes happens on a
// runner behind the window, so tests call `waitIdle` before they compare a pane's final lines.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_root;
    std::unique_ptr<test::FakeDesktop> m_desktop;
    std::unique_ptr<curator> m_state;
    std::unique_ptr<TMainForm> m_window;

    fs::path root() const { return m_root->path(); }
    // A wrong name ends the whole run inside `namedChild`, so callers use the result without a
    // null check.
    template <class T>
    T* find(const char* name) const {
        return test::namedChild<T>(m_window.get(), name);
    }
    QAction* action(const char* name) const { return find<QAction>(name); }
    static void click(QAbstractButton* button) { test::clickIndicator(button); }
    // Waits for the panes' runner with the event loop turning, which the end of a pass needs to be
    // delivered. The limit is 60000 ms.
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!m_window->panesRunner()->busy(), 60000); }

    /** Picks the NES as the user does, answering the tool prompt. */
    void chooseNes() {
        const fs::path tool = root() / "DaviNES.exe";
        test::writeBytes(tool, "MZ");
        // The answer has to be in place before the signal below, whose handler asks for the tool
        // at once.
        m_desktop->setNextOpenFile(tool);
        // Setting the index from code would not do: a combo box emits `activated` only for a
        // user's choice, so the signal is emitted by hand.
        emit find<QComboBox>("ComboBox1")->activated(10);
    }

private slots:
    // The program folder is left empty, so every test starts without saved settings and with no
    // system chosen.
    void init() {
        m_root = std::make_unique<test::TempDir>();
        fs::create_directories(root() / "prog");
        fs::create_directories(root() / "roms");
        m_desktop = std::make_unique<test::FakeDesktop>();
        m_desktop->home = root();
        m_state = std::make_unique<curator>();
        m_window = std::make_unique<TMainForm>(*m_state, *m_desktop);
        m_window->FormCreate(root() / "prog");
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        // Taken down from the window to the folder: the window was built on the state and the
        // desktop, and the folder holds the files they work with.
        m_window.reset();
        m_state.reset();
        m_desktop.reset();
        m_root.reset();
    }

    void startsWithNothingChosen() {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Shelfwarden v 1.5"));
        QCOMPARE(find<QComboBox>("ComboBox1")->currentIndex(), -1);
        QVERIFY(!find<QPushButton>("Button3")->isEnabled());
        QCOMPARE(find<QPushButton>("Button3")->text(), QStringLiteral("&Start Procedure"));
        QVERIFY(find<QRadioButton>("rename")->isChecked());
        // Rename is preselected but grey: the options can be used only once a system is chosen.
        QVERIFY(!find<QRadioButton>("rename")->isEnabled());
        QVERIFY(!find<QWidget>("spacepanel")->isVisible());
        QVERIFY(!action("changepath")->isEnabled());
        QVERIFY(!action("deletedupe")->isVisible());
        // Start-up has already written the settings file. The exact size is pinned, so a change in
        // the length of what is written for a new user fails here.
        QCOMPARE(fs::file_size(root() / "prog" / "settings.ini"), 10360u);
    }

    void aLongSummaryGivesWayToTheDatsLineAndIsWholeInTheTooltip() {
        chooseNes();
        // The smallest width leaves too little room for the summary beside the DAT label, which
        // forces the shortening.
        m_window->resize(m_window->minimumWidth(), m_window->height());
        const QString summary = QStringLiteral("DaviNES.exe: 11 of 24 known games found, 13 missing; 11 files renamed or moved, "
                                               "2 archives written, 2 originals removed (see NESLog.txt)");
        m_window->logic().statusbar.caption = summary.toStdString();
        m_window->sync();
        QStatusBar* bar = m_window->statusBar();
        auto* dat = test::namedChild<QLabel>(m_window.get(), "datstatus");
        QVERIFY(!dat->text().isEmpty());
        QCOMPARE(bar->toolTip(), summary);
        QVERIFY(bar->currentMessage() != summary);
        // The cut text ends in the single ellipsis character, U+2026, not in three full stops.
        QVERIFY(bar->currentMessage().endsWith(QChar(0x2026)));
        // Measured in the bar's own font: the shortened message and the width the DAT label asks
        // for must fit side by side.
        QVERIFY(bar->fontMetrics().horizontalAdvance(bar->currentMessage()) + dat->sizeHint().width() <= bar->width());
    }

    void choosingASystemReachesItsHandler() {
        chooseNes();
        // One choice leads to one prompt; a second request would mean the handler ran twice.
        QCOMPARE(m_desktop->openRequests.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(m_desktop->openRequests[0].title),
                 QStringLiteral("Please Find the Nintendo NES/Famicom Davi Proggy"));
        QCOMPARE(find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("Nintendo NES/Famicom"));
        QVERIFY(find<QPushButton>("Button3")->isEnabled());
        // The captions below are built from the chosen system: NES gives `NESRen` and
        // `NESMiss.txt`, and the path item takes the file name of the tool just picked. The menu
        // text has an access key, the radio button of the same name has none.
        QCOMPARE(find<QRadioButton>("rename")->toolTip(), QStringLiteral("Renames known roms into 'NESRen' folder"));
        QCOMPARE(action("delete2")->text(), QStringLiteral("NES&Miss.txt"));
        QCOMPARE(action("changepath")->text(), QStringLiteral("&Change Path to DaviNES.exe "));
        QCOMPARE(find<QRadioButton>("misstxt")->text(), QStringLiteral("NESMiss.txt"));
        QVERIFY(find<QWidget>("spacepanel")->isVisible());
    }

    void optionClicksFollowTheRules() {
        chooseNes();
        auto* scan = find<QRadioButton>("scan");
        click(scan);
        QVERIFY(scan->isChecked());
        QVERIFY(!find<QRadioButton>("rename")->isChecked());
        QVERIFY(find<QCheckBox>("deep")->isEnabled());
        // The space field belongs to renaming and goes away with it; it was visible after
        // `chooseNes`.
        QVERIFY(!find<QWidget>("spacepanel")->isVisible());
        click(scan);  // clicking the checked button keeps it checked
        QVERIFY(scan->isChecked());

        click(find<QRadioButton>("rename"));
        auto* changes = find<QCheckBox>("changes");
        auto* changesnew = find<QCheckBox>("changesnew");
        // The two boxes shut each other out: ticking `changesnew` below must clear `changes`,
        // although neither is a radio button.
        click(changes);
        QVERIFY(find<QCheckBox>("reverse")->isEnabled());
        click(changesnew);
        QVERIFY(changesnew->isChecked());
        QVERIFY(!changes->isChecked());

        auto* field = find<QLineEdit>("spacechar");
        field->setFocus();
        // Typed one key at a time: the question mark is refused and the underscore stays. The
        // Backspace after it shows that an empty field is accepted too.
        QTest::keyClicks(field, QStringLiteral("?_"));
        QCOMPARE(field->text(), QStringLiteral("_"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString());
    }

    void rightClickFiltersThePaneUnderThePointer() {
        chooseNes();
        const fs::path roms = root() / "roms";
        test::writeBytes(roms / "NESMiss.txt",
                         " You are missing 3 of 9 known NES/Famicom\r\n\r\nAlpha (U)\r\nBeta (U) [b1]\r\nGamma (E)\r\n");
        // The logic is told the folder directly, then `sync()` carries it to the widgets. The
        // report must exist by then, as its radio button is enabled only for a file that is there.
        m_window->logic().setDirectory(roms);
        m_window->sync();
        auto* misstxt = find<QRadioButton>("misstxt");
        QVERIFY(misstxt->isEnabled());
        click(misstxt);
        waitIdle();
        ReportView* pane3 = m_window->pane(3);
        // The file's five lines as they stand: heading, empty line and three games.
        QCOMPARE(pane3->model()->rowCount(), 5);

        QStringList chosen;
        // Stands in for showing the menu, which would wait for a user. It notes which menu was
        // asked for and triggers the item that hides the [b1] entries.
        m_window->runMenu = [&](QMenu* menu, const QPoint&) {
            chosen << menu->objectName();
            action("FilBDHide")->trigger();
        };
        // An empty pane opens no menu.
        QVERIFY(!m_window->contextPopup(1, QPoint()));
        QVERIFY(chosen.isEmpty());
        // A right-click over pane 3 asks for its menu through the view's signal.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), pane3->viewport()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(pane3->viewport(), &event);
        // `sendEvent` returns only after the event is handled, so the menu's name is already noted
        // here.
        QCOMPARE(chosen, QStringList{QStringLiteral("PopupMenu1")});
        waitIdle();
        QCOMPARE(pane3->model()->rowCount(), 4);  // count header, empty line, two lines
        // The file's heading gives way to a count of what is left: Beta (U) [b1] is gone, Alpha
        // and Gamma make 2.
        QCOMPARE(pane3->model()->index(0, 0).data().toString(), QStringLiteral("Number of roms matching Filter(s): 2"));
        QVERIFY(action("FilBDHide")->isChecked());
        QVERIFY(!action("FilBDShow")->isChecked());
    }

    void passesRunBehindTheWindowAndGiveTheOneThreadResult() {
        chooseNes();
        const fs::path roms = root() / "roms";
        {
            // The report is this long so that a pass is still running when the checks in the loop
            // below look at it.
            std::string report = " You are missing 60000 of 90000 known NES/Famicom\r\n\r\n";
            static const char* const kCodes[] = {"", " [!]", " [b1]", " [h1C]", " (PD)", " [o1]", " [t2]", " [a1]"};
            // 7919 shares no factor with 60000, so the numbers 0 to 59999 each come once, out of
            // order: 0, 7919, 15838 and so on. Every third region is a lower-case e. The codes go
            // round in eights, which gives 7500 lines with [b1].
            for (int i = 0; i < 60000; ++i)
                report += "game " + std::to_string((i * 7919) % 60000) + " (" + (i % 3 ? "U" : "e") + ")" + kCodes[i % 8] + "\r\n";
            test::writeBytes(roms / "NESMiss.txt", report);
        }
        m_window->logic().setDirectory(roms);
        m_window->sync();
        // Read back with the program's own reader, so that the comparisons below are between lines
        // split in the same way.
        const Lines file = *readLines(roms / "NESMiss.txt");
        filterflags hidden;
        hidden[0] = false;
        // The expected lines are worked out here on the test's own thread with the plain
        // functions. The window's passes must give exactly the same.
        const Lines afterHide = hidePass(file, hidden, std::nullopt);
        const Lines afterShow = reshowPass(afterHide, file, filterflags{}, Collation::forUserLocale());
        // If hiding took nothing away, both expected results could be equal and the comparisons
        // would prove little.
        QVERIFY(afterShow.size() > afterHide.size());

        QtWorkRunner* runner = m_window->panesRunner();
        // A reference, not a copy: it shows the logic's current lines at each comparison below.
        const Lines& shown = m_window->logic().panes.RichEdit3.lines;
        ReportView* pane3 = m_window->pane(3);
        click(find<QRadioButton>("misstxt"));
        waitIdle();
        QCOMPARE(shown, file);
        QCOMPARE(pane3->model()->rowCount(), static_cast<int>(file.size()));

        int menus = 0;
        // Read only when the menu is asked for, so the loop has to set it before it opens one.
        const char* item = nullptr;
        m_window->runMenu = [&](QMenu*, const QPoint&) {
            ++menus;
            action(item)->trigger();
        };
        // The order matters: `afterShow` was computed from `afterHide`, so the hiding pass must
        // have finished before the showing pass starts.
        const struct {
            const char* item;
            const Lines& expected;
        } passes[] = {{"FilBDHide", afterHide}, {"FilBDShow", afterShow}};
        for (const auto& pass : passes) {
            item = pass.item;
            // Taken before the command, so that the pane can be seen unchanged while the pass
            // runs.
            const int before = pane3->model()->rowCount();
            // The event loop turns while the pass runs: a call queued before the pass starts is
            // served before the pass's end, which is queued behind it.
            std::optional<bool> busyWhenServed;
            // The optional tells two failures apart: no value means the call was never served,
            // false means it was served only after the runner had gone idle.
            QMetaObject::invokeMethod(m_window.get(), [&] { busyWhenServed = runner->busy(); }, Qt::QueuedConnection);
            QVERIFY(m_window->contextPopup(3, QPoint()));
            QCOMPARE(menus, 1);
            // The handler has returned while the pass runs: the pane still shows its lines, and
            // input is not lost: a key moves in the pane, and the same command again from the
            // right-click menu waits for the first pass and then runs (to the same lines).
            QVERIFY(runner->busy());
            QCOMPARE(pane3->model()->rowCount(), before);
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), pane3->viewport()->mapToGlobal(QPoint(5, 5)));
            // Goes straight to the viewport without turning the event loop, so the first pass
            // cannot end in between. The second menu is opened and its command is left waiting.
            QCoreApplication::sendEvent(pane3->viewport(), &event);
            QTest::keyClick(pane3, Qt::Key_End);
            QCOMPARE(menus, 2);
            QVERIFY(pane3->currentIndex().isValid());
            QCOMPARE(pane3->model()->rowCount(), before);
            // Here the event loop turns for the first time since the command was given, so the
            // queued call gets its turn.
            QTRY_VERIFY(busyWhenServed.has_value());
            QVERIFY(*busyWhenServed);
            // Covers both passes, the first and the repeated one; the repeat filters lines already
            // filtered and must leave them as they are.
            waitIdle();
            QCOMPARE(shown, pass.expected);
            QCOMPARE(pane3->model()->rowCount(), static_cast<int>(pass.expected.size()));
            // Back to zero, since each round expects to count one menu and then two.
            menus = 0;
        }
        // Input reaches the pane again.
        QTest::keyClick(pane3, Qt::Key_End);
        QVERIFY(pane3->currentIndex().isValid());
    }

    void legendFollowsItsMenuItem() {
        Tlegend* legend = m_window->legendWindow();
        QVERIFY(!legend->isVisible());
        action("ShowLegend1")->trigger();
        QVERIFY(legend->isVisible());
        QVERIFY(legend->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(action("ShowLegend1")->isChecked());
        // Beside the main window (right or left of it), inside the screen.
        const QRect room = m_window->screen()->availableGeometry();
        QVERIFY2(room.contains(legend->frameGeometry()), "the legend lies outside the screen");
        // Overlap is ruled out only where both fit next to each other: windows 1000 and 300 wide
        // must be apart on a screen of 1920, but may overlap on one of 1200.
        if (m_window->frameGeometry().width() + legend->frameGeometry().width() <= room.width())
            QVERIFY(!legend->frameGeometry().intersects(m_window->frameGeometry()));
        // The legend lines up with the main window's top edge unless it would leave the screen.
        // `QRect::bottom()` is the last row inside, hence the + 1: on rows 0 to 1079 a legend 400
        // high starts at 680 at the lowest.
        QCOMPARE(legend->y(), std::clamp(m_window->frameGeometry().top(), room.top(), room.bottom() + 1 - legend->frameGeometry().height()));
        legend->close();  // the close box
        QVERIFY(!legend->isVisible());
        // Closing by the window's own box must undo what the menu item did: the tick goes, and
        // below so does the flag that keeps the legend on top.
        QVERIFY(!action("ShowLegend1")->isChecked());
        QVERIFY(!legend->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void aboutLinksChangeColourAndOpen() {
        TAboutBox* about = m_window->aboutBox();
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QCOMPARE(about->windowTitle(), QStringLiteral("About Shelfwarden"));
        auto* web = about->findChild<QLabel*>(QStringLiteral("Comments"));
        // A move with no button pressed, sent directly, so the test does not depend on where the
        // real pointer is.
        QMouseEvent onWeb(QEvent::MouseMove, QPointF(2, 2), web->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(web, &onWeb);
        auto text = [](const QLabel* label) { return label->palette().color(QPalette::WindowText); };
        QCOMPARE(text(web), QColor(Qt::red));
        QWidget* ok = about->findChild<QWidget*>(QStringLiteral("OKButton"));
        QMouseEvent onOk(QEvent::MouseMove, QPointF(2, 2), ok->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ok, &onOk);
        // Moving over another widget of the box takes the highlight back; the link gets no event
        // of its own here.
        QCOMPARE(text(web), QColor(Qt::blue));
        // A dark palette: its own link colour, and under the pointer its visited-link colour where that reads.
        const QPalette light = about->palette();
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(34, 32, 32));
        dark.setColor(QPalette::WindowText, QColor(238, 238, 238));
        dark.setColor(QPalette::Link, QColor(100, 170, 255));
        dark.setColor(QPalette::LinkVisited, QColor(255, 150, 200));
        about->setPalette(dark);
        // No pointer move comes between the new palette and this check, so the change of palette
        // alone must recolour the link.
        QCOMPARE(text(web), QColor(100, 170, 255));
        QCoreApplication::sendEvent(web, &onWeb);
        QCOMPARE(text(web), QColor(255, 150, 200));
        QCoreApplication::sendEvent(ok, &onOk);
        about->setPalette(light);
        QCOMPARE(text(web), QColor(Qt::blue));
        // The version is the title bar's.
        const QString version = about->findChild<QLabel*>(QStringLiteral("Version"))->text();
        QVERIFY2(version.startsWith(QStringLiteral(" v ")), qPrintable(version));
        // The label holds only the tail of the title, so " v 1.5" must be the end of "Shelfwarden
        // v 1.5". The two cannot drift apart.
        QVERIFY2(m_window->windowTitle().endsWith(version), qPrintable(version));
        QTest::mouseClick(about->findChild<QLabel*>(QStringLiteral("Label3")), Qt::LeftButton);
        QCOMPARE(m_desktop->openedUrls.size(), std::size_t{1});
        QVERIFY(m_desktop->openedUrls[0].starts_with("mailto:"));
        QVERIFY(about->isVisible());  // a link does not close the box
        // Enter after a click on a link is OK's: the box closes, the link is not opened again.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about, Qt::Key_Return);
        QTRY_VERIFY(!about->isVisible());
        // Still the one address from the click: Enter has opened nothing more.
        QCOMPARE(m_desktop->openedUrls.size(), std::size_t{1});
    }

    void reportMenuReachesTheTotals() {
        QCOMPARE(action("MissingFileCompare1")->text(), QStringLiteral("&Missing File Compare"));
        // No system is set up in this test, so the totals come out as 0 of 0, and a message is
        // still given.
        action("Totalofromsmissing1")->trigger();
        QVERIFY(!m_desktop->messages.empty());
        QVERIFY(m_desktop->messages.back().starts_with("You are missing 0 of 0 known roms"));
    }

    void hiddenSpotShowsTheRelease() {
        QTest::mouseDClick(find<QWidget>("Panel1"), Qt::LeftButton);
        QCOMPARE(m_desktop->messages.back(), std::string("V1.5 Official Release"));
    }

    void accessKeysAreUniqueInEveryWindow() {
        // The checker itself finds a clash.
        QWidget sample;
        auto* first = new QPushButton(QStringLiteral("&Start"), &sample);
        auto* label = new QLabel(QStringLiteral("Choose &System"), &sample);
        label->setBuddy(first);
        new QPushButton(QStringLiteral("Save && &Quit"), &sample);
        // Both captions claim S, and that is the one clash. In "Save && &Quit" the doubled
        // ampersand is a plain character, so that button's key is Q.
        QCOMPARE(test::accessKeyClashes(&sample), QStringList{QStringLiteral("S: &Start | Choose &System")});

        // The main window is added by hand because `findChildren` returns only its descendants.
        // Among those, `isWindow()` picks the separate windows; menus are left out.
        QList<QWidget*> windows{m_window.get()};
        for (QWidget* w : m_window->findChildren<QWidget*>())
            if (w->isWindow() && !qobject_cast<QMenu*>(w)) windows << w;
        QVERIFY(windows.size() >= 7);  // main, legend, about, busy, compare, export, copy
        chooseNes();                   // the captions a system writes
        for (QWidget* window : windows) QCOMPARE(test::accessKeyClashes(window), QStringList{});

        // Every command of the main window has a key but the report buttons, which are named
        // after the system's files, and Preview…, whose key is its View menu item's (the
        // window's letters are all taken); so have the comparison window's and its copy dialog's.
        new QPushButton(QStringLiteral("Stop"), &sample);
        // Shows that the second checker reports a caption without a key; otherwise the empty lists
        // below would prove nothing.
        QCOMPARE(test::captionsWithoutAccessKey(&sample), QStringList{QStringLiteral("Stop")});
        // Names the widgets that may go without a key: `Preview1`, and whatever sits directly in
        // one of the two report groups.
        const auto reportButton = [](const QObject* o) {
            const QObject* group = o->parent();
            return o->objectName() == u"Preview1" ||
                   (group && (group->objectName() == u"GroupBox2" || group->objectName() == u"GroupBox3"));
        };
        QCOMPARE(test::captionsWithoutAccessKey(m_window.get(), reportButton), QStringList{});
        QWidget* compare = m_window->findChild<QWidget*>(QStringLiteral("misscompare"));
        QVERIFY(compare);
        QCOMPARE(test::captionsWithoutAccessKey(compare, [](const QObject* o) { return o->objectName() == u"OriginalIdeaby1"; }),
                 QStringList{});
        QWidget* copyOptions = m_window->findChild<QWidget*>(QStringLiteral("heneedcopyoption"));
        QVERIFY(copyOptions);
        QCOMPARE(test::captionsWithoutAccessKey(copyOptions), QStringList{});
    }

    void legendHasTheWindowColourAndNoSizingFrame() {
        action("ShowLegend1")->trigger();
        Tlegend* legend = m_window->legendWindow();
        QVERIFY(QTest::qWaitForWindowExposed(legend));
        QVERIFY(!legend->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!legend->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        // Equal smallest and largest sizes are what fixes the window's size.
        QCOMPARE(legend->minimumSize(), legend->maximumSize());
        auto* memo = legend->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        // The text field paints its background with the Base colour, which must be the window's
        // own here instead of the usual colour of an input field.
        QCOMPARE(memo->viewport()->palette().color(QPalette::Base), legend->palette().color(QPalette::Window));
    }

    void keyboardReachesThePanesAndTheirMenu() {
        chooseNes();
        const fs::path roms = root() / "roms";
        test::writeBytes(roms / "NESMiss.txt", " You are missing 2 of 9 known NES/Famicom\r\n\r\nAlpha (U)\r\nBeta (U)\r\n");
        m_window->logic().setDirectory(roms);
        m_window->sync();
        click(find<QRadioButton>("misstxt"));
        waitIdle();
        m_window->activateWindow();
        // Keyboard focus moves only in an active window, so the Tab walk waits for it.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Tab walks from the selector through every pane, each read-only but enabled.
        find<QComboBox>("ComboBox1")->setFocus();
        // A set, so a pane reached a second time after the walk has gone round counts once.
        QSet<QWidget*> reached;
        // Stops when all three panes are found, or after 60 Tabs, so that an unreachable pane
        // fails the count below instead of looping for ever.
        for (int i = 0; i < 60 && reached.size() < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            for (int tag = 1; tag <= 3; ++tag)
                if (QApplication::focusWidget() == m_window->pane(tag)) reached << m_window->pane(tag);
        }
        QCOMPARE(reached.size(), 3);
        for (int tag = 1; tag <= 3; ++tag) QVERIFY(m_window->pane(tag)->isEnabled());

        ReportView* pane3 = m_window->pane(3);
        pane3->setFocus();
        QStringList opened;
        m_window->runMenu = [&](QMenu* menu, const QPoint&) { opened << menu->objectName(); };
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Menu, Qt::NoModifier},
                                                                  {Qt::Key_F10, Qt::ShiftModifier}};
        for (const auto& [key, modifiers] : keys) QTest::keyClick(pane3, key, modifiers);
        // Both the Menu key and Shift+F10 open the same menu that a right-click on pane 3 does.
        QCOMPARE(opened, (QStringList{QStringLiteral("PopupMenu1"), QStringLiteral("PopupMenu1")}));
        // F10 alone is not the menu's key, and an empty pane opens no menu.
        QTest::keyClick(pane3, Qt::Key_F10);
        QTest::keyClick(m_window->pane(1), Qt::Key_Menu);
        QCOMPARE(opened.size(), 2);
    }

    void selectorChoosesOnlyWhenItsListCloses() {
        auto* selector = find<QComboBox>("ComboBox1");
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        selector->setFocus();
        // Keys and the wheel over the closed selector choose nothing: Down opens the list.
        QWheelEvent wheel(QPointF(5, 5), selector->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // An angle of -120 is one notch downwards, which moves an ordinary combo box to its next
        // entry.
        QCoreApplication::sendEvent(selector, &wheel);
        // Alt+S with Start grey reaches the selector: no search for an S.
        QTest::keyClick(selector, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(selector->currentIndex(), -1);
        QTest::keyClick(selector, Qt::Key_Down);
        QTRY_VERIFY(selector->view()->isVisible());
        // The list is open, but nothing has reached the logic and no tool has been asked for.
        QCOMPARE(m_window->logic().ComboBox1, -1);
        QVERIFY(m_desktop->openRequests.empty());
        // Escape closes it with nothing chosen; Enter on an entry chooses it.
        QTest::keyClick(selector->view(), Qt::Key_Escape);
        QTRY_VERIFY(!selector->view()->isVisible());
        QCOMPARE(m_window->logic().ComboBox1, -1);
        QVERIFY(m_desktop->openRequests.empty());
        // The volume selector, whose choice reads a folder, too.
        auto* volumes = find<QComboBox>("DriveComboBox1");
        // The choice and the folder are kept for comparison, because opening the list must change
        // neither.
        const int volume = volumes->currentIndex();
        const fs::path workdir = m_window->logic().dirtoscan;
        volumes->setFocus();
        QTest::keyClick(volumes, Qt::Key_Down);
        QTRY_VERIFY(volumes->view()->isVisible());
        QCOMPARE(volumes->currentIndex(), volume);
        QCOMPARE(m_window->logic().dirtoscan, workdir);
        QTest::keyClick(volumes->view(), Qt::Key_Escape);
        QTRY_VERIFY(!volumes->view()->isVisible());
        selector->setFocus();
        const fs::path tool = root() / "DaviNES.exe";
        test::writeBytes(tool, "MZ");
        // Prepared before the list is used: Enter on the entry leads to the tool prompt.
        m_desktop->setNextOpenFile(tool);
        // A typed letter opens the list and searches there; Enter chooses.
        QTest::keyClick(selector, Qt::Key_N);
        QTRY_VERIFY(selector->view()->isVisible());
        // The letter has only moved the mark in the list; the prompt comes with Enter.
        QVERIFY(m_desktop->openRequests.empty());
        QCOMPARE(selector->view()->currentIndex().data().toString().front(), QChar(u'N'));
        // Puts the mark on entry 10 directly, since the letter may have stopped at another name
        // that begins with N.
        selector->view()->setCurrentIndex(selector->model()->index(10, 0));
        QTest::keyClick(selector->view(), Qt::Key_Return);
        // Waited for, because the choice may arrive only after the list has closed and the event
        // loop has turned.
        QTRY_COMPARE(m_window->logic().ComboBox1, 10);
        QCOMPARE(m_desktop->openRequests.size(), std::size_t{1});
    }

    void legendClosesWithEscape() {
        action("ShowLegend1")->trigger();
        Tlegend* legend = m_window->legendWindow();
        QVERIFY(QTest::qWaitForWindowExposed(legend));
        legend->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(legend));
        // The key goes to whatever holds the focus, as a real one would, and to the legend itself
        // if nothing does.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : legend, Qt::Key_Escape);
        QTRY_VERIFY(!legend->isVisible());
        QVERIFY(!action("ShowLegend1")->isChecked());
    }

    void optionsGroupStaysPutWhenTheSpaceFieldComesAndGoes() {
        chooseNes();
        auto* options = find<QGroupBox>("GroupBox1");
        auto* start = find<QPushButton>("Button3");
        QVERIFY(find<QWidget>("spacepanel")->isVisible());
        // Lets the layout work left over from choosing the system finish, so the positions kept
        // below are the settled ones.
        QTest::qWait(0);
        const QRect group = options->geometry();
        // Measured from the main window's corner, so a shift of any container around the button
        // would show as well.
        const QPoint startAt = start->mapTo(m_window.get(), QPoint());
        click(find<QRadioButton>("scan"));  // hides the field
        QVERIFY(!find<QWidget>("spacepanel")->isVisible());
        // Hiding the field posts a new layout; without this the comparison would see the old
        // positions and pass regardless.
        QApplication::processEvents();
        QCOMPARE(options->geometry(), group);
        QCOMPARE(start->mapTo(m_window.get(), QPoint()), startAt);
    }

    void panesStayReadableAtTheSmallestWindow() {
        m_window->resize(1, 1);  // the window's minimum
        QApplication::processEvents();
        // Each pane must be at least 300 pixels wide; on failure the message is the pane's number.
        for (int tag = 1; tag <= 3; ++tag) QVERIFY2(m_window->pane(tag)->width() >= 300, qPrintable(QString::number(tag)));
    }

    void treeAndLabelShowTheSameFolder() {
        const fs::path nes = root() / "roms" / "nes", snes = root() / "roms" / "snes";
        fs::create_directories(nes);
        fs::create_directories(snes);
        auto* tree = find<QTreeView>("dirtoscan");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        // Two folders in turn, so the second round shows that the tree leaves the first one and
        // does not merely start in the right place.
        for (const fs::path& dir : {nes, snes}) {
            m_window->logic().setDirectory(dir);
            m_window->sync();
            QCOMPARE(find<QLabel>("workdirLabel")->text(), QString::fromStdString(dir.string()));
            QCOMPARE(model->filePath(tree->currentIndex()), QString::fromStdString(dir.string()));
            // The current row and the selected row are separate in Qt, so both are checked, and
            // only one row may be selected.
            const QModelIndexList selected = tree->selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(model->filePath(selected.front()), QString::fromStdString(dir.string()));
        }
    }

    void screenshots() {
        // A DAT beside the tool and no other: the status bar names it as a collector would see it.
        test::writeBytes(root() / "NES.dat", "<?xml version=\"1.0\"?>\n<datafile><header><name>Nintendo - Nintendo "
                                             "Entertainment System</name><version>20240101</version></header></datafile>\n");
        // All three places lie inside the test's folder, so DATs installed on the machine cannot
        // get into the picture. Set before `chooseNes`, whose status line already names the DAT.
        m_window->logic().datenvironment = {(root() / "data").string(), (root() / "shared").string(), root().string()};
        chooseNes();
        // Name and version come from the header of the file written above.
        QVERIFY(find<QLabel>("datstatus")->toolTip().startsWith(QStringLiteral("DAT: \"Nintendo - Nintendo Entertainment System\" version 20240101")));
        const fs::path roms = root() / "roms";
        std::string miss = " You are missing 12 of 2381 known NES/Famicom roms\r\n\r\n";
        for (const char* name : {"Castle Quest (U) [!]", "Dragon Force (J) [b1]", "Metal Knight (E)",
                                 "Ninja Turbo (U) [h1C]", "Puzzle Island (PD)", "Star Racer (W) [o1]",
                                 "Tetris Golf (JU) [T+Fre]", "Zero Legend (U) [a1]"})
            miss += std::string(name) + "\r\n";
        test::writeBytes(roms / "NESMiss.txt", miss);
        test::writeBytes(roms / "NESHave.txt", "Blaster Soccer (U) [!]\r\nMario Golf (E)\r\n");
        m_desktop->volumes = {root()};  // the tree then starts at the test's directory
        m_window->logic().DriveComboBox1Change(root());
        m_window->logic().setDirectory(roms);
        m_window->sync();
        click(find<QRadioButton>("misstxt"));
        click(find<QRadioButton>("havetxt"));
        // Gives the two reports time to reach their panes before the picture is taken.
        QTest::qWait(50);
        // `SW_SCREENSHOTS` must be a string literal, since the lines below join it to the file
        // names at compile time. The folder is made first, as saving a picture does not create it.
        fs::create_directories(SW_SCREENSHOTS);
        QVERIFY(m_window->grab().save(QStringLiteral(SW_SCREENSHOTS "/main-window.png")));
        action("ShowLegend1")->trigger();
        QVERIFY(m_window->legendWindow()->grab().save(QStringLiteral(SW_SCREENSHOTS "/legend.png")));
        m_window->aboutBox()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window->aboutBox()));
        QVERIFY(m_window->aboutBox()->grab().save(QStringLiteral(SW_SCREENSHOTS "/about.png")));
        m_window->aboutBox()->hide();
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
