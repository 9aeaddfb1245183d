// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtDesktop.h"
#include "Tanimation.h"
#include "TMainForm.h"

#include "core/Curator.h"

#include <QApplication>
#include <QIcon>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

constexpr const char* kHelp =
    "Usage: shelfwarden [--version] [--help] [Qt options]\n"
    "Runs the ROM-audit tools on a collection, shows and filters their reports and compares\n"
    "Miss lists. The program keeps settings.ini, sw.dat, bin/ and Daviinfo.cfg in the current\n"
    "directory; the desktop menu starts it in ${XDG_DATA_HOME:-~/.local/share}/shelfwarden.\n"
    "\n"
    "  --version   print the version and exit\n"
    "  --help, -h  print this text and exit\n"
    "Other options are the Qt toolkit's (-platform NAME, -style NAME...).\n"
    "\n"
    "Exit status: 0 done (the window was closed, or the text asked for was printed);\n"
    "1 standard output cannot be written.\n";

/** Prints an answer on standard output; a failed write (a full disk...) is status 1 with a message. */
int answer(const char* text) {
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout) return 0;
    const int error = errno;
    std::cerr << "shelfwarden: cannot write to standard output";
    if (error != 0) std::cerr << ": " << std::strerror(error);
    std::cerr << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the application object exists: no window opens and no file is touched.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) return answer("shelfwarden " SHELFWARDEN_VERSION "\n");
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return answer(kHelp);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Shelfwarden"));
    QApplication::setDesktopFileName(QStringLiteral("shelfwarden"));
    // The built-in icon is PNG, which Qt reads without its SVG plugin.
    QIcon builtinIcon;
    for (int size : {16, 32, 48, 64, 128, 256})
        builtinIcon.addFile(QStringLiteral(":/icons/%1/shelfwarden.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("shelfwarden"), builtinIcon));

    // The state record outlives every window.
    static sw::curator state;
    sw::QtDesktop desktop;
    sw::TMainForm window(state, desktop);
    desktop.setParentWindow(&window);
    desktop.setBusyWindow(window.busyWindow());
    desktop.setTerminalWrapper(sw::QtDesktop::findTerminalWrapper());
    desktop.afterToolRun = [&window] {
        window.sync();
        window.syncPanes();
    };
    window.FormCreate(std::filesystem::current_path());
    window.show();
    return QApplication::exec();
}
