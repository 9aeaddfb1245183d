#include "QtDesktop.h"
#include "Tanimation.h"
#include "TMainForm.h"

#include "Curator.h"

#include <QApplication>
#include <QIcon>

#include <filesystem>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Shelfwarden"));
    QApplication::setDesktopFileName(QStringLiteral("shelfwarden"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("shelfwarden"), QIcon(QStringLiteral(":/shelfwarden.svg"))));

    // The state record outlives every window.
    static sw::curator state;
    sw::QtDesktop desktop;
    sw::TMainForm window(state, desktop);
    desktop.setParentWindow(&window);
    desktop.setBusyWindow(window.busyWindow());
    desktop.afterToolRun = [&window] {
        window.sync();
        window.syncPanes();
    };
    window.FormCreate(std::filesystem::current_path());
    window.show();
    return QApplication::exec();
}
