// SPDX-License-Identifier: GPL-3.0-or-later
// The directory tree as a user drives it: it follows a new choice, then stays where the user
// leaves it while folders load; it never reads a file to show it.
#include "gui/DirectoryChooser.h"

#include "TestSupport.h"

#include <QAbstractFileIconProvider>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace sw;
namespace fs = std::filesystem;

// Drives a shown DirectoryChooser with real key and mouse events over temporary directories and
// checks its tree's current row, expansion, scroll position and callbacks. Each test builds its
// own directory tree and chooser, so the tests share no state. QFileSystemModel reads folders in
// the background, so a test first waits with a QTRY macro until the rows it needs are there, and
// then compares positions or sends input.
class DirectoryChooserTest : public QObject {
    Q_OBJECT

    static QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

private slots:
    void treeStaysWhereTheUserLeavesItWhileFoldersLoad() {
        const test::TempDir root;
        char name[8];
        // Sixty rows are far more than a window 300 pixels high can show, so the tree has to
        // scroll. The sub folder in each gives the row something to expand.
        for (int i = 0; i < 60; ++i) {
            std::snprintf(name, sizeof name, "d%02d", i);
            fs::create_directories(root.path() / name / "sub");
        }
        const fs::path chosen = root.path() / "d30" / "chosen";
        fs::create_directories(chosen);

        DirectoryChooser chooser("volumes", "tree");
        chooser.resize(300, 300);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QTreeView* tree = chooser.tree();
        QFileSystemModel* model = chooser.model();
        QStringList loaded;
        // Connected before showDirectory(), so that no load it sets off can finish unrecorded.
        connect(model, &QFileSystemModel::directoryLoaded, this, [&loaded](const QString& dir) { loaded << dir; });

        chooser.showDirectory(root.path(), chosen);
        QTRY_VERIFY(loaded.contains(q(root.path() / "d30")) && loaded.contains(q(root.path())));
        QTRY_VERIFY(tree->verticalScrollBar()->value() > 0);  // scrolled down to it once the rows are in
        QCOMPARE(model->filePath(tree->currentIndex()), q(chosen));

        // The user moves up four rows and opens that folder; its contents arrive later.
        tree->setFocus();
        // The chosen folder lies first inside the expanded d30, so the four steps land on d30,
        // d29, d28 and d27.
        for (int i = 0; i < 4; ++i) QTest::keyClick(tree, Qt::Key_Up);
        const QModelIndex opened = tree->currentIndex();
        QCOMPARE(model->filePath(opened), q(root.path() / "d27"));
        QTest::keyClick(tree, Qt::Key_Right);
        QVERIFY(tree->isExpanded(opened));
        // Taken before the contents of d27 are awaited, so a jump caused by their arrival shows as
        // a difference below.
        const int scrolled = tree->verticalScrollBar()->value();
        QTRY_VERIFY(loaded.contains(q(root.path() / "d27")));
        // Delivers events still queued when the load was reported, so a late scroll or selection
        // would have happened before the comparisons.
        QApplication::processEvents();

        QCOMPARE(tree->currentIndex(), opened);
        QVERIFY(tree->isExpanded(opened));
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);

        // A new choice moves the tree again.
        chooser.showDirectory(root.path(), root.path() / "d05");
        QCOMPARE(model->filePath(tree->currentIndex()), q(root.path() / "d05"));
    }

    void aShownFolderRemovedFromOutsideIsHighlightedNowhere() {
        const test::TempDir root;
        for (const char* name : {"a", "b", "c"}) fs::create_directories(root.path() / name);
        DirectoryChooser chooser("volumes", "tree");
        int gone = 0;
        chooser.directoryGone = [&gone] { ++gone; };
        chooser.resize(300, 300);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        chooser.showDirectory(root.path(), root.path() / "b");
        QTRY_COMPARE(chooser.model()->filePath(chooser.tree()->currentIndex()), q(root.path() / "b"));
        // fs::remove takes away an empty directory, which b is. The model learns of it through
        // file system notifications, hence the long limit on the wait that follows.
        fs::remove(root.path() / "b");
        // The view would move its highlight to the next folder, c, which is not the one worked on.
        QTRY_VERIFY_WITH_TIMEOUT(!chooser.model()->index(q(root.path() / "b")).isValid(), 10000);
        QTRY_COMPARE(gone, 1);
        // Qt keeps the selection and the current index apart, so both have to be empty for no row
        // to be highlighted.
        QVERIFY(chooser.tree()->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(!chooser.tree()->currentIndex().isValid());
    }

    void aDoubleClickChoosesAndOpensTheRowUnderThePointer() {
        const test::TempDir root;
        char name[8];
        for (int i = 0; i < 60; ++i) {
            std::snprintf(name, sizeof name, "d%02d", i);
            fs::create_directories(root.path() / name / "sub");
        }
        DirectoryChooser chooser("volumes", "tree");
        std::vector<fs::path> chosen;
        // As the windows do: the choice comes back as the directory to show.
        chooser.directoryChosen = [&](const fs::path& dir) {
            chosen.push_back(dir);
            chooser.showDirectory(root.path(), dir);
        };
        chooser.resize(300, 300);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QTreeView* tree = chooser.tree();
        chooser.showDirectory(root.path(), root.path() / "d40");
        QTRY_VERIFY(chooser.model()->rowCount(chooser.model()->index(q(root.path()))) == 60);
        QTRY_VERIFY(tree->verticalScrollBar()->value() > 0);

        // The lowest row wholly in view: a click there must not scroll it away from the pointer.
        QModelIndex target;
        // Rows run from top to bottom, so the last match overwrites the earlier ones and the
        // lowest visible row remains. A row cut off by the edge fails contains(), and so does one
        // scrolled out of view.
        for (int i = 0; i < 60; ++i) {
            std::snprintf(name, sizeof name, "d%02d", i);
            const QModelIndex row = chooser.model()->index(q(root.path() / name));
            if (tree->viewport()->rect().contains(tree->visualRect(row))) target = row;
        }
        QVERIFY(target.isValid());
        const fs::path targetPath = chooser.model()->filePath(target).toStdString();
        QVERIFY(targetPath != root.path() / "d40");
        const int scrolled = tree->verticalScrollBar()->value();
        const QPoint at = tree->visualRect(target).center();
        // Both clicks use the point computed beforehand. If the first click scrolled the tree, the
        // double click would hit a different row, and the comparisons below would fail.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();

        QVERIFY(!chosen.empty());
        // How often the callback runs is left open; each call has to name the folder under the
        // pointer.
        for (const fs::path& dir : chosen) QCOMPARE(q(dir), q(targetPath));
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);
        QCOMPARE(tree->currentIndex(), target);
        QVERIFY(tree->isExpanded(target));
    }

    void enterChoosesAndOpensTheFolderAndGoesNoFurther() {
        const test::TempDir root;
        fs::create_directories(root.path() / "a" / "b");
        QWidget window;
        DirectoryChooser chooser("volumes", "tree", &window);
        std::vector<fs::path> chosen;
        // Records the choice without calling showDirectory(), so the expansion checked below comes
        // from the chooser's own handling of Enter.
        chooser.directoryChosen = [&chosen](const fs::path& dir) { chosen.push_back(dir); };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        chooser.showDirectory(root.path(), root.path());
        const QModelIndex a = chooser.model()->index(q(root.path() / "a"));
        chooser.tree()->setCurrentIndex(a);  // as type-ahead leaves it
        chooser.tree()->setFocus();
        bool reachedWindow = false;
        // Watches without interfering: returning false lets the event go on. A key that the tree
        // does not accept travels up to its parents, so a key press seen at the window means that
        // Enter was passed on.
        struct Watch : QObject {
            bool* reached;
            explicit Watch(bool* r) : reached(r) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress) *reached = true;
                return false;
            }
        } watch(&reachedWindow);
        window.installEventFilter(&watch);
        QTest::keyClick(chooser.tree(), Qt::Key_Return);
        QCOMPARE(chosen, std::vector<fs::path>{root.path() / "a"});
        QVERIFY(chooser.tree()->isExpanded(a));
        QVERIFY(!reachedWindow);
    }

    void iconsAndTypesNeverDependOnAFilesContents() {
        const test::TempDir root;
        // Neither file name has a suffix, so the contents are the sole difference: one holds a PNG
        // marker and zero bytes, the other nothing.
        test::writeBytes(root.path() / "blob", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
        test::writeBytes(root.path() / "empty", "");
        DirectoryChooser chooser("volumes", "tree");
        QAbstractFileIconProvider* provider = chooser.model()->iconProvider();
        QVERIFY(provider);
        const QFileInfo blob(q(root.path() / "blob")), empty(q(root.path() / "empty"));
        QCOMPARE(provider->type(blob), provider->type(empty));
        // Equal cache keys mean the same icon data, which is stricter than two icons that look
        // alike.
        QCOMPARE(provider->icon(blob).cacheKey(), provider->icon(empty).cacheKey());
        QCOMPARE(provider->type(QFileInfo(q(root.path()))), QStringLiteral("Folder"));
    }
};

QTEST_MAIN(DirectoryChooserTest)
#include "DirectoryChooserTest.moc"
