// SPDX-License-Identifier: GPL-3.0-or-later
#include "TMainForm.h"

#include "QtWorkRunner.h"

#include "ChoiceOnClose.h"
#include "DialogOwner.h"
#include "DirectoryChooser.h"
#include "GuiText.h"
#include "ReportView.h"
#include "TAboutBox.h"
#include "TAddMode.h"
#include "TOneGame.h"
#include "TAddPlan.h"
#include "TPreview.h"
#include "Tanimation.h"
#include "Texpbpftp.h"
#include "Theneedcopyoption.h"
#include "Tmisscompare.h"
#include "Tlegend.h"
#include "TShelf.h"
#include "TGames.h"
#include "WindowFit.h"

#include "core/Catalogue.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace sw {

namespace fs = std::filesystem;

namespace {

/** The narrowest a report pane gets: a ROM name with its tags stays readable. */
constexpr int kPaneMinimumWidth = 320;

QString qs(const std::string& s) { return displayText(s); }
QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

// The logic objects are made first, then the widgets, then the other windows, and the first sync()
// comes last because it touches them all. The other windows are given this one as their parent.
// state and desktop are held by the caller and shared with several of those windows, so they must
// outlive this one.
TMainForm::TMainForm(curator& state, Desktop& desktop, QWidget* parent)
    : QMainWindow(parent), m_logic(state, desktop), m_aboutLogic(desktop), m_categories(state) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Shelfwarden v 1.5"));
    // This window and every one it opens come up within the screen they are on.
    installWindowFit();
    // contextPopup() opens its menu through this function, so a caller can put another in its
    // place. exec() returns once the menu has closed.
    runMenu = [](QMenu* menu, const QPoint& pos) { menu->exec(pos); };

    // The menu handlers reach m_export, m_compare and the other windows through this when they are
    // clicked, so it does no harm that those are made further down.
    buildMenus();
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(buildLeftColumn(), 0);
    layout->addWidget(buildRightColumn(), 1);
    setCentralWidget(central);
    buildPopupMenu();
    statusBar()->setSizeGripEnabled(true);
    m_datstatus = new QLabel(this);
    m_datstatus->setObjectName(QStringLiteral("datstatus"));
    statusBar()->addPermanentWidget(m_datstatus);

    // The other windows exist for the whole run, so they keep what the user left in them.
    m_legend = new Tlegend(this);
    // The legend can be closed by its own window controls. Going through handle() brings the state
    // of ShowLegend1 in the menu back in line.
    m_legend->onFormClose = [this] { handle([this] { m_logic.legendClosed(); }); };
    m_about = new TAboutBox(m_aboutLogic, this);
    m_animation = new Tanimation(this);
    m_export = new Texpbpftp(state, desktop, m_categories, this);
    m_copyOptions = new Theneedcopyoption(desktop, this);
    // Takes the export and copy-option windows made just above, so those two have to exist first.
    // The categories are shared with the export window.
    m_compare = new Tmisscompare(desktop, m_categories, m_export, m_copyOptions, this);
    m_shelf = new TShelf(state, desktop, this);
    m_shelf->onChoose = [this](int position) { chooseSystem(position); };
    m_games = new TGames(state, desktop, this);
    m_shelf->onGames = [this](int position) { showGames(position); };
    // The run behind the games window wrote the system's Have and Miss lists: the panes read them again.
    m_games->onListed = [this] {
        handle(
            [this] {
                // The games window can be opened from the shelf with no system chosen here, and
                // then there are no lists to read again.
                if (m_logic.state().currentRecord()) {
                    // Setting the same directory again makes the logic take it up afresh, now with
                    // the new lists in it.
                    m_logic.setDirectory(m_logic.dirtoscan);
                    m_logic.enableviews();
                }
                // Counted even with no system chosen: the sync() that follows compares this number
                // with m_shelfSeen and refreshes a visible shelf.
                ++m_logic.shelfchanges;
            },
            true);
    };
    m_addMode = new TAddMode(this);
    m_addPlan = new TAddPlan(this);
    m_preview = new TPreview(m_logic.preview(), this);
    // The logic asks its questions through functions like this one and the ones below, so it needs
    // no knowledge of the dialogs. Each opens a dialog that stays until the user answers, and the
    // logic goes on after that.
    m_logic.showPreview = [this](PreviewLogic&) {
        belongTo(m_preview, m_addOpener ? m_addOpener : this);
        m_preview->ask();
    };
    m_oneGame = new TOneGame(desktop, this);
    m_logic.askOneGame = [this](const OneGamePreferences& preferences, std::string_view foreignTool) {
        return m_oneGame->ask(preferences, foreignTool);
    };
    m_logic.askAddMode = [this](const fs::path& folder) {
        // addRoms() notes the window the command came from, so the dialog belongs to the shelf
        // when it was started there. While none is noted, this window is the owner.
        belongTo(m_addMode, m_addOpener ? m_addOpener : this);
        return m_addMode->ask(folder);
    };
    m_logic.reviewAddPlan = [this](const AddPlan& plan, const fs::path& folder, AddMode mode, std::string_view messages) {
        belongTo(m_addPlan, m_addOpener ? m_addOpener : this);
        return m_addPlan->ask(plan, folder, mode, messages);
    };
    // The shelf's File menu holds the same command as this window's.
    m_shelf->addRomsAction()->setText(qs(m_logic.AddRoms1.caption));
    m_binder.bind(m_shelf->addRomsAction(), m_logic.AddRoms1, ControlBinder::kAll & ~ControlBinder::hint);
    // Not made through addAction(), because addRoms() needs to know which window opened it and
    // calls handle() itself.
    connect(m_shelf->addRomsAction(), &QAction::triggered, this, [this] { addRoms(m_shelf); });
    m_panesRunner = new QtWorkRunner(this);
    m_logic.panes.setRunner(*m_panesRunner);
    // The panes' logic queues what comes while a pass runs: the window stays usable meanwhile.
    m_panesRunner->setTakesInput(true);
    // Work ends outside any handle() call, so its results have to be brought to the controls and
    // the panes here.
    m_panesRunner->onFinished = [this] {
        sync();
        syncPanes();
    };

    resize(1040, 700);
    sync();
}

// As a child object the runner would be deleted only by the base class, after m_logic and the
// other members are gone. Deleting it here also takes it off Qt's list of children, so it is not
// deleted twice.
TMainForm::~TMainForm() {
    // Running work reads the panes, which go with the logic: it ends first.
    delete m_panesRunner;
}

// --- Construction ---------------------------------------------------------------------------

QAction* TMainForm::addAction(QMenu* menu, Control& control, const char* name, std::function<void()> handler,
                              bool panesChange) {
    auto* action = menu->addAction(qs(control.caption));
    action->setObjectName(QString::fromLatin1(name));
    // The handler is captured by value, as the action keeps it long after this call returns.
    // panesChange tells handle() whether the report panes need drawing again as well.
    connect(action, &QAction::triggered, this, [this, handler, panesChange] { handle(handler, panesChange); });
    m_binder.bind(action, control, ControlBinder::kAll & ~ControlBinder::hint);
    return action;
}

void TMainForm::bind(QAbstractButton* button, Control& control, const char* name) {
    button->setObjectName(QString::fromLatin1(name));
    m_binder.bind(button, control);
}

void TMainForm::buildMenus() {
    MainFormLogic& l = m_logic;
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    QMenu* exportMenu = file->addMenu(qs(l.fileexport.caption));
    exportMenu->setObjectName(QStringLiteral("fileexport"));
    m_binder.bind(exportMenu, l.fileexport);
    addAction(exportMenu, l.BPFTPDownloadFile1, "BPFTPDownloadFile1", [this] { m_export->BPFTPDownloadFile1Click(); });
    QMenu* deleteMenu = file->addMenu(qs(l.deletemenu.caption));
    deleteMenu->setObjectName(QStringLiteral("deletemenu"));
    m_binder.bind(deleteMenu, l.deletemenu);
    static const char* const kDeleteNames[] = {"delete1", "delete2", "delete3", "delete4",
                                               "delete5", "delete6", "delete7", "delete8"};
    // The logic counts these items from 1: i = 0 is delete1 and calls deleteClick(1). i is
    // captured by value, so each action keeps its own number.
    for (int i = 0; i < 8; ++i)
        addAction(deleteMenu, l.deleteitems[static_cast<std::size_t>(i)], kDeleteNames[i],
                  [this, i] { m_logic.deleteClick(i + 1); });
    addAction(file, l.importdat, "importdat", [this] { m_logic.importdatClick(); });
    auto* addRomsItem = file->addAction(qs(l.AddRoms1.caption));
    addRomsItem->setObjectName(QStringLiteral("AddRoms1"));
    m_binder.bind(addRomsItem, l.AddRoms1, ControlBinder::kAll & ~ControlBinder::hint);
    connect(addRomsItem, &QAction::triggered, this, [this] { addRoms(this); });
    file->addSeparator();
    QAction* quit = addAction(file, l.Quit1, "Quit1", [this] { m_logic.Quit1Click(); });
    quit->setShortcut(QKeySequence::Quit);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    m_showLegend = addAction(view, l.ShowLegend1, "ShowLegend1", [this] { m_logic.ShowLegend1Click(); });
    // Qt flips the tick by itself on a click. The sync() after the handler then sets it to what
    // the logic decided, so the logic has the last word.
    m_showLegend->setCheckable(true);
    addAction(view, l.Shelf1, "Shelf1", [this] { showShelf(); });
    auto* games = view->addAction(QStringLiteral("&Games of this System"));
    games->setObjectName(QStringLiteral("Games1"));
    // Uses the system the logic has chosen, whereas the shelf passes a position of its own to the
    // same method.
    connect(games, &QAction::triggered, this, [this] { showGames(m_logic.ComboBox1); });
    // The preview's keyboard way: the button beside Start Procedure has no letter left to take.
    auto* preview = view->addAction(QStringLiteral("&Preview of Start Procedure\u2026"));
    preview->setObjectName(QStringLiteral("PreviewItem1"));
    connect(preview, &QAction::triggered, this, [this] { handle([this] { m_logic.Preview1Click(); }, true); });
    m_binder.bind(preview, l.Preview1, ControlBinder::enabled | ControlBinder::visible);


    QMenu* report = menuBar()->addMenu(qs(l.reportmenu.caption));
    report->setObjectName(QStringLiteral("Report1"));
    addAction(report, l.MissingFileCompare1, "MissingFileCompare1", [this] { m_compare->MissingFileCompare1Click(); });
    addAction(report, l.Totalofromsmissing1, "Totalofromsmissing1", [this] { m_logic.Totalofromsmissing1Click(); });
    addAction(report, l.AllRomsMissinginoneTxt1, "AllRomsMissinginoneTxt1",
              [this] { m_logic.AllRomsMissinginoneTxt1Click(); });
    report->addSeparator();
    // addAction() already wraps the handler in handle(), but without the panes. The inner call
    // adds their refresh, and the outer one then repeats sync() and the check for closing.
    addAction(report, l.CopySet1, "CopySet1", [this] { handle([this] { m_logic.CopySet1Click(); }, true); });

    QMenu* settings = menuBar()->addMenu(QStringLiteral("Se&ttings"));
    settings->setObjectName(QStringLiteral("Settings1"));
    addAction(settings, l.ShowDosWindows1, "ShowDosWindows1", [this] { m_logic.ShowDosWindows1Click(); })
        ->setCheckable(true);
    addAction(settings, l.deletedupe, "deletedupe", [this] { m_logic.deletedupeClick(); })->setCheckable(true);
    addAction(settings, l.changepath, "changepath", [this] { m_logic.changepathClick(); });
    settings->addSeparator();
    addAction(settings, l.OneGame1, "OneGame1", [this] { m_logic.OneGame1Click(); });
    addAction(settings, l.AlwaysPreview1, "AlwaysPreview1", [this] { m_logic.AlwaysPreview1Click(); })->setCheckable(true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    addAction(help, l.About1, "About1", [this] {
        // The window is reused, so the logic's state is set first and copied to the labels before
        // the window opens.
        m_aboutLogic.Panel1MouseMove();
        m_about->sync();
        m_about->exec();
    });
}

QWidget* TMainForm::buildLeftColumn() {
    MainFormLogic& l = m_logic;
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* chooseLabel = new QLabel(QStringLiteral("Choose S&ystem :"), column);
    m_system = new QComboBox(column);
    m_system->setObjectName(QStringLiteral("ComboBox1"));
    m_system->setEditable(false);
    // Items are added in catalogue order, so an item's index is the system's position in the
    // catalogue, which chooseSystem() passes on. The length is given along with the data because
    // the name need not end in a null character.
    for (const CatalogueRow& row : catalogue())
        m_system->addItem(QString::fromUtf8(row.displayname.data(), static_cast<qsizetype>(row.displayname.size())));
    // Adding the first item made it the current one. With -1 the selector shows no system until
    // one is chosen.
    m_system->setCurrentIndex(-1);
    chooseLabel->setBuddy(m_system);
    // A system is chosen when its list closes on it (a click, Enter), never while the keys or
    // the wheel pass over the closed selector: each one would run the choice and its dialogs.
    chooseOnlyWhenTheListCloses(m_system);
    // activated reports a choice by the user and not a setCurrentIndex() from code, so sync() can
    // move the selector without choosing the system again.
    connect(m_system, &QComboBox::activated, this, [this](int index) { chooseSystem(index); });
    layout->addWidget(chooseLabel);
    layout->addWidget(m_system);

    auto* dirLabel = new QLabel(QStringLiteral("Directory to wor&k on"), column);
    m_dirChooser = new DirectoryChooser("DriveComboBox1", "dirtoscan", column);
    m_dirChooser->tree()->setMinimumHeight(140);
    dirLabel->setBuddy(m_dirChooser->tree());
    m_dirChooser->volumeChosen = [this](const fs::path& volume) {
        handle([this, volume] { m_logic.DriveComboBox1Change(volume); }, true);
    };
    m_dirChooser->directoryChosen = [this](const fs::path& dir) {
        handle([this, dir] { m_logic.setDirectory(dir); }, true);
    };
    // Here the logic is not told of a new directory. Just the tree and the line below it are
    // brought up to date, where the missing folder is named.
    m_dirChooser->directoryGone = [this] { syncDirectory(); };
    m_workdir = new QLabel(column);
    m_workdir->setObjectName(QStringLiteral("workdirLabel"));
    m_workdir->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_workdir->setWordWrap(true);
    auto* explore = new QPushButton(qs(l.Button2.caption), column);
    bind(explore, l.Button2, "Button2");
    connect(explore, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button2Click(); }); });
    layout->addWidget(dirLabel);
    layout->addWidget(m_dirChooser, 1);
    layout->addWidget(m_workdir);
    layout->addWidget(explore);

    auto* options = new QGroupBox(QStringLiteral("Options"), column);
    options->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(options);
    const std::pair<Control*, Operation> ops[] = {
        {&l.rename, Operation::rename}, {&l.renamebad, Operation::renamebad}, {&l.list, Operation::list},
        {&l.move, Operation::move},     {&l.movebad, Operation::movebad},     {&l.scan, Operation::scan},
        {&l.scannew, Operation::scannew}};
    // In the same order as ops above, since row picks the name as well as the grid line. A new
    // operation needs an entry at the same place in both.
    static const char* const kOpNames[] = {"rename", "renamebad", "list", "move", "movebad", "scan", "scannew"};
    int row = 0;
    for (const auto& [control, op] : ops) {
        auto* radio = new QRadioButton(qs(control->caption), options);
        radio->setAutoExclusive(false);  // the logic decides which one is checked
        bind(radio, *control, kOpNames[row]);
        const Operation chosen = op;
        // Without exclusivity a click on the checked button switches it off on screen. The sync()
        // in handle() puts back what the logic says, so one operation stays shown as chosen.
        connect(radio, &QRadioButton::clicked, this, [this, chosen] { handle([this, chosen] { m_logic.checkOperation(chosen); }); });
        grid->addWidget(radio, row++, 0);
    }
    struct Box {
        Control* control;
        const char* name;
        std::function<void(bool)> set;
    };
    const Box boxes[] = {
        {&l.recursive, "recursive", [this](bool on) { m_logic.recursive.checked = on; }},
        {&l.changes, "changes", [this](bool on) { m_logic.setChanges(on); }},
        {&l.changesnew, "changesnew", [this](bool on) { m_logic.setChangesnew(on); }},
        {&l.dirs, "dirs", [this](bool on) { m_logic.dirs.checked = on; }},
        {&l.deep, "deep", [this](bool on) { m_logic.deep.checked = on; }},
        {&l.reverse, "reverse", [this](bool on) { m_logic.reverse.checked = on; }},
    };
    // Starts again at the top, now for the second grid column.
    row = 0;
    for (const Box& box : boxes) {
        auto* check = new QCheckBox(qs(box.control->caption), options);
        bind(check, *box.control, box.name);
        // Copied because the boxes array ends with this method while the connection lives on.
        auto set = box.set;
        connect(check, &QCheckBox::clicked, this, [this, set](bool on) { handle([set, on] { set(on); }); });
        grid->addWidget(check, row++, 1);
    }
    m_spacepanel = new QWidget(options);
    m_spacepanel->setObjectName(QStringLiteral("spacepanel"));
    auto* spaceLayout = new QHBoxLayout(m_spacepanel);
    spaceLayout->setContentsMargins(0, 0, 0, 0);
    auto* use = new QLabel(QStringLiteral("Use"), m_spacepanel);
    m_spacechar = new QLineEdit(m_spacepanel);
    m_spacechar->setObjectName(QStringLiteral("spacechar"));
    m_spacechar->setMaxLength(1);
    m_spacechar->setFixedWidth(m_spacechar->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 12);
    // The context menu could paste text that the event filter, which looks at key presses, would
    // not see.
    m_spacechar->setContextMenuPolicy(Qt::NoContextMenu);
    // Typed characters go to the logic in eventFilter() and not into the field. The field then
    // shows what sync() writes.
    m_spacechar->installEventFilter(this);
    auto* instead = new QLabel(QStringLiteral("Instead of space"), m_spacepanel);
    for (QWidget* w : std::initializer_list<QWidget*>{m_spacepanel, use, m_spacechar, instead})
        w->setToolTip(qs(l.spacepanel.hint));
    spaceLayout->addWidget(use);
    spaceLayout->addWidget(m_spacechar);
    spaceLayout->addWidget(instead);
    spaceLayout->addStretch();
    // Its room stays while it is hidden, so the group and Start Procedure never move under the mouse.
    QSizePolicy keepRoom = m_spacepanel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_spacepanel->setSizePolicy(keepRoom);
    grid->addWidget(m_spacepanel, 7, 0, 1, 2);
    layout->addWidget(options);

    auto* start = new QPushButton(qs(l.Button3.caption), column);
    QFont big = start->font();
    // Grows with the platform's own font: 10 points become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    start->setFont(big);
    start->setMinimumHeight(44);
    bind(start, l.Button3, "Button3");
    connect(start, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button3Click(); }, true); });
    // Beside it, as tall: the plan of the same run, before anything changes.
    auto* preview = new QPushButton(qs(l.Preview1.caption), column);
    preview->setMinimumHeight(start->minimumHeight());
    bind(preview, l.Preview1, "Preview1");
    connect(preview, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Preview1Click(); }, true); });
    auto* run = new QHBoxLayout;
    run->addWidget(start, 1);
    run->addWidget(preview, 0);
    layout->addLayout(run);
    column->setMaximumWidth(380);
    return column;
}

QWidget* TMainForm::buildRightColumn() {
    MainFormLogic& l = m_logic;
    ReportPanes& p = l.panes;
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    static const char* const kPaneNames[] = {"RichEdit1", "RichEdit2", "RichEdit3"};
    for (int tag = 1; tag <= 3; ++tag) {
        // The view is given the address of the lines inside the logic, not a set of its own. A
        // change of the lines therefore shows once syncPanes() calls refresh().
        auto* view = new ReportView(&p.pane(tag).lines, column);
        view->setObjectName(QString::fromLatin1(kPaneNames[tag - 1]));
        view->setToolTip(qs(p.pane(tag).hint));
        // Even at the window's smallest a pane shows a ROM name and its tags.
        view->setMinimumSize(kPaneMinimumWidth, 90);
        // The position comes in the viewport's coordinates, as in any scrolling view, so the
        // viewport maps it to the screen and not the view itself.
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view, tag](const QPoint& pos) { contextPopup(tag, view->viewport()->mapToGlobal(pos)); });
        // Tags run from 1 to 3 and the array from 0 to 2. Pane 1 goes below the heading, and panes
        // 2 and 3 beside their button groups.
        m_panes[static_cast<std::size_t>(tag - 1)] = view;
    }

    auto* head = new QHBoxLayout;
    auto* known = new QLabel(QStringLiteral("List of known Roms"), column);
    auto* generate = new QPushButton(qs(l.Button1.caption), column);
    bind(generate, l.Button1, "Button1");
    connect(generate, &QPushButton::clicked, this, [this] { handle([this] { m_logic.Button1Click(); }, true); });
    head->addWidget(known);
    head->addStretch();
    head->addWidget(generate);
    layout->addLayout(head);
    layout->addWidget(m_panes[0], 1);
    m_nokr = new QLabel(column);
    m_nokr->setObjectName(QStringLiteral("nokr"));
    m_nokr->setStyleSheet(QStringLiteral("color: red;"));
    m_nokr->setWordWrap(true);
    // The hidden spot at the right edge, above the first "File to Show" group: a double click
    // on it shows the release text.
    m_panel1 = new QWidget(column);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFixedSize(17, 17);
    // A plain widget has no click signal, so eventFilter() watches it for the double click.
    m_panel1->installEventFilter(this);
    auto* under = new QHBoxLayout;
    under->addWidget(m_nokr, 1);
    under->addWidget(m_panel1, 0, Qt::AlignRight | Qt::AlignBottom);
    layout->addLayout(under);

    // Each group joins three view buttons with the tag of the pane they control, which is laid out
    // to their right.
    const struct {
        std::array<std::pair<ViewButton, const char*>, 3> buttons;
        const char* group;
        int tag;
    } groups[] = {
        {{{{ViewButton::havetxt, "havetxt"}, {ViewButton::logtxt, "logtxt"}, {ViewButton::scantxt, "scantxt"}}}, "GroupBox2", 2},
        {{{{ViewButton::misstxt, "misstxt"}, {ViewButton::grouptxt, "grouptxt"}, {ViewButton::dupestxt, "dupestxt"}}}, "GroupBox3", 3},
    };
    for (const auto& g : groups) {
        auto* row = new QHBoxLayout;
        auto* box = new QGroupBox(QStringLiteral("File to Show"), column);
        box->setObjectName(QString::fromLatin1(g.group));
        auto* boxLayout = new QVBoxLayout(box);
        for (const auto& [button, name] : g.buttons) {
            auto* radio = new QRadioButton(qs(p.viewControl(button).caption), box);
            // As with the operations, the logic decides which button is on, and sync() shows it.
            radio->setAutoExclusive(false);
            bind(radio, p.viewControl(button), name);
            const ViewButton chosen = button;
            connect(radio, &QRadioButton::clicked, this,
                    [this, chosen] { handle([this, chosen] { m_logic.panes.checkView(chosen); }, true); });
            boxLayout->addWidget(radio);
        }
        boxLayout->addStretch();
        box->setMinimumWidth(200);
        row->addWidget(box, 0);
        row->addWidget(m_panes[static_cast<std::size_t>(g.tag - 1)], 1);
        // Against the stretch of 1 for the first pane, spare height is shared 1 : 2 : 2 from top
        // to bottom.
        layout->addLayout(row, 2);
    }
    return column;
}

void TMainForm::buildPopupMenu() {
    ReportPanes& p = m_logic.panes;
    // One menu serves the three panes. contextPopup() tells the logic which pane was clicked
    // before the menu opens, so the handlers here name no pane. They pass true for panesChange,
    // because a filter changes the lines shown.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu* showonly = m_popup->addMenu(qs(p.showonly.caption));
    showonly->setObjectName(QStringLiteral("showonly"));
    m_binder.bind(showonly, p.showonly);
    addAction(showonly, p.ShowOnlyOvPd, "ShowOnlyOvPd", [this] { m_logic.panes.ShowOnlyBdClick(); }, true);
    addAction(showonly, p.ShowOnlyPd, "ShowOnlyPd", [this] { m_logic.panes.ShowOnlyPdClick(); }, true);
    addAction(showonly, p.ShowOnlyHk, "ShowOnlyHk", [this] { m_logic.panes.ShowOnlyHkClick(); }, true);
    addAction(showonly, p.ShowOnlyRd, "ShowOnlyRd", [this] { m_logic.panes.ShowOnlyRdClick(); }, true);
    addAction(showonly, p.ShowOnlyOv, "ShowOnlyOv", [this] { m_logic.panes.ShowOnlyOvClick(); }, true);
    addAction(showonly, p.CustomFilter1, "CustomFilter1", [this] { m_logic.panes.CustomFilter1Click(); }, true);
    m_popup->addSeparator()->setObjectName(QStringLiteral("N1"));

    struct TagMenu {
        Control* menu;
        const char* name;
        Control* show;
        const char* showName;
        std::function<void()> showClick;
        Control* hide;
        const char* hideName;
        std::function<void()> hideClick;
    };
    // Each entry describes one submenu with a show and a hide item. The controls are held by
    // address, and they live in the logic for as long as the window does.
    const TagMenu tags[] = {
        {&p.FilBD, "FilBD", &p.FilBDShow, "FilBDShow", [this] { m_logic.panes.FilBDShowClick(); }, &p.FilBDHide,
         "FilBDHide", [this] { m_logic.panes.FilBDHideClick(); }},
        {&p.FilPD, "FilPD", &p.FilPDShow, "FilPDShow", [this] { m_logic.panes.FilPDShowClick(); }, &p.FilPDHide,
         "FilPDHide", [this] { m_logic.panes.FilPDHideClick(); }},
        {&p.FilHack, "FilHack", &p.FilHackShow, "FilHackShow", [this] { m_logic.panes.FilHackShowClick(); },
         &p.FilHackHide, "FilHackHide", [this] { m_logic.panes.FilHackHideClick(); }},
        {&p.FilRed, "FilRed", &p.FilRedShow, "FilRedShow", [this] { m_logic.panes.FilRedShowClick(); }, &p.FilRedHide,
         "FilRedHide", [this] { m_logic.panes.FilRedHideClick(); }},
        {&p.FilOv, "FilOv", &p.FilOvShow, "FilOvShow", [this] { m_logic.panes.FilOvShowClick(); }, &p.FilOvHide,
         "FilOvHide", [this] { m_logic.panes.FilOvHideClick(); }},
    };
    for (const TagMenu& t : tags) {
        QMenu* sub = m_popup->addMenu(qs(t.menu->caption));
        sub->setObjectName(QString::fromLatin1(t.name));
        m_binder.bind(sub, *t.menu);
        // The ticks on the show and hide items follow their controls through sync(), so the two
        // are not tied together here.
        addAction(sub, *t.show, t.showName, t.showClick, true)->setCheckable(true);
        addAction(sub, *t.hide, t.hideName, t.hideClick, true)->setCheckable(true);
    }
    m_popup->addSeparator()->setObjectName(QStringLiteral("N2"));
    addAction(m_popup, p.CustomFil, "CustomFil", [this] { m_logic.panes.CustomFilClick(); }, true);
    addAction(m_popup, p.ResetFil, "ResetFil", [this] { m_logic.panes.ResetFilClick(ResetMode::fromMenu); }, true);
}

// --- Events ---------------------------------------------------------------------------------

void TMainForm::FormCreate(const fs::path& startdir) {
    // Runs outside handle(), so the controls and the panes are brought up to date by hand.
    m_logic.FormCreate(startdir);
    sync();
    syncPanes();
}

// The common way from a user's action to the logic and back. The handler may open a modal dialog
// and return after it has closed, so the widgets are synced from the state left at the end.
// Refreshing the panes is asked for separately, so a click that changes no lines does not redraw
// the reports. A request to close is looked at last, when the new state is already on the widgets.
void TMainForm::handle(const std::function<void()>& handler, bool panesChange) {
    handler();
    sync();
    if (panesChange) syncPanes();
    if (m_logic.closeRequested()) close();
}

bool TMainForm::contextPopup(int tag, const QPoint& globalPos) {
    ReportPanes& p = m_logic.panes;
    // The logic learns here which pane the menu is for, and may refuse it, in which case no menu
    // opens and the caller gets false.
    const bool open = tag == 1 ? p.RichEdit1ContextPopup() : tag == 2 ? p.RichEdit2ContextPopup() : p.RichEdit3ContextPopup();
    if (!open) return false;
    // PopupMenu1Popup() sets the controls for this pane, sync() carries them to the menu's
    // actions, and the menu opens after that. In another order it would open with the state of the
    // last use.
    p.PopupMenu1Popup();
    sync();
    runMenu(m_popup, globalPos);
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    m_logic.FormClose();
    // The legend is a window of its own and would otherwise stay open when this one closes.
    m_legend->hide();
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel1 && event->type() == QEvent::MouseButtonDblClick) {
        handle([this] { m_logic.Panel1DblClick(); });
        return true;
    }
    if (watched == m_spacechar && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape ||
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;  // focus moves and dialogs keep working
        // Keys such as the arrows carry no text. They are swallowed below without a call to the
        // logic.
        std::string text = key->text().toStdString();
        // Backspace and Delete reach the logic as the same single backspace character, whatever
        // text the key event itself carries.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) text.assign(1, '\b');
        if (!text.empty()) handle([this, text] { m_logic.spacecharKeyPress(text); });
        // The field does not get the key. Typing "_" calls spacecharKeyPress("_"), and the sync()
        // after it writes the logic's character into the field.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Showing the logic's state --------------------------------------------------------------

void TMainForm::sync() {
    // State flows one way here, from the logic to the widgets. This runs after each handler, so
    // nothing in it may start a handler again.
    m_binder.sync();
    {
        // Moving the selector to the logic's position must not look like a change to anything
        // listening for one.
        const QSignalBlocker block(m_system);
        if (m_system->currentIndex() != m_logic.ComboBox1) m_system->setCurrentIndex(m_logic.ComboBox1);
    }
    m_spacepanel->setVisible(m_logic.spacepanel.visible);
    m_spacepanel->setEnabled(m_logic.spacepanel.enabled);
    // Setting the same text again would move the cursor and drop the selection, so an unchanged
    // field is left alone.
    if (m_spacechar->text() != qs(m_logic.spacechar)) m_spacechar->setText(qs(m_logic.spacechar));
    m_nokr->setText(qs(m_logic.nokr.caption));
    // The DAT's line gives way to a run's message: cut in the middle to a third of the bar, whole in its tooltip.
    const QString dat = qs(m_logic.datstatus.caption);
    // In a bar 1200 pixels wide the DAT's line gets 1176 alone and 400 beside a message. The next
    // line keeps at least 80 in a very narrow bar.
    const int room = m_logic.statusbar.caption.empty() ? statusBar()->width() - 24 : statusBar()->width() / 3;
    m_datstatus->setText(m_datstatus->fontMetrics().elidedText(dat, Qt::ElideMiddle, std::max(room, 80)));
    m_datstatus->setToolTip(dat);
    if (m_logic.statusbar.caption.empty()) {
        statusBar()->clearMessage();
        statusBar()->setToolTip(QString());
    } else {
        // The run's line gets the room the DAT's line leaves, cut at its end, whole in the tooltip.
        const QString message = qs(m_logic.statusbar.caption);
        // Read after the DAT's text was set above, since the label's size hint depends on it. In a
        // bar of 1200 pixels with a label of 400 the message gets 1200 - 400 - 32 = 768.
        const int left = statusBar()->width() - m_datstatus->sizeHint().width() - 32;
        statusBar()->showMessage(statusBar()->fontMetrics().elidedText(message, Qt::ElideRight, std::max(left, 80)));
        statusBar()->setToolTip(message);
    }
    m_legend->setShown(m_logic.ShowLegend1.checked);
    syncDirectory();
    // A hidden shelf is left as it is, because showShelf() refreshes it before it appears. A
    // visible one is rebuilt when the count of changes has moved since the last refresh.
    if (m_shelf->isVisible() && m_shelfSeen != m_logic.shelfchanges) refreshShelf();
}

void TMainForm::addRoms(QWidget* opener) {
    // Noted before the handler runs, because the dialogs opened from inside AddRoms1Click() take
    // it as their owner.
    m_addOpener = opener;
    handle([this] { m_logic.AddRoms1Click(); }, true);
}

void TMainForm::chooseSystem(int position) {
    // Serves both the selector and the shelf. A choice made on the shelf moves the selector here
    // through the sync() in handle().
    handle([this, position] { m_logic.ComboBox1Change(position); }, true);
}

void TMainForm::showShelf() {
    // Refreshed before it is shown, so it does not come up with old contents. show() alone would
    // leave a shelf that is already open behind other windows, hence the two calls after it.
    refreshShelf();
    m_shelf->show();
    m_shelf->raise();
    m_shelf->activateWindow();
}

void TMainForm::showGames(int position) {
    GamesLogic& games = m_games->logic();
    // The games window has a logic of its own, so the settings it depends on are copied before
    // openSystem() reads the system. Changing them here later has no effect on the games until a
    // system is opened again.
    games.onegame = m_logic.onegame;
    // A box that is ticked but disabled counts as off.
    games.recursive = m_logic.recursive.checked && m_logic.recursive.enabled;
    m_games->openSystem(position);
}

void TMainForm::refreshShelf() {
    // Noted before the refresh, so a change counted while it runs still differs from this number
    // and is picked up by the next sync().
    m_shelfSeen = m_logic.shelfchanges;
    m_shelf->logic().datenvironment = m_logic.datenvironment;
    m_shelf->refresh();
}

void TMainForm::syncPanes() {
    for (ReportView* view : m_panes) view->refresh();
}

void TMainForm::syncDirectory() {
    m_dirChooser->showDirectory(m_logic.DriveComboBox1, m_logic.dirtoscan);
    // A folder removed from outside is named as gone, as the tree shows no folder for it.
    std::error_code ec;
    // An empty path means that no directory is set, not that one is gone. The error code keeps
    // is_directory() from throwing, and a folder that cannot be examined counts as gone too.
    const bool gone = !m_logic.dirtoscan.empty() && !fs::is_directory(m_logic.dirtoscan, ec);
    m_workdir->setText(qpath(m_logic.dirtoscan) + (gone ? QStringLiteral(" (folder not found)") : QString()));
}

}  // namespace sw
