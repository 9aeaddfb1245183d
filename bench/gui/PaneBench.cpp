// How long a 200,000-line report takes to show in a pane and to come back after a filter pass,
// through the main window as the user drives it. Runs on the offscreen platform; prints times.
#include "TMainForm.h"

#include "ReportView.h"
#include "FakeDesktop.h"

#include <QAction>
#include <QMenu>

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const fs::path root = fs::temp_directory_path() / "shelfwarden-pane-bench";
    fs::remove_all(root);
    fs::create_directories(root / "prog");
    fs::create_directories(root / "roms");
    {
        std::ofstream miss(root / "roms" / "NESMiss.txt", std::ios::binary);
        miss << " You are missing " << lines << " of " << lines * 2 << " known NES/Famicom\r\n\r\n";
        static const char* const kCodes[] = {"", " [!]", " [b1]", " [h1C]", " (PD)", " [o1]", " [t2]", " [a1]"};
        for (int i = 0; i < lines; ++i) miss << "Some Game Title " << i << " (U)" << kCodes[i % 8] << "\r\n";
        std::ofstream(root / "DaviNES.exe") << "tool";
    }

    sw::test::FakeDesktop desktop;
    desktop.setNextOpenFile(root / "DaviNES.exe");
    sw::curator state;
    sw::TMainForm window(state, desktop);
    window.FormCreate(root / "prog");
    window.show();
    window.runMenu = [&window](QMenu*, const QPoint&) {
        window.findChild<QAction*>(QStringLiteral("FilBDHide"))->trigger();
    };
    window.logic().ComboBox1Change(10);
    window.logic().setDirectory(root / "roms");
    window.sync();

    QElapsedTimer timer;
    timer.start();
    window.findChild<QRadioButton*>(QStringLiteral("misstxt"))->click();
    QApplication::processEvents();
    const qint64 load = timer.restart();
    window.contextPopup(3, QPoint());  // the menu runner below picks "Hide" of Bad Dump
    QApplication::processEvents();
    const qint64 hide = timer.restart();
    window.logic().panes.FilBDShowClick();
    window.syncPanes();
    QApplication::processEvents();
    const qint64 reshow = timer.elapsed();
    std::printf("%d-line report: load into pane %lld ms, hide Bad Dump %lld ms, show it again %lld ms (rows now %d)\n",
                lines, static_cast<long long>(load), static_cast<long long>(hide), static_cast<long long>(reshow),
                window.pane(3)->model()->rowCount());
    fs::remove_all(root);
    return 0;
}
