// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainFormLogic.h"

#include "MissingTotals.h"

#include "core/Catalogue.h"
#include "core/LineReader.h"
#include "core/MissList.h"
#include "core/SettingsFile.h"
#include "core/TextUtil.h"
#include "core/ToolCommand.h"
#include "core/ToolRequest.h"

#include <cstdio>

namespace sw {

namespace fs = std::filesystem;

namespace {

/** Hands the settings loader's one message to the desktop. */
class DesktopNotice : public SettingsNotice {
public:
    explicit DesktopNotice(Desktop& desktop) : m_desktop(desktop) {}
    void message(std::string_view text) override { m_desktop.message(text); }

private:
    Desktop& m_desktop;
};

// Replaces the first "%s" of the pattern; a later one would stay as text. The pattern
// "'%sLog.txt'" with the value "SNES" gives "'SNESLog.txt'". Without a "%s", `at` is npos, the
// first append copies the whole pattern and the value is not used.
std::string format(std::string_view pattern, std::string_view value) {
    std::string out;
    const auto at = pattern.find("%s");
    out.append(pattern.substr(0, at));
    if (at != std::string_view::npos) {
        out.append(value);
        out.append(pattern.substr(at + 2));
    }
    return out;
}

// The empty path is tested first, so a report path that was never built counts as absent and is
// not searched for.
bool fileExists(const fs::path& p) { return !p.empty() && findFileIgnoreCase(p).has_value(); }

}  // namespace

std::string pathTooLongMessage(const fs::path& path, std::string_view what) {
    return "The " + std::string(what) + " \"" + path.string() +
           "\" is too long to be stored in the settings (at most 259 bytes); it was not saved.";
}

MainFormLogic::MainFormLogic(curator& state, Desktop& desktop)
    : panes(state, desktop), m_state(state), m_desktop(desktop) {
    static constexpr std::array<std::string_view, 8> kDeleteCaptions{
        "*&Have.txt", "*&Miss.txt", "*&Log.txt", "*&Dupes.txt", "Davi_&ZIP.txt", "*Miss-&groupinfo.txt", "*&Scan.txt",
        "*.txt (&All of the above)"};
    // These captions stand until a system is selected; refreshsystem then puts its short name in
    // place of the "*".
    for (std::size_t i = 0; i < deleteitems.size(); ++i) deleteitems[i].caption = kDeleteCaptions[i];
    nokr.caption.clear();
    // The callback holds this object's address, so the object must not be moved or copied while
    // the panes can still call it.
    panes.Generate = [this] { Button1Click(); };
}

// --- Start-up and close -----------------------------------------------------------------

void MainFormLogic::FormCreate(const fs::path& startdir) {
    // Comes first: the bin directory below and the loaders that follow work from the paths held in
    // the state.
    m_state.setProgdir(startdir);
    // Nothing to place in a shared library directory on this platform; only bin is made.
    std::error_code ec;
    // A directory that already exists is no error here, and a failure to create it does not stop
    // the start-up.
    fs::create_directory(m_state.bindir, ec);
    // Assigned directly, without setDirectory, so no change handler runs for the start directory.
    // loadwindowstateApply may then move on to the directory saved last.
    dirtoscan = startdir;
    DriveComboBox1 = m_desktop.volumeRoot(startdir);
    loadwindowstateApply();
    DesktopNotice notice(m_desktop);
    // A failed load is reported and start-up goes on, so the preferences are still read.
    if (auto loaded = loadsettings(m_state, notice); !loaded) m_desktop.error(loaded.error().message);
    loadpreferences();
}

void MainFormLogic::loadwindowstateApply() {
    // There are three outcomes: an error, which is shown and leaves the controls as they are;
    // false, when no state was loaded and the present control values are saved as the first one;
    // and true, when the loaded values are applied.
    auto loaded = loadwindowstate(m_state);
    if (!loaded) {
        m_desktop.error(loaded.error().message);
        return;
    }
    if (!*loaded) {
        savewindowstateFromWindow();
        return;
    }
    const WindowState& ws = m_state.windowstate;
    ShowDosWindows1.checked = ws.showconsole != 0;
    const fs::path lastdir = ws.lastdirText();
    std::error_code ec;
    // A saved directory that is relative or no longer exists is passed over, and the start
    // directory stays selected.
    if (lastdir.is_absolute() && fs::is_directory(lastdir, ec)) {
        DriveComboBox1 = m_desktop.volumeRoot(lastdir);
        setDirectory(lastdir);
    }
    deletedupe.checked = ws.autodeletedupes != 0;
}

void MainFormLogic::savewindowstateFromWindow() {
    WindowState& ws = m_state.windowstate;
    ws.showconsole = ShowDosWindows1.checked ? 1 : 0;
    const std::string dir = dirtoscan.string();
    // The first byte of the path, so "/home/roms" stores '/'; an empty directory stores a null
    // character, because front() on an empty string is undefined.
    ws.drive = dir.empty() ? '\0' : dir.front();
    // A path that does not fit gives a message, but the other window settings are still saved.
    if (!ws.setLastdir(dir)) m_desktop.error(pathTooLongMessage(dirtoscan, "directory"));
    ws.autodeletedupes = deletedupe.checked ? 1 : 0;
    if (auto saved = savewindowstate(m_state); !saved) m_desktop.error(saved.error().message);
}

// Each save reports its own failure and none prevents the next step, so the temporary file is
// removed even when a save went wrong.
void MainFormLogic::FormClose() {
    savewindowstateFromWindow();
    if (auto saved = savesettings(m_state); !saved) m_desktop.error(saved.error().message);
    if (!m_state.tempfile.empty()) {
        std::error_code ec;
        fs::remove(m_state.tempfile, ec);
    }
}

// --- System selection -------------------------------------------------------------------

void MainFormLogic::ComboBox1Change(int position) {
    // The selector has to be set before the calls below, because applycapabilities, refreshsystem
    // and the directory handlers read it rather than take a position.
    ComboBox1 = position;
    // What the status bar said was about the system before.
    statusbar.caption.clear();
    const auto record = recordForPosition(position);
    // A position without a record, such as -1, clears the current system and leaves the controls
    // as they were.
    if (!record) {
        m_state.current.reset();
        return;
    }
    // Must come before refreshsystem, which dereferences the current record without a test.
    m_state.current = *record;
    applycapabilities();
    refreshsystem();
    refreshdatstatus();
}

void MainFormLogic::applycapabilities() {
    const auto record = recordForPosition(ComboBox1);
    if (!record) return;
    // Sets `enabled` and leaves `checked` alone; the record comes from the selector, not from
    // `current`, so nothing changes while the selector is at -1.
    const Capabilities& c = capabilities(*record);
    rename.enabled = c.rename;
    renamebad.enabled = c.renamebad;
    list.enabled = c.list;
    move.enabled = c.move;
    movebad.enabled = c.movebad;
    scan.enabled = c.scan;
    scannew.enabled = c.scannew;
    changes.enabled = c.changes;
    changesnew.enabled = c.changesnew;
    recursive.enabled = c.recursive;
}

void MainFormLogic::refreshsystem() {
    clearpanes(true, true, true);
    SystemRecord& record = *m_state.currentRecord();
    const std::string shortname = record.shortnameText();

    // The operations for bad dumps are kept for SNES alone. Any other system falls back to Rename,
    // through checkOperation so that the handler of the new choice runs too.
    if (shortname != "SNES" && (renamebad.checked || movebad.checked)) {
        renamebad.checked = false;
        movebad.checked = false;
        checkOperation(Operation::rename);
    }

    // The user is asked for a tool only when none is stored. A cancelled dialog or a path too long
    // to store leaves the system without one, and the controls that need a tool are disabled.
    if (equalsIgnoreCase(record.toolpathText(), kUnset) && !locatetool()) {
        ComboBox1 = -1;  // raises no change event: `current` still designates the system
        for (Control* c : {&rename, &renamebad, &list, &move, &movebad, &scan, &scannew, &changes, &changesnew})
            c->enabled = false;
        spacepanel.visible = false;
        for (Control* c : {&recursive, &dirs, &deep, &reverse, &Button1, &Button3, &deletemenu, &changepath})
            c->enabled = false;
        for (Control* v : viewButtons()) v->enabled = false;
        refreshpreview();
    }
    if (ComboBox1 == -1) return;

    // "unset" and any other relative text name no directory of the user's.
    const fs::path romdir = record.romdirText();
    std::error_code ec;
    // setDirectory runs dirtoscanChange, which stores the directory back into the record and
    // rebuilds the report paths.
    if (romdir.is_absolute() && fs::is_directory(romdir, ec)) {
        DriveComboBox1 = m_desktop.volumeRoot(romdir);
        setDirectory(romdir);
    }

    rename.hint = format("Renames known roms into '%sRen' folder", shortname);
    renamebad.hint = format("Renames known hacked roms into '%sChk' folder", shortname);
    move.hint = format("Move known roms into '%sRen' folder without renaming", shortname);
    movebad.hint = format("Move known hacked roms into '%sChk' folder without renaming", shortname);
    changes.hint = format("Log ALL filename changes to '%sLog.txt'", shortname);
    changesnew.hint = format("Log CHANGED filenames only to '%sLog.txt'", shortname);

    Button1.enabled = true;
    Button3.enabled = true;
    deletemenu.enabled = true;

    // Items 4 and 7, Davi_ZIP.txt and the entry for all reports, are left out because their
    // captions carry no system name.
    deleteitems[0].caption = shortname + "&Have.txt";
    deleteitems[1].caption = shortname + "&Miss.txt";
    deleteitems[2].caption = shortname + "&Log.txt";
    deleteitems[3].caption = shortname + "&Dupes.txt";
    deleteitems[5].caption = shortname + "Miss-&groupinfo.txt";
    deleteitems[6].caption = shortname + "&Scan.txt";

    changepath.enabled = true;
    changepath.caption = format("&Change Path to %s ", record.exeText());

    // The order has to match viewButtons(), since the loop below pairs both by index; it differs
    // from the order of the Delete menu.
    static constexpr std::array<std::string_view, 6> kViewSuffixes{"Have.txt", "Log.txt",  "Scan.txt",
                                                                   "Miss.txt", "Miss-groupinfo.txt", "Dupes.txt"};
    const auto views = viewButtons();
    for (std::size_t i = 0; i < views.size(); ++i) views[i]->caption = shortname + std::string(kViewSuffixes[i]);

    // Needed when the system's own directory was unusable: the previous directory stays, but the
    // report paths must carry the new short name. Calling this instead of dirtoscanChange keeps
    // that directory from being stored as the new system's ROM directory.
    refreshworkdir();
}

bool MainFormLogic::locatetool() {
    SystemRecord* record = m_state.currentRecord();
    if (!record) return false;
    const std::string exe = record->exeText();
    // The selector can be at -1 while `current` still names a system, so the catalogue position is
    // then taken from the record.
    const auto position = ComboBox1 >= 0 ? ComboBox1 : positionOfRecord(*m_state.current);
    FileRequest request;
    request.initialName = exe;
    request.filter = exe + "|" + exe;
    request.title = format("Please Find the %s Davi Proggy", catalogue()[static_cast<std::size_t>(position)].displayname);
    // A first start offers the installed tool names: one click per system.
    if (equalsIgnoreCase(record->toolpathText(), kUnset)) request.initialDir = toolsfolder;
    const auto chosen = m_desktop.askOpenFile(request);
    if (!chosen) return false;
    std::error_code ec;
    // Stored as an absolute path, so that it does not depend on the working directory of a later
    // start.
    const fs::path full = fs::absolute(*chosen, ec);
    if (!record->setToolpath(full.string())) {
        m_desktop.error(pathTooLongMessage(full, "tool path"));
        return false;
    }
    // A failed save is reported but still counts as success, because the record in memory already
    // holds the new path.
    if (auto saved = savesettings(m_state); !saved) m_desktop.error(saved.error().message);
    ++shelfchanges;
    return true;
}

void MainFormLogic::applydirsrule() {
    if (ComboBox1 == -1 || !m_state.currentRecord()) return;
    // The exclusion list wins over the selected operation. When neither branch applies, the
    // control keeps its present state.
    if (toolIn(dirsExcludedTools(), m_state.currentRecord()->exeText()))
        dirs.enabled = false;
    else if (rename.enabled && rename.checked)
        dirs.enabled = true;
}

void MainFormLogic::applydeeprule() {
    if (ComboBox1 == -1 || !m_state.currentRecord()) return;
    // Same pattern as applydirsrule, but here Scan or Scan New has to be both enabled and checked.
    if (toolIn(deepExcludedTools(), m_state.currentRecord()->exeText()))
        deep.enabled = false;
    else if ((scan.enabled && scan.checked) || (scannew.enabled && scannew.checked))
        deep.enabled = true;
}

void MainFormLogic::clearpanes(bool pane1, bool pane2, bool pane3) {
    panes.clearpanes(pane1, pane2, pane3);
    if (pane1) nokr.caption.clear();
}

// --- Working directory ------------------------------------------------------------------

void MainFormLogic::setDirectory(const fs::path& dir) {
    dirtoscan = dir;
    dirtoscanChange();
}

void MainFormLogic::dirtoscanChange() {
    // With the selector at -1 a system may still be current after a cancelled tool search;
    // dropping it here keeps the new directory from being stored in that system's record.
    // Otherwise the capabilities are applied afresh, which gives back the operations that
    // chooseoutdir had disabled for a read-only medium.
    if (ComboBox1 == -1)
        m_state.current.reset();
    else
        applycapabilities();
    // Pane 1 is kept: it lists the ROMs the tool knows, which do not depend on the directory.
    clearpanes(false, true, true);
    refreshworkdir();
    // Changes the record in memory; it reaches the settings file with the next savesettings, at
    // the latest in FormClose.
    if (SystemRecord* record = m_state.currentRecord(); record && !record->setRomdir(dirtoscan.string()))
        m_desktop.error(pathTooLongMessage(dirtoscan, "ROM directory"));
    ++shelfchanges;
}

void MainFormLogic::refreshworkdir() {
    for (Control* v : viewButtons()) v->checked = false;
    // The order matters from here: chooseoutdir reads the working directory and may change the
    // selected operation, the option rules look at that operation, the report paths are built on
    // the output directory, and enableviews tests those paths.
    m_state.workdir = dirtoscan;
    chooseoutdir();
    applydirsrule();
    applydeeprule();
    applyoptionrules();
    // buildreportpaths dereferences the current record, so it must not be reached without a
    // selected system.
    if (ComboBox1 == -1) return;
    buildreportpaths();
    enableviews();
}

void MainFormLogic::buildreportpaths() {
    const ReportNames names(m_state.currentRecord()->shortnameText());
    const fs::path& out = m_state.outdir;
    m_state.havefile = out / names.have;
    m_state.logfile = out / names.log;
    m_state.scanfile = out / names.scan;
    m_state.missfile = out / names.miss;
    m_state.groupinfofile = out / names.groupinfo;
    m_state.dupesfile = out / names.dupes;
}

void MainFormLogic::chooseoutdir() {
    // On a writable medium the reports are placed beside the ROMs; an empty working directory
    // gives an empty output directory.
    if (m_state.workdir.empty() || !m_desktop.isReadOnlyMedium(m_state.workdir)) {
        m_state.outdir = m_state.workdir;
        return;
    }
    // Nothing can be written beside read-only ROMs: reports go to the home directory, and
    // only the operations that leave the files in place stay available.
    m_state.outdir = m_desktop.homeDirectory();
    // The selection is read before the loop below clears it. A renaming or moving operation is
    // replaced by List, while a scan stays selected because it leaves the files in place.
    const auto selected = selectedOperation();
    if (selected == Operation::rename || selected == Operation::renamebad || selected == Operation::move ||
        selected == Operation::movebad)
        checkOperation(Operation::list);
    for (Control* c : {&rename, &renamebad, &move, &movebad}) {
        c->enabled = false;
        // Unchecking runs no handler, so this does not disturb the operation chosen just above.
        c->checked = false;
    }
    changes.enabled = false;
    spacepanel.visible = false;
    changesnew.enabled = false;
}

void MainFormLogic::enableviews() {
    // One test of the miss report decides three controls: the Have view, the Miss view and the
    // download file command.
    const bool miss = fileExists(m_state.missfile);
    panes.havetxt.enabled = miss;
    panes.misstxt.enabled = miss;
    BPFTPDownloadFile1.enabled = miss;
    panes.logtxt.enabled = fileExists(m_state.logfile);
    panes.scantxt.enabled = fileExists(m_state.scanfile);
    panes.grouptxt.enabled = fileExists(m_state.groupinfofile);
    panes.dupestxt.enabled = fileExists(m_state.dupesfile);
}

void MainFormLogic::DriveComboBox1Change(const fs::path& volume) {
    // Taken from the directory shown, not from the selector, so it is also the right value to go
    // back to when the new volume cannot be opened.
    const fs::path remembered = m_desktop.volumeRoot(dirtoscan);
    DriveComboBox1 = volume;
    // Choosing the volume already in use must not throw the user back to its root directory.
    if (volume == remembered) return;
    std::error_code ec;
    // Opening the root is the test for a readable volume; the iterator itself is not used further.
    fs::directory_iterator probe(volume, ec);
    if (ec) {
        m_desktop.message("Please Insert a Disk in the Drive and Retry After");
        DriveComboBox1 = remembered;
        return;
    }
    setDirectory(volume);
}

// --- Small commands ---------------------------------------------------------------------

void MainFormLogic::Button2Click() {
    if (!m_desktop.exploreDirectory(dirtoscan))
        m_desktop.warning("Cannot open " + dirtoscan.string() + ": no file manager is set up to open folders.");
}

void MainFormLogic::Panel1DblClick() { m_desktop.message("V1.5 Official Release"); }

void MainFormLogic::changepathClick() {
    // The result is not needed: after a cancel the old tool path still stands, and the DAT status
    // is worked out again either way.
    locatetool();
    refreshdatstatus();
}

// Flips the state and nothing more; the value is read when needed, as in
// savewindowstateFromWindow.
void MainFormLogic::togglecheck(Control& item) { item.checked = !item.checked; }

void MainFormLogic::ShowDosWindows1Click() { togglecheck(ShowDosWindows1); }

void MainFormLogic::deletedupeClick() { togglecheck(deletedupe); }

void MainFormLogic::Quit1Click() { m_closeRequested = true; }

void MainFormLogic::ShowLegend1Click() { togglecheck(ShowLegend1); }

// The `sw::` prefix picks the free function; without it the name would find this member, which
// takes no arguments.
void MainFormLogic::Totalofromsmissing1Click() { sw::Totalofromsmissing1Click(m_state, m_desktop); }

void MainFormLogic::AllRomsMissinginoneTxt1Click() { sw::AllRomsMissinginoneTxt1Click(m_state, m_desktop); }

// Sets the state instead of toggling it, so a repeated call does no harm.
void MainFormLogic::legendClosed() { ShowLegend1.checked = false; }

std::array<Control*, 6> MainFormLogic::viewButtons() {
    // refreshsystem relies on this order for its captions. The pointers lead into `panes`, so they
    // are valid as long as this object lives.
    return {&panes.havetxt, &panes.logtxt, &panes.scantxt, &panes.misstxt, &panes.grouptxt, &panes.dupestxt};
}

}  // namespace sw
