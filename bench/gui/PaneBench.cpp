// SPDX-License-Identifier: GPL-3.0-or-later
// How long a report of a million lines (or the count given) takes to show in a pane and to come
// back after each filter pass, through the main window as the user drives it, and the longest
// stretch the event loop went without turning (a timer that asks to run every millisecond
// notes the largest gap between its runs). Runs on the offscreen platform; prints times.
//
//   pane_bench [LINES | REPORT]   a made-up report of LINES lines (1000000), or the file REPORT
#include "gui/TMainForm.h"

#include "gui/QtWorkRunner.h"
#include "gui/ReportView.h"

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
#include <functional>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A number gives a made-up report of that many lines; a file's name, that report.
    const std::string arg = argc > 1 ? argv[1] : "1000000";
    const bool fromFile = !arg.empty() && arg.find_first_not_of("0123456789") != std::string::npos;
    const int lines = fromFile ? 0 : std::atoi(arg.c_str());
    const fs::path root = fs::temp_directory_path() / "shelfwarden-pane-bench";
    fs::remove_all(root);
    fs::create_directories(root / "prog");
    fs::create_directories(root / "roms");
    if (fromFile) {
        fs::copy_file(arg, root / "roms" / "NESMiss.txt");
        std::ofstream(root / "DaviNES.exe") << "tool";
    } else {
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
    window.logic().ComboBox1Change(10);
    window.logic().setDirectory(root / "roms");
    window.sync();

    // The steps go through the event loop one by one, as the user's clicks would; each step
    // lasts until its work has ended and the pane shows the result.
    QElapsedTimer clock, timer;
    qint64 longestGap = 0, lastTick = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    const auto settle = [&window] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
        while (window.panesRunner()->busy()) QApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    qint64 worstGap = 0;
    const auto step = [&](const char* name, const std::function<void()>& action) {
        settle();
        longestGap = 0;
        lastTick = clock.elapsed();
        timer.start();
        action();
        settle();
        const qint64 took = timer.elapsed();
        worstGap = std::max(worstGap, longestGap);
        std::printf("  %-22s %6lld ms, rows then %8d, longest event-loop gap %4lld ms\n", name,
                    static_cast<long long>(took), window.pane(3)->model()->rowCount(),
                    static_cast<long long>(longestGap));
    };
    const auto pick = [&window](const char* item) {
        window.runMenu = [&window, item](QMenu*, const QPoint&) {
            window.findChild<QAction*>(QString::fromLatin1(item))->trigger();
        };
        window.contextPopup(3, QPoint());
    };
    clock.start();
    ticker.start();
    if (fromFile)
        std::printf("%s in pane 3:\n", arg.c_str());
    else
        std::printf("%d-line report in pane 3:\n", lines);
    step("load into pane", [&] { window.findChild<QRadioButton*>(QStringLiteral("misstxt"))->click(); });
    step("hide Bad Dump", [&] { pick("FilBDHide"); });
    step("show Bad Dump again", [&] { pick("FilBDShow"); });
    step("show only Hacked", [&] { pick("ShowOnlyHk"); });
    ticker.stop();
    std::printf("longest event-loop gap over all steps: %lld ms (goal: at most 100)\n", static_cast<long long>(worstGap));
    fs::remove_all(root);
    return 0;
}
