#include "MainFormLogic.h"

#include "Catalogue.h"
#include "LineReader.h"
#include "MissList.h"
#include "MissingTotals.h"
#include "SettingsFile.h"
#include "TextUtil.h"
#include "ToolCommand.h"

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

bool fileExists(const fs::path& p) { return !p.empty() && findFileIgnoreCase(p).has_value(); }

/** The file to delete for a report path: the report whatever the case of its name. */
void removeReport(const fs::path& p) {
    if (p.empty()) return;
    if (auto found = findFileIgnoreCase(p)) {
        std::error_code ec;
        fs::remove(*found, ec);
    }
}

constexpr std::array<std::string_view, 7> kVerbs{"rename", "renamebad", "list", "move", "movebad", "scan", "scannew"};

}  // namespace

std::string pathTooLongMessage(const fs::path& path, std::string_view what) {
    return "The " + std::string(what) + " \"" + path.string() +
           "\" is too long to be stored in the settings (at most 259 bytes); it was not saved.";
}

MainFormLogic::MainFormLogic(curator& state, Desktop& desktop)
    : panes(state, desktop), m_state(state), m_desktop(desktop) {
    static constexpr std::array<std::string_view, 8> kDeleteCaptions{
        "*Have.txt", "*Miss.txt", "*Log.txt", "*Dupes.txt", "Davi_ZIP.txt", "*Miss-groupinfo.txt", "*Scan.txt",
        "*.txt (All of the above)"};
    for (std::size_t i = 0; i < deleteitems.size(); ++i) deleteitems[i].caption = kDeleteCaptions[i];
    nokr.caption.clear();
    panes.Generate = [this] { Button1Click(); };
}

// --- Start-up and close -----------------------------------------------------------------

void MainFormLogic::FormCreate(const fs::path& startdir) {
    m_state.setProgdir(startdir);
    // Nothing to place in a shared library directory on this platform; only bin is made.
    std::error_code ec;
    fs::create_directory(m_state.bindir, ec);
    dirtoscan = startdir;
    DriveComboBox1 = m_desktop.volumeRoot(startdir);
    loadwindowstateApply();
    DesktopNotice notice(m_desktop);
    if (auto loaded = loadsettings(m_state, notice); !loaded) m_desktop.error(loaded.error().message);
}

void MainFormLogic::loadwindowstateApply() {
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
    ws.drive = dir.empty() ? '\0' : dir.front();
    if (!ws.setLastdir(dir)) m_desktop.error(pathTooLongMessage(dirtoscan, "directory"));
    ws.autodeletedupes = deletedupe.checked ? 1 : 0;
    if (auto saved = savewindowstate(m_state); !saved) m_desktop.error(saved.error().message);
}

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
    ComboBox1 = position;
    const auto record = recordForPosition(position);
    if (!record) {
        m_state.current.reset();
        return;
    }
    m_state.current = *record;
    applycapabilities();
    refreshsystem();
}

void MainFormLogic::applycapabilities() {
    const auto record = recordForPosition(ComboBox1);
    if (!record) return;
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

    if (shortname != "SNES" && (renamebad.checked || movebad.checked)) {
        renamebad.checked = false;
        movebad.checked = false;
        checkOperation(Operation::rename);
    }

    if (equalsIgnoreCase(record.toolpathText(), kUnset) && !locatetool()) {
        ComboBox1 = -1;  // raises no change event: `current` still designates the system
        for (Control* c : {&rename, &renamebad, &list, &move, &movebad, &scan, &scannew, &changes, &changesnew})
            c->enabled = false;
        spacepanel.visible = false;
        for (Control* c : {&recursive, &dirs, &deep, &reverse, &Button1, &Button3, &deletemenu, &changepath})
            c->enabled = false;
        for (Control* v : viewButtons()) v->enabled = false;
    }
    if (ComboBox1 == -1) return;

    // "unset" and any other relative text name no directory of the user's.
    const fs::path romdir = record.romdirText();
    std::error_code ec;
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

    deleteitems[0].caption = shortname + "Have.txt";
    deleteitems[1].caption = shortname + "Miss.txt";
    deleteitems[2].caption = shortname + "Log.txt";
    deleteitems[3].caption = shortname + "Dupes.txt";
    deleteitems[5].caption = shortname + "Miss-groupinfo.txt";
    deleteitems[6].caption = shortname + "Scan.txt";

    changepath.enabled = true;
    changepath.caption = format("Change Path to %s ", record.exeText());

    static constexpr std::array<std::string_view, 6> kViewSuffixes{"Have.txt", "Log.txt",  "Scan.txt",
                                                                   "Miss.txt", "Miss-groupinfo.txt", "Dupes.txt"};
    const auto views = viewButtons();
    for (std::size_t i = 0; i < views.size(); ++i) views[i]->caption = shortname + std::string(kViewSuffixes[i]);

    refreshworkdir();
}

bool MainFormLogic::locatetool() {
    SystemRecord* record = m_state.currentRecord();
    if (!record) return false;
    const std::string exe = record->exeText();
    const auto position = ComboBox1 >= 0 ? ComboBox1 : positionOfRecord(*m_state.current);
    FileRequest request;
    request.initialName = exe;
    request.filter = exe + "|" + exe;
    request.title = format("Please Find the %s Davi Proggy", catalogue()[static_cast<std::size_t>(position)].displayname);
    const auto chosen = m_desktop.askOpenFile(request);
    if (!chosen) return false;
    std::error_code ec;
    const fs::path full = fs::absolute(*chosen, ec);
    if (!record->setToolpath(full.string())) {
        m_desktop.error(pathTooLongMessage(full, "tool path"));
        return false;
    }
    if (auto saved = savesettings(m_state); !saved) m_desktop.error(saved.error().message);
    return true;
}

void MainFormLogic::applydirsrule() {
    if (ComboBox1 == -1 || !m_state.currentRecord()) return;
    if (toolIn(dirsExcludedTools(), m_state.currentRecord()->exeText()))
        dirs.enabled = false;
    else if (rename.enabled && rename.checked)
        dirs.enabled = true;
}

void MainFormLogic::applydeeprule() {
    if (ComboBox1 == -1 || !m_state.currentRecord()) return;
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
    if (ComboBox1 == -1)
        m_state.current.reset();
    else
        applycapabilities();
    clearpanes(false, true, true);
    refreshworkdir();
    if (SystemRecord* record = m_state.currentRecord(); record && !record->setRomdir(dirtoscan.string()))
        m_desktop.error(pathTooLongMessage(dirtoscan, "ROM directory"));
}

void MainFormLogic::refreshworkdir() {
    for (Control* v : viewButtons()) v->checked = false;
    m_state.workdir = dirtoscan;
    chooseoutdir();
    applydirsrule();
    applydeeprule();
    applyoptionrules();
    if (ComboBox1 == -1) return;
    buildreportpaths();
    enableviews();
}

void MainFormLogic::buildreportpaths() {
    const std::string s = m_state.currentRecord()->shortnameText();
    const fs::path& out = m_state.outdir;
    m_state.havefile = out / (s + "Have.txt");
    m_state.logfile = out / (s + "Log.txt");
    m_state.scanfile = out / (s + "Scan.txt");
    m_state.missfile = out / (s + "Miss.txt");
    m_state.groupinfofile = out / (s + "Miss-groupinfo.txt");
    m_state.dupesfile = out / (s + "Dupes.txt");
}

void MainFormLogic::chooseoutdir() {
    if (m_state.workdir.empty() || !m_desktop.isReadOnlyMedium(m_state.workdir)) {
        m_state.outdir = m_state.workdir;
        return;
    }
    // Nothing can be written beside read-only ROMs: reports go to the home directory, and
    // only the operations that leave the files in place stay available.
    m_state.outdir = m_desktop.homeDirectory();
    const auto selected = selectedOperation();
    if (selected == Operation::rename || selected == Operation::renamebad || selected == Operation::move ||
        selected == Operation::movebad)
        checkOperation(Operation::list);
    for (Control* c : {&rename, &renamebad, &move, &movebad}) {
        c->enabled = false;
        c->checked = false;
    }
    changes.enabled = false;
    spacepanel.visible = false;
    changesnew.enabled = false;
}

void MainFormLogic::enableviews() {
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
    const fs::path remembered = m_desktop.volumeRoot(dirtoscan);
    DriveComboBox1 = volume;
    if (volume == remembered) return;
    std::error_code ec;
    fs::directory_iterator probe(volume, ec);
    if (ec) {
        m_desktop.message("Please Insert a Disk in the Drive and Retry After");
        DriveComboBox1 = remembered;
        return;
    }
    setDirectory(volume);
}

// --- Operations and options -------------------------------------------------------------

Control& MainFormLogic::operationControl(Operation op) {
    switch (op) {
        case Operation::rename: return rename;
        case Operation::renamebad: return renamebad;
        case Operation::list: return list;
        case Operation::move: return move;
        case Operation::movebad: return movebad;
        case Operation::scan: return scan;
        case Operation::scannew: return scannew;
    }
    return rename;
}

std::optional<Operation> MainFormLogic::selectedOperation() const {
    const Control* ops[] = {&rename, &renamebad, &list, &move, &movebad, &scan, &scannew};
    for (std::size_t i = 0; i < std::size(ops); ++i)
        if (ops[i]->checked) return static_cast<Operation>(i);
    return std::nullopt;
}

void MainFormLogic::checkOperation(Operation op) {
    Control& chosen = operationControl(op);
    if (chosen.checked) return;  // checking a checked button changes nothing and runs nothing
    for (int i = 0; i < 7; ++i) operationControl(static_cast<Operation>(i)).checked = false;
    chosen.checked = true;
    switch (op) {
        case Operation::rename: renameClick(); break;
        case Operation::renamebad: renamebadClick(); break;
        case Operation::list: listClick(); break;
        case Operation::move: moveClick(); break;
        case Operation::movebad: movebadClick(); break;
        case Operation::scan: scanClick(); break;
        case Operation::scannew: scannewClick(); break;
    }
}

struct OptionRow {
    bool dirs, recursive, renaming, deep;
};

namespace {

// Rename and Rename Bad offer Changes, Changes New and the separator panel (Reverse then
// follows the two boxes); List and the scans offer Recursive; the scans offer Deep; Move and
// Move Bad offer nothing.
constexpr OptionRow kRename{true, false, true, false};
constexpr OptionRow kRenamebad{false, false, true, false};
constexpr OptionRow kList{false, true, false, false};
constexpr OptionRow kMove{false, false, false, false};
constexpr OptionRow kScan{false, true, false, true};

}  // namespace

void MainFormLogic::applyoperation(const OptionRow& row) {
    dirs.enabled = row.dirs;
    recursive.enabled = row.recursive;
    changes.enabled = row.renaming;
    changesnew.enabled = row.renaming;
    deep.enabled = row.deep;
    reverse.enabled = row.renaming && (changes.checked || changesnew.checked);
    spacepanel.visible = row.renaming;
}

void MainFormLogic::renameClick() {
    applyoperation(kRename);
    applydirsrule();
    applyspacerule();
}

void MainFormLogic::renamebadClick() {
    applyoperation(kRenamebad);
    applyspacerule();
}

void MainFormLogic::listClick() { applyoperation(kList); }

void MainFormLogic::moveClick() { applyoperation(kMove); }

void MainFormLogic::movebadClick() { applyoperation(kMove); }

void MainFormLogic::scanClick() {
    applyoperation(kScan);
    applydeeprule();
}

void MainFormLogic::scannewClick() { scanClick(); }

void MainFormLogic::setChanges(bool checked) {
    if (changes.checked == checked) return;
    changes.checked = checked;
    changesClick();
}

void MainFormLogic::setChangesnew(bool checked) {
    if (changesnew.checked == checked) return;
    changesnew.checked = checked;
    changesnewClick();
}

void MainFormLogic::changesClick() {
    if (changes.checked) {
        setChangesnew(false);
        reverse.enabled = true;
    } else if (!changesnew.checked) {
        reverse.enabled = false;
    }
}

void MainFormLogic::changesnewClick() {
    if (changesnew.checked) {
        setChanges(false);
        reverse.enabled = true;
    } else if (!changes.checked) {
        reverse.enabled = false;
    }
}

void MainFormLogic::applyoptionrules() {
    if ((rename.enabled && rename.checked) || (renamebad.enabled && renamebad.checked)) {
        changes.enabled = true;
        changesnew.enabled = true;
        spacepanel.visible = true;
        reverse.enabled = changes.checked || changesnew.checked;
    } else {
        changes.enabled = false;
        changesnew.enabled = false;
        spacepanel.visible = false;
        reverse.enabled = false;
    }
    recursive.enabled =
        (list.enabled && list.checked) || (scan.enabled && scan.checked) || (scannew.enabled && scannew.checked);
    applyspacerule();
}

void MainFormLogic::applyspacerule() {
    if (ComboBox1 == -1 || !m_state.currentRecord()) return;
    if (toolIn(spaceExcludedTools(), m_state.currentRecord()->exeText())) spacepanel.visible = false;
}

void MainFormLogic::spacecharKeyPress(std::string_view key) {
    if (key.empty()) return;
    const auto first = static_cast<unsigned char>(key.front());
    if (first < 0x20 || first == 0x7f) {
        // Control keys would put an invisible byte into the tool's arguments; Backspace
        // empties the field and the others are ignored.
        if (first == '\b') spacechar.clear();
        return;
    }
    if (std::string_view("\\/:*?\"<>").find(key.front()) != std::string_view::npos) return;
    // One character: its UTF-8 sequence.
    std::size_t len = 1;
    if (first >= 0xf0) len = 4;
    else if (first >= 0xe0) len = 3;
    else if (first >= 0xc0) len = 2;
    spacechar = std::string(key.substr(0, len));
}

void MainFormLogic::composeparams() {
    std::string params;
    if (const auto op = selectedOperation()) params = kVerbs[static_cast<std::size_t>(*op)];
    if (recursive.checked && recursive.enabled) params += "d";
    if (spacepanel.visible && !spacechar.empty()) params += " SEP" + spacechar;
    if (changes.checked && changes.enabled) params += " changes";
    if (changesnew.checked && changesnew.enabled) params += " changesnew";
    if (reverse.checked && reverse.enabled) params += "-";
    if (dirs.checked && dirs.enabled) params += " dirs";
    if (deep.checked && deep.enabled) params += " deep";
    m_state.params = params;
}

// --- Small commands ---------------------------------------------------------------------

void MainFormLogic::deleteClick(int item) {
    const SystemRecord* record = m_state.currentRecord();
    const std::string s = record ? record->shortnameText() : std::string();
    const fs::path dupes = m_state.outdir.empty() ? fs::path() : m_state.outdir / (s + "Dupes.txt");
    const fs::path zip = m_state.outdir.empty() ? fs::path() : m_state.outdir / "Davi_ZIP.txt";
    switch (item) {
        case 1: removeReport(m_state.havefile); break;
        case 2: removeReport(m_state.missfile); break;
        case 3: removeReport(m_state.logfile); break;
        case 4: removeReport(dupes); break;
        case 5: removeReport(zip); break;
        case 6: removeReport(m_state.groupinfofile); break;
        case 7: removeReport(m_state.scanfile); break;
        case 8:
            for (const fs::path& p : {m_state.havefile, m_state.missfile, m_state.logfile, m_state.scanfile,
                                      m_state.groupinfofile, dupes, zip})
                removeReport(p);
            break;
        default: return;
    }
    enableviews();
}

void MainFormLogic::Button2Click() { m_desktop.exploreDirectory(dirtoscan); }

void MainFormLogic::Panel1DblClick() { m_desktop.message("V1.5 Official Release"); }

void MainFormLogic::changepathClick() { locatetool(); }

void MainFormLogic::togglecheck(Control& item) { item.checked = !item.checked; }

void MainFormLogic::ShowDosWindows1Click() { togglecheck(ShowDosWindows1); }

void MainFormLogic::deletedupeClick() { togglecheck(deletedupe); }

void MainFormLogic::Quit1Click() { m_closeRequested = true; }

void MainFormLogic::ShowLegend1Click() { togglecheck(ShowLegend1); }

void MainFormLogic::Totalofromsmissing1Click() { sw::Totalofromsmissing1Click(m_state, m_desktop); }

void MainFormLogic::AllRomsMissinginoneTxt1Click() { sw::AllRomsMissinginoneTxt1Click(m_state, m_desktop); }

void MainFormLogic::legendClosed() { ShowLegend1.checked = false; }

std::array<Control*, 6> MainFormLogic::viewButtons() {
    return {&panes.havetxt, &panes.logtxt, &panes.scantxt, &panes.misstxt, &panes.grouptxt, &panes.dupestxt};
}

}  // namespace sw

namespace sw {

// --- Running the tool -----------------------------------------------------------------------

void MainFormLogic::runtool(const fs::path& tool, const std::string& params, const fs::path& workdir,
                           std::function<void()> then) {
    const std::string name = tool.filename().string();
    statusbar.caption.clear();
    auto command = toolCommand(tool, params, ShowDosWindows1.checked);
    if (!command) {
        m_desktop.error(command.error().message);
        then();
        return;
    }
    const std::string caption = m_state.currentRecord() ? m_state.currentRecord()->exeText() + " " + params : name;
    m_desktop.runTool(*command, workdir, caption, [this, tool, name, then](const ToolOutcome& outcome) {
        if (!outcome.started)
            m_desktop.error("Cannot start " + tool.string() + ": " + outcome.error);
        else if (outcome.crashed)
            statusbar.caption = name + " was ended by a signal.";
        else if (outcome.exitCode != 0)
            statusbar.caption = name + " ended with status " + std::to_string(outcome.exitCode) + ".";
        then();
    });
}

void MainFormLogic::Button3Click() {
    const SystemRecord* record = m_state.currentRecord();
    if (!record) return;
    clearpanes(false, true, true);
    composeparams();
    for (Control* v : viewButtons()) v->checked = false;
    runtool(record->toolpathText(), m_state.params, m_state.workdir, [this] {
        // The tool may have made folders and reports: read the directory again.
        setDirectory(dirtoscan);
        enableviews();
    });
}

namespace {

/** The files Generate works with, all derived from bin, the home directory and the system. */
struct GeneratePaths {
    fs::path homeMiss, missbak, homeHave, havebak, toolcopy, list, database, have, groupinfo;

    GeneratePaths(const fs::path& bindir, const fs::path& home, const std::string& exe, const std::string& s)
        : homeMiss(home / (s + "Miss.txt")),
          missbak(home / "missbak"),
          homeHave(home / (s + "Have.txt")),
          havebak(home / "havebak"),
          toolcopy(bindir / exe),
          list(bindir / (s + "Miss.txt")),
          database(bindir / ("Davi" + s + ".db")),
          have(bindir / (s + "have.txt")),
          groupinfo(bindir / "N64Miss-groupinfo.txt") {}
};

void moveReplacing(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(from, ec)) fs::rename(from, to, ec);
}

}  // namespace

void MainFormLogic::Button1Click() {
    SystemRecord* record = m_state.currentRecord();
    if (!record) return;
    const GeneratePaths p(m_state.bindir, m_desktop.homeDirectory(), record->exeText(), record->shortnameText());
    std::error_code ec;
    fs::create_directories(m_state.bindir, ec);
    moveReplacing(p.homeMiss, p.missbak);
    moveReplacing(p.homeHave, p.havebak);
    m_state.tempfile = m_state.bindir / "temp.txt";
    for (const fs::path& f : {p.list, p.database, p.toolcopy, p.have}) removeReport(f);
    // The copy keeps the tool's permissions, its run bit among them.
    if (!fs::copy_file(record->toolpathText(), p.toolcopy, fs::copy_options::overwrite_existing, ec)) {
        m_desktop.error("Cannot copy the tool " + record->toolpathText() + " to " + p.toolcopy.string() + ": " +
                        ec.message());
        generateCleanup();
        return;
    }
    // A tool that reads its database from a file named after the system beside itself finds it
    // beside the copy too; one that bin already holds is the user's and stays.
    m_copieddb.clear();
    if (const auto db = findFileIgnoreCase(fs::path(record->toolpathText()).parent_path(), record->shortnameText() + ".dat");
        db && !findFileIgnoreCase(m_state.bindir, db->filename().string())) {
        if (fs::copy_file(*db, m_state.bindir / db->filename(), ec)) m_copieddb = m_state.bindir / db->filename();
    }
    runtool(p.toolcopy, "rename", m_state.bindir, [this] { generateFinished(); });
}

void MainFormLogic::generateFinished() {
    // Pane 1 may be under a filter pass: the new list waits until the pass has ended.
    if (panes.working()) {
        panes.whenIdle([this] { generateFinished(); });
        return;
    }
    SystemRecord* record = m_state.currentRecord();
    if (!record) return;
    const GeneratePaths p(m_state.bindir, m_desktop.homeDirectory(), record->exeText(), record->shortnameText());
    clearpanes(true, false, false);
    const auto list = findFileIgnoreCase(p.list);
    auto lines = list ? readLines(*list) : Result<Lines>(Error{"The tool wrote no list of known ROMs: " + p.list.string() + " is missing."});
    if (!lines) {
        m_desktop.error(lines.error().message);
        generateCleanup();
        return;
    }
    panes.RichEdit1.lines = std::move(*lines);
    auto count = missingCountFile(*list);
    if (!count) {
        m_desktop.error(count.error().message);
        generateCleanup();
        return;
    }
    nokr.caption = "Number of Known Roms : " + std::to_string(*count);
    auto& view = panes.RichEdit1.lines;
    view.erase(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, view.size())));
    if (equalsIgnoreCase(record->exeText(), "DaviN64.exe")) removeReport(p.groupinfo);
    std::error_code ec;
    fs::rename(*list, m_state.tempfile, ec);
    if (ec) m_desktop.error("Cannot keep the list of known ROMs as " + m_state.tempfile.string() + ": " + ec.message());
    generateCleanup();
    panes.ResetFilClick(ResetMode::fromCode);
}

void MainFormLogic::generateCleanup() {
    const SystemRecord* record = m_state.currentRecord();
    if (!record) return;
    const GeneratePaths p(m_state.bindir, m_desktop.homeDirectory(), record->exeText(), record->shortnameText());
    for (const fs::path& f : {p.toolcopy, p.database, p.have}) removeReport(f);
    if (!m_copieddb.empty()) {
        std::error_code ec;
        fs::remove(m_copieddb, ec);
        m_copieddb.clear();
    }
    moveReplacing(p.missbak, p.homeMiss);
    moveReplacing(p.havebak, p.homeHave);
}

}  // namespace sw
