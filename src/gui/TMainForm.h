// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlBinder.h"

#include "logic/AboutBoxLogic.h"
#include "logic/CategoryLoader.h"
#include "logic/MainFormLogic.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace sw {

class DirectoryChooser;
class ReportView;
class TAboutBox;
class TAddMode;
class TOneGame;
class TAddPlan;
class Tanimation;
class Texpbpftp;
class Theneedcopyoption;
class Tmisscompare;
class QtWorkRunner;
class Tlegend;
class TShelf;
class TGames;

/**
 * The main window. It shows the state of MainFormLogic and routes each user event to the
 * handler of the same name; after every handler it copies the logic's state back onto the
 * widgets with their signals blocked, so no rule lives here.
 */
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(curator& state, Desktop& desktop, QWidget* parent = nullptr);
    ~TMainForm() override;

    MainFormLogic& logic() { return m_logic; }
    Tlegend* legendWindow() const { return m_legend; }
    TAboutBox* aboutBox() const { return m_about; }
    Tanimation* busyWindow() const { return m_animation; }
    TShelf* shelfWindow() const { return m_shelf; }
    TGames* gamesWindow() const { return m_games; }
    TAddMode* addModeDialog() const { return m_addMode; }
    TAddPlan* addPlanDialog() const { return m_addPlan; }
    TOneGame* oneGameDialog() const { return m_oneGame; }
    ReportView* pane(int tag) const { return m_panes.at(static_cast<std::size_t>(tag - 1)); }
    /** Runs report loads and filter passes off the window's thread; the window takes no input meanwhile. */
    QtWorkRunner* panesRunner() const { return m_panesRunner; }

    /** Start-up: the program's paths, bin, sw.dat and settings.ini, from the start directory. */
    void FormCreate(const std::filesystem::path& startdir);

    /** Copies every control's state from the logic onto its widget. */
    void sync();
    /** Shows the panes' lines again. */
    void syncPanes();

    /** View > Shelf: shows the shelf window beside this one, read afresh. */
    void showShelf();
    /** View > "Games of this System" and the shelf's "Games…": the games window of a system (a selector position). */
    void showGames(int position);

    /** A context menu is asked for over a pane (1..3): opens the filter menu unless the pane is empty. */
    bool contextPopup(int tag, const QPoint& globalPos);

    /** Runs the filter menu at a screen position; tests replace it to pick an item. */
    std::function<void(QMenu*, const QPoint&)> runMenu;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QWidget* buildLeftColumn();
    QWidget* buildRightColumn();
    void buildPopupMenu();
    QAction* addAction(QMenu* menu, Control& control, const char* name, std::function<void()> handler,
                       bool panesChange = false);
    void bind(QAbstractButton* button, Control& control, const char* name);
    /** Runs a handler, then shows the new state (and the panes when they may have changed). */
    void handle(const std::function<void()>& handler, bool panesChange = false);
    void syncDirectory();
    /** File > "Add ROMs from a Folder…" from this window or the shelf's; its dialogs stand over `opener`. */
    void addRoms(QWidget* opener);
    /** Makes a system current as choosing it in the selector does. */
    void chooseSystem(int position);
    void refreshShelf();

    MainFormLogic m_logic;
    AboutBoxLogic m_aboutLogic;
    /** The category table the comparison window and the export dialog share. */
    CategoryLoader m_categories;
    Tlegend* m_legend = nullptr;
    TAboutBox* m_about = nullptr;
    Tanimation* m_animation = nullptr;
    Texpbpftp* m_export = nullptr;
    Theneedcopyoption* m_copyOptions = nullptr;
    Tmisscompare* m_compare = nullptr;
    TShelf* m_shelf = nullptr;
    TGames* m_games = nullptr;
    TAddMode* m_addMode = nullptr;
    TAddPlan* m_addPlan = nullptr;
    TOneGame* m_oneGame = nullptr;
    /** The window whose File menu started Add ROMs: its dialogs stand over it. */
    QWidget* m_addOpener = nullptr;
    /** The main window's count of shelf changes the shelf window last showed. */
    std::uint64_t m_shelfSeen = 0;
    QtWorkRunner* m_panesRunner = nullptr;

    ControlBinder m_binder;
    std::array<ReportView*, 3> m_panes{};
    QComboBox* m_system = nullptr;
    DirectoryChooser* m_dirChooser = nullptr;
    QLabel* m_workdir = nullptr;
    QLabel* m_nokr = nullptr;
    QLabel* m_datstatus = nullptr;
    QWidget* m_spacepanel = nullptr;
    QLineEdit* m_spacechar = nullptr;
    QWidget* m_panel1 = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_showLegend = nullptr;
};

}  // namespace sw
