// How long a report of a million lines (or the count given) takes to show in a pane and to come
// back after each filter pass, through the main window as the user drives it, and the longest
// stretch the event loop went without turning (a timer that asks to run every millisecond
// notes the largest gap between its runs). Runs on the offscreen platform; prints times.
#include "TMainForm.h"

#include "ReportView.h"
#include "FakeDesktop.h"

#include <QAction>
#include <QMenu>

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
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

    // The steps go through the event loop one by one, as the user's clicks would.
    QElapsedTimer clock, timer;
    qint64 longestGap = 0, lastTick = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    qint64 load = 0, hide = 0, reshow = 0;
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    clock.start();
    ticker.start();
    settle();
    timer.start();
    window.findChild<QRadioButton*>(QStringLiteral("misstxt"))->click();
    settle();
    load = timer.restart();
    window.contextPopup(3, QPoint());  // the menu runner below picks "Hide" of Bad Dump
    settle();
    hide = timer.restart();
    window.logic().panes.FilBDShowClick();
    window.syncPanes();
    settle();
    reshow = timer.elapsed();
    ticker.stop();
    std::printf("%d-line report: load into pane %lld ms, hide Bad Dump %lld ms, show it again %lld ms (rows now %d); "
                "longest event-loop gap %lld ms (goal: at most 100)\n",
                lines, static_cast<long long>(load), static_cast<long long>(hide), static_cast<long long>(reshow),
                window.pane(3)->model()->rowCount(), static_cast<long long>(longestGap));
    fs::remove_all(root);
    return 0;
}
