// SPDX-License-Identifier: GPL-3.0-or-later
// Wiring of the shelf window: View > Shelf shows one line per system and the totals, a
// double-click chooses the system in the main window, and a report written on disk shows up.
#include "gui/TMainForm.h"
#include "gui/TShelf.h"

#include "FakeDesktop.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "core/Catalogue.h"
#include "core/SettingsFile.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QTreeWidget>
#include <QTest>

#include <chrono>
#include <memory>

using namespace sw;
namespace fs = std::filesystem;

namespace {
// Column indexes from left to right, handed to text() by cell(); a column added or moved in the
// shelf has to be mirrored here.
enum Column { cSystem, cTool, cRomdir, cDat, cHad, cKnown, cComplete, cLastrun };
// Row numbers, equal to the catalogue and selector indexes. Each is one above the index of the
// same system in curator::systems: NES is row 10 here but record 9 in init().
constexpr int kGbx = 9, kNes = 10, kSnes = 11;
}  // namespace

class ShelfWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_root;
    std::unique_ptr<test::FakeDesktop> m_desktop;
    std::unique_ptr<curator> m_state;
    std::unique_ptr<TMainForm> m_window;

    fs::path root() const { return m_root->path(); }
    QTreeWidget* table() const { return m_window->shelfWindow()->table(); }
    QString cell(int row, int column) const { return table()->topLevelItem(row)->text(column); }

    void doubleClick(int row) {
        QTreeWidget* t = table();
        // visualItemRect() answers in viewport coordinates, which is why the clicks go to the
        // viewport and not to the tree itself.
        const QRect rect = t->visualItemRect(t->topLevelItem(row));
        // A view takes a double-click only on the item the first press landed on.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, rect.center());
    }

private slots:
    // Qt Test calls this before each test slot and cleanup() after it. The settings are saved to
    // disk first and the window then starts from an empty curator, so whatever the shelf knows has
    // to arrive through FormCreate.
    void init() {
        m_root = std::make_unique<test::TempDir>();
        // Settings as a collector leaves them: NES and SNES located and run, the Game Boy's folder
        // chosen but never run.
        curator saved;
        saved.setProgdir(root() / "prog");
        fs::create_directories(root() / "prog");
        for (const auto& [record, exe, dir, report] :
             {std::tuple{9, "DaviNES.exe", "nes", " You are missing 2 of 8 known NES/Famicom"},
              std::tuple{10, "DaviSNES.exe", "snes", " You are missing 0 of 5 known Super NES/Famicom"},
              std::tuple{8, "", "gbx", ""}}) {
            fs::create_directories(root() / dir);
            QVERIFY(saved.systems[static_cast<std::size_t>(record)].setRomdir((root() / dir).string()));
            // An empty string starts with its terminator, so *exe and *report are false for the
            // Game Boy and it gets neither a tool nor a report.
            if (*exe) {
                test::writeBytes(root() / exe, "MZ");
                QVERIFY(saved.systems[static_cast<std::size_t>(record)].setToolpath((root() / exe).string()));
            }
            // The expected figures follow the first line alone: both reports list the single name
            // A, though one says 2 are missing and the other 0.
            if (*report) test::writeBytes(root() / dir / (saved.systems[static_cast<std::size_t>(record)].shortnameText() + "Miss.txt"),
                                          std::string(report) + "\r\n\r\nA\r\n");
        }
        QVERIFY(savesettings(saved).ok());

        m_desktop = std::make_unique<test::FakeDesktop>();
        // Replaces the fake's default home, so that paths built from it stay inside the temporary
        // folder.
        m_desktop->home = root() / "home";
        m_state = std::make_unique<curator>();
        m_window = std::make_unique<TMainForm>(*m_state, *m_desktop);
        m_window->FormCreate(root() / "prog");
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Waiting for the shelf to be exposed gives its rows a layout before doubleClick() asks
        // for their rectangles.
        test::namedChild<QAction>(m_window.get(), "Shelf1")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(m_window->shelfWindow()));
    }

    // Reverse order of creation: the window was built from the state and the desktop, and the
    // folder holding the files goes last.
    void cleanup() {
        m_window.reset();
        m_state.reset();
        m_desktop.reset();
        m_root.reset();
    }

    void rowsAndTotalsMatch() {
        QVERIFY(!m_window->shelfWindow()->isModal());
        QCOMPARE(table()->topLevelItemCount(), kSystemCount + 1);
        for (int row = 0; row < kSystemCount; ++row)
            QCOMPARE(cell(row, cSystem), QString::fromUtf8(catalogue()[static_cast<std::size_t>(row)].displayname));
        // 8 known less 2 missing leaves 6, and 6 of 8 is 75.0 %.
        QCOMPARE(cell(kNes, cHad), QStringLiteral("6"));
        QCOMPARE(cell(kNes, cKnown), QStringLiteral("8"));
        QCOMPARE(cell(kNes, cComplete), QStringLiteral("75.0 %"));
        QCOMPARE(cell(kNes, cDat), QStringLiteral("DAT unknown"));
        QCOMPARE(cell(kSnes, cComplete), QStringLiteral("100.0 %"));
        QCOMPARE(cell(kGbx, cComplete), QStringLiteral("never run"));
        QCOMPARE(cell(kGbx, cTool), QStringLiteral("not located"));
        QVERIFY(!cell(kNes, cLastrun).isEmpty());
        // The totals line is the sum of the lines above it.
        long long had = 0, known = 0;
        // toLongLong() gives 0 for text that is no number, so a system without figures adds
        // nothing.
        for (int row = 0; row < kSystemCount; ++row) {
            had += cell(row, cHad).toLongLong();
            known += cell(row, cKnown).toLongLong();
        }
        QCOMPARE(cell(kSystemCount, cHad).toLongLong(), had);
        QCOMPARE(cell(kSystemCount, cKnown).toLongLong(), known);
        // 6 + 5 of 8 + 5 is 11 of 13, or 84.6 %. The Game Boy has a folder but no report, so it
        // does not count as run.
        QCOMPARE(cell(kSystemCount, cComplete), QStringLiteral("84.6 %"));
        QCOMPARE(cell(kSystemCount, cLastrun), QStringLiteral("2 of 19 systems run"));
    }

    void doubleClickChoosesTheSystemAsTheSelectorDoes() {
        auto* selector = test::namedChild<QComboBox>(m_window.get(), "ComboBox1");
        doubleClick(kSnes);
        QCOMPARE(selector->currentText(), QStringLiteral("Nintendo Super NES/Famicom"));
        QCOMPARE(m_window->logic().ComboBox1, kSnes);
        QCOMPARE(m_window->logic().dirtoscan, root() / "snes");
        QVERIFY(m_desktop->openRequests.empty());
        // A tool not located yet brings the locate prompt, as in the selector.
        doubleClick(kGbx);
        // No open-file answer is queued, so the fake cancels the prompt; the request is recorded
        // all the same.
        QCOMPARE(m_desktop->openRequests.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(m_desktop->openRequests[0].title),
                 QStringLiteral("Please Find the Nintendo Gameboy/Gameboy Color Davi Proggy"));
        // The totals line chooses nothing.
        doubleClick(kSystemCount);
        QCOMPARE(m_desktop->openRequests.size(), std::size_t{1});
    }

    void sortsByValueWithTheTotalsLast() {
        // 13 before 8 as text; as numbers 8 comes first. The NES list is three days old.
        test::writeBytes(root() / "snes/SNESMiss.txt", " You are missing 0 of 13 known Super NES/Famicom\r\n\r\n");
        const auto old = std::chrono::system_clock::now() - std::chrono::hours(72);
        fs::last_write_time(root() / "nes/NESMiss.txt", fs::file_time_type::clock::from_sys(old));
        m_window->shelfWindow()->refresh();
        QTreeWidget* t = table();
        const int last = t->topLevelItemCount() - 1;
        auto systemAt = [&](int row) { return cell(row, cSystem); };
        t->sortByColumn(cKnown, Qt::AscendingOrder);
        QCOMPARE(systemAt(last - 2), QStringLiteral("Nintendo NES/Famicom"));
        QCOMPARE(systemAt(last - 1), QStringLiteral("Nintendo Super NES/Famicom"));
        QCOMPARE(systemAt(last), QStringLiteral("All systems"));
        t->sortByColumn(cKnown, Qt::DescendingOrder);
        QCOMPARE(systemAt(0), QStringLiteral("Nintendo Super NES/Famicom"));
        QCOMPARE(systemAt(1), QStringLiteral("Nintendo NES/Famicom"));
        QCOMPARE(systemAt(last), QStringLiteral("All systems"));
        // Times as times: the older run first, whatever the texts say.
        t->sortByColumn(cLastrun, Qt::AscendingOrder);
        QCOMPARE(systemAt(last - 2), QStringLiteral("Nintendo NES/Famicom"));
        QCOMPARE(systemAt(last - 1), QStringLiteral("Nintendo Super NES/Famicom"));
        QCOMPARE(cell(last - 1, cLastrun), QStringLiteral("just now"));
        // An older run in the user's local time and locale, the same in full in the tooltip.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(old.time_since_epoch()).count());
        const QString full = QLocale().toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             QLocale().toString(local.time(), QLocale::LongFormat);
        QCOMPARE(cell(last - 2, cLastrun), full);
        QCOMPARE(t->topLevelItem(last - 1)->toolTip(cLastrun).isEmpty(), false);
        QCOMPARE(t->topLevelItem(last - 2)->toolTip(cLastrun), full);
        // A double-click on a sorted line still chooses its system, and the current line is kept over a refresh.
        doubleClick(last - 1);
        QCOMPARE(m_window->logic().ComboBox1, kSnes);
        t->setCurrentItem(t->topLevelItem(last - 2));
        m_window->shelfWindow()->refresh();
        QCOMPARE(t->currentItem()->text(cSystem), QStringLiteral("Nintendo NES/Famicom"));
        QCOMPARE(m_window->shelfWindow()->currentLine(), kNes);
    }

    void aBrokenLineIsElidedWithItsReasonInTheTooltip() {
        // Notes where the Miss list belongs: a problem much longer than the column.
        test::writeBytes(root() / "gbx/GBxMiss.txt", std::string(300, 'n') + "\r\n");
        m_window->shelfWindow()->refresh();
        QTreeWidgetItem* gbx = table()->topLevelItem(kGbx);
        QVERIFY2(gbx->text(cComplete).contains(QStringLiteral("GBxMiss.txt")), qPrintable(gbx->text(cComplete)));
        QCOMPARE(gbx->toolTip(cComplete), gbx->text(cComplete));
        // The column keeps the bar's width; the window is not widened by the reason.
        QVERIFY(table()->columnWidth(cComplete) < table()->fontMetrics().horizontalAdvance(gbx->text(cComplete)));
    }

    void aReportWrittenOnDiskShowsUp() {
        // Nothing is clicked here: the open shelf has to notice the file by itself. This report is
        // new, 3 of 4 being 75.0 %, while the NES one below replaces an existing file.
        test::writeBytes(root() / "gbx/GBxMiss.txt", " You are missing 1 of 4 known Gameboy\r\n\r\nA\r\n");
        // Keeps the event loop running while it polls, for up to ten seconds, and goes on as soon
        // as the text matches.
        QTRY_COMPARE_WITH_TIMEOUT(cell(kGbx, cComplete), QStringLiteral("75.0 %"), 10000);
        test::writeBytes(root() / "nes/NESMiss.txt", " You are missing 0 of 8 known NES/Famicom\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(cell(kNes, cComplete), QStringLiteral("100.0 %"), 10000);
    }
};

QTEST_MAIN(ShelfWindowTest)
#include "ShelfWindowTest.moc"
