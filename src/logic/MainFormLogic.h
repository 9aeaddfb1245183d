// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddRomsPlan.h"
#include "Control.h"
#include "Desktop.h"
#include "PreviewLogic.h"
#include "ReportPanes.h"
#include "ToolsFolder.h"

#include "dat/DataFolders.h"

#include "GenerateJob.h"

#include "core/Curator.h"
#include "core/Preferences.h"
#include "core/SeparatorRule.h"
#include "core/ToolRequest.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** What choosing an operation does to the option controls. */
struct OptionRow;

/** The seven audit operations, in the order of the "Options" group: the tool's verbs. */
using Operation = ToolVerb;

/**
 * The main window's rules as plain state and handlers: system selection, the working
 * directory and its report paths, the operation and option controls with the tool's parameter
 * string, the small file commands, and start-up and close. The report panes and their filter
 * commands live in `panes`. The handlers are written in one file per job: MainFormLogic.cpp
 * (start-up, system selection, working directory, small commands), MainFormOptions.cpp (the
 * operation and option rules, the tool request), MainFormRun.cpp (Start Procedure and Generate)
 * and MainFormDelete.cpp (the Delete menu).
 *
 * As in the window toolkit the rules were written for: checking a radio button from code runs
 * its handler, unchecking runs nothing, a check box's handler runs on every change of its state,
 * and setting the system selector from code raises no change event.
 */
class MainFormLogic {
public:
    MainFormLogic(curator& state, Desktop& desktop);

    // --- Controls -------------------------------------------------------------------------
    /** Selector position 0..18 (catalogue order), or -1 for no selection. */
    int ComboBox1 = -1;
    Control Button1{false, false, true, "Ge&nerate", ""};
    Control Button2{true, false, true, "E&xplore Directory", ""};
    Control Button3{false, false, true, "&Start Procedure", ""};
    /**
     * "Preview…" beside Start Procedure: the plan of a run that renames or moves, before anything
     * changes. The window's letters are all taken by the options, so its key is that of its item
     * View > "Preview of Start Procedure…".
     */
    Control Preview1{false, false, true, "Preview\u2026",
                     "Shows what Start Procedure would rename or move, before anything changes (View > Preview of Start Procedure, Alt+V P)."};

    Control rename{false, true, true, "Rena&me", ""};
    Control renamebad{false, false, true, "Rename Ba&d", ""};
    Control list{false, false, true, "&List", "List have/needed files"};
    Control move{false, false, true, "M&ove", ""};
    Control movebad{false, false, true, "Move &Bad", ""};
    Control scan{false, false, true, "S&can", "Make a complete log"};
    Control scannew{false, false, true, "Scan Ne&w", "Make a log of unknown ROMS (to send to Quorvane)"};
    Control recursive{false, false, true, "Rec&ursive", "Scan/Scan New or List recursively"};
    Control changes{false, false, true, "Ch&anges", ""};
    Control changesnew{false, false, true, "Chan&ges New", ""};
    Control dirs{false, false, true, "D&irs", "Use info in Daviinfo.cfg to rename files (with rename)"};
    Control deep{false, false, true, "Dee&p", "Give a very detailed report"};
    Control reverse{false, false, true, "R&everse", "Reverse the output of Changes & Changes New"};
    Control spacepanel{true, false, false, "", "Use a choosen caracter instead of space in file renaming"};
    /** The separator character, empty or one character (UTF-8). */
    std::string spacechar;

    Control fileexport{true, false, true, "&Export", ""};
    Control BPFTPDownloadFile1{false, false, true, "&FTP Client Download File", ""};
    Control deletemenu{false, false, true, "&Delete", ""};
    /** delete1 .. delete8, in menu order. */
    std::array<Control, 8> deleteitems;
    Control changepath{false, false, true, "&Change Path to *Davi.exe", ""};
    Control ShowDosWindows1{true, false, true, "Show &Dos Windows", ""};
    Control deletedupe{true, false, false, "&Auto-Delete of Dupes File && Folder", ""};
    Control Quit1{true, false, true, "&Quit", ""};
    Control ShowLegend1{true, false, true, "Show &Legend", ""};
    /** View > Shelf: every system's completeness in a window beside this one. */
    Control Shelf1{true, false, true, "&Shelf", ""};
    Control reportmenu{true, false, true, "&Report", ""};
    Control MissingFileCompare1{true, false, true, "&Missing File Compare", ""};
    Control Totalofromsmissing1{true, false, true, "&Total # of roms missing", ""};
    Control AllRomsMissinginoneTxt1{true, false, true, "&Listing of all Missing Roms", ""};
    Control CopySet1{true, false, true, "Copy &Best Set to a Folder\u2026", ""};
    Control About1{true, false, true, "&About", ""};
    /** The label under pane 1 with the number of known ROMs (red, word wrap). */
    Control nokr;
    /** The status bar's text: how the last tool run ended when it did not end well. */
    Control statusbar;

    /** The directory list's directory; empty when it shows none. */
    std::filesystem::path dirtoscan;
    /** The volume selected in the drive selector (its root directory). */
    std::filesystem::path DriveComboBox1;

    ReportPanes panes;

    /** Where the locate dialog opens for a system whose tool is still unset: the installed tools. */
    std::filesystem::path toolsfolder = installedToolsFolder();
    /** File > Import DAT... */
    Control importdat{true, false, true, "&Import DAT...", ""};
    /** File > "Add ROMs from a Folder…", in this window and in the shelf window. */
    Control AddRoms1{true, false, true, "&Add ROMs from a Folder\u2026", ""};
    /** Asks copy, move or link for a folder's dumps, modally; nothing on Cancel. The window sets it. */
    std::function<std::optional<AddMode>(const std::filesystem::path& folder)> askAddMode;
    /** Shows a dry run's plan modally (with the tool's messages); true for Apply. The window sets it. */
    std::function<bool(const AddPlan& plan, const std::filesystem::path& folder, AddMode mode, std::string_view messages)>
        reviewAddPlan;
    /** Settings > "One Game, One ROM…". */
    Control OneGame1{true, false, true, "&One Game, One ROM\u2026", ""};
    /** What preferences.ini holds: read at start-up, saved when the dialog closes with OK. */
    OneGamePreferences onegame;
    /**
     * Opens the one-game dialog modally on the preferences; what the user chose, nothing on
     * Cancel. `foreignTool` names the current system's tool when it is not ours. The window sets it.
     */
    std::function<std::optional<OneGamePreferences>(const OneGamePreferences& preferences, std::string_view foreignTool)>
        askOneGame;
    /** Settings > "Always Preview before Changing Files": Start Procedure shows the plan first; kept in preferences.ini. */
    Control AlwaysPreview1{true, false, true, "Always &Preview before Changing Files", ""};
    /** The other choices preferences.ini holds. */
    ProgramChoices choices;
    /** Opens the preview window modally on the plan; returns when it has closed. The window sets it. */
    std::function<void(PreviewLogic& preview)> showPreview;
    /** Where the folder chooser of Add ROMs opens: the folder added from last; empty for the home directory. */
    std::filesystem::path addfolder;
    /** The folder the last best set was copied to: where the next copy's chooser opens. */
    std::filesystem::path setfolder;
    /** The status bar's lasting part: the DAT file the current system's tool will read, or that none is found. */
    Control datstatus;
    /** Where DATs are looked for and imported: the data directories of the environment. */
    dat::DataEnvironment datenvironment = dat::dataEnvironment();
    /**
     * Moves when the shelf may read differently: a run ended, a DAT was imported, a tool was
     * located or the current system's ROM folder changed.
     */
    std::uint64_t shelfchanges = 0;

    // --- Start-up and close ---------------------------------------------------------------
    /** Fills the program's paths from `startdir`, creates bin, loads sw.dat and settings.ini. */
    void FormCreate(const std::filesystem::path& startdir);
    /** Saves sw.dat and settings.ini and removes the known-ROM list. */
    void FormClose();
    /** Set by "Quit": the window should close (and so run FormClose). */
    bool closeRequested() const { return m_closeRequested; }

    // --- System selection -----------------------------------------------------------------
    /** The user picked a system (sets ComboBox1 first). */
    void ComboBox1Change(int position);
    bool locatetool();
    void applycapabilities();
    void applydirsrule();
    void applydeeprule();
    /** Clears the chosen report panes; clearing pane 1 also empties `nokr`. */
    void clearpanes(bool pane1, bool pane2, bool pane3);

    // --- Working directory ----------------------------------------------------------------
    /** Moves the directory list, as the user or a program step does; runs dirtoscanChange. */
    void setDirectory(const std::filesystem::path& dir);
    void dirtoscanChange();
    void refreshworkdir();
    void chooseoutdir();
    void enableviews();
    /** The user chose a volume in the drive selector. */
    void DriveComboBox1Change(const std::filesystem::path& volume);

    // --- Operations and options -----------------------------------------------------------
    /** Checks an operation's radio button (by the user or a program step) and runs its handler. */
    void checkOperation(Operation op);
    /** The selected operation; nothing when none is (the CD-ROM rule can deselect all but List). */
    std::optional<Operation> selectedOperation() const;
    Control& operationControl(Operation op);
    void renameClick();
    void renamebadClick();
    void listClick();
    void moveClick();
    void movebadClick();
    void scanClick();
    void scannewClick();
    /** Changes a check box's state (user or program); its handler runs when it changed. */
    void setChanges(bool checked);
    void setChangesnew(bool checked);
    void changesClick();
    void changesnewClick();
    void applyoptionrules();
    void applyspacerule();
    /** The key filter of the separator field; `key` is the typed character (UTF-8). */
    void spacecharKeyPress(std::string_view key);
    /** The request the controls make; nothing when no operation is selected. */
    std::optional<ToolRequest> toolrequest() const;
    /** The characters the current tool can receive: Windows-1252 only for a Windows program. */
    SeparatorCharset separatorCharset() const;
    /** The tool's parameter string for the controls as they stand; empty when no operation is selected. */
    std::string composeparams() const;
    /**
     * The parameter string a run of the current system's tool gets: composeparams(), then the
     * one-game options when they are on and the tool is ours. Empty when no operation is selected.
     */
    std::string runparams() const;
    /** The current system's located tool when it is not ours (one-game options pass it by); else empty. */
    std::string foreigntool() const;

    // --- Running the tool -----------------------------------------------------------------
    /** "&Start Procedure": runs the tool with the composed parameters in the working directory. */
    void Button3Click();
    /** "Generate": runs a copy of the tool in bin and shows every ROM it knows in pane 1. */
    void Button1Click();
    /**
     * "Preview…": our audit tool's dry run of Start Procedure's run with --steps into the cache
     * folder, its plan shown; Apply runs it for real with --steps and the preview compares.
     */
    void Preview1Click();
    /** Settings > "Always Preview before Changing Files": toggled and saved. */
    void AlwaysPreview1Click();
    /** Enables Preview… when Start Procedure would rename or move with our audit tool; else says why not in its hint. */
    void refreshpreview();
    /** The steps files of a preview, in the user's cache folder: the plan, and what the run did. */
    std::filesystem::path previewfile(bool done) const;
    /** The preview window's logic (the plan of the last preview). */
    PreviewLogic& preview() { return m_preview; }

    // --- Small commands -------------------------------------------------------------------
    /** Delete item 1..8. */
    void deleteClick(int item);
    void Button2Click();
    void Panel1DblClick();
    void changepathClick();
    void ShowDosWindows1Click();
    void deletedupeClick();
    void Quit1Click();
    void ShowLegend1Click();
    /** File > Import DAT...: installs the DAT files the user picks for their systems. */
    void importdatClick();
    /**
     * File > "Add ROMs from a Folder…": with the tool of the first system in selector order whose
     * tool is located, plans bringing a folder's dumps into every system's ROM folder (a dry
     * run), shows the plan and, on Apply, carries it out and reads the shelf again.
     */
    void AddRoms1Click();
    /** Settings > "One Game, One ROM…": the dialog, and on OK its choice saved in preferences.ini. */
    void OneGame1Click();
    /** preferences.ini in the program's folder. */
    std::filesystem::path preferencesfile() const;
    /** Names in `datstatus` the DAT file the current system's tool will read. */
    void refreshdatstatus();
    /** The current system's DATs on its tool's search path: those the tool reads, and those it passes over. */
    struct SystemDats {
        std::vector<std::filesystem::path> read, passedOver;
    };
    /** None without a located tool. */
    SystemDats systemdats() const;
    /** The DATs read by name, version and path, then the ones passed over. */
    std::string datsummary(const SystemDats& dats) const;
    /** Report > "Total # of roms missing". */
    void Totalofromsmissing1Click();
    /** Report > "Listing of all Missing Roms". */
    void AllRomsMissinginoneTxt1Click();
    /** Report > "Copy Best Set to a Folder…": the current system's tool runs "copy-set" into a folder chosen. */
    void CopySet1Click();
    /** The legend window was closed by its close box. */
    void legendClosed();

    curator& state() { return m_state; }
    Desktop& desktop() { return m_desktop; }

private:
    /**
     * Starts a tool behind the busy window; `then` runs when it has ended, or at once when it
     * could not be started (after the message saying why). The status bar then tells the
     * tool's summary, or how it failed; with `ownSummary` a run that succeeded leaves the status
     * bar to `then`, which knows better what the run gave.
     */
    void runtool(const std::filesystem::path& tool, const std::string& params, const std::filesystem::path& workdir,
                 std::function<void()> then, std::vector<std::string> extra = {}, bool ownSummary = false);
    /** Makes the cache folder and removes an earlier preview's steps file; false after a message when it cannot. */
    bool clearpreviewfile(const std::filesystem::path& file);
    /** What Start Procedure checks before it runs: the separator the tool can receive, a DAT for our tool. */
    bool readytostart(const SystemRecord& record);
    /** Add ROMs with our tool: the plan of the dry run in the preview window, Apply's run compared with it. */
    void previewadd(const std::filesystem::path& tool, const std::filesystem::path& shelf, const std::filesystem::path& folder,
                    AddMode mode, const AddPlan& plan, const std::string& messages);
    /** Runs the audit tool with whole arguments for Add ROMs, its output kept whole. */
    void runadd(const std::filesystem::path& tool, std::vector<std::string> arguments, const std::string& caption,
                std::function<void(const ToolOutcome&)> then);
    /** The end of the run that carried an Add ROMs plan out: the windows read again, the result said. */
    void addFinished(const std::filesystem::path& tool, const std::filesystem::path& folder, const ToolOutcome& outcome);
    /** The second half of Generate, once the tool copy has ended. */
    void generateFinished();
    /** Ends Generate's job: removes the tool copy and its files, moves the backups back. */
    void generateRestore();
    /** Sets the option controls as choosing an operation does. */
    void applyoperation(const OptionRow& row);
    void refreshsystem();
    void buildreportpaths();
    void loadwindowstateApply();
    void loadpreferences();
    void savewindowstateFromWindow();
    static void togglecheck(Control& item);
    /** The six result-view radio buttons of the panes, in the order Have, Log, Scan, Miss, group, Dupes. */
    std::array<Control*, 6> viewButtons();

    curator& m_state;
    Desktop& m_desktop;
    bool m_closeRequested = false;
    /** The file steps of the Generate under way. */
    std::optional<GenerateJob> m_generate;
    PreviewLogic m_preview;
};

/** The message for a path that does not fit a fixed field of the settings files. */
std::string pathTooLongMessage(const std::filesystem::path& path, std::string_view what);

/** The exit status of the program's own audit tool when it was stopped on request. */
inline constexpr int kToolStoppedOnRequest = 5;

/** True for the program's own audit tool: a tool name that leads to shelfwarden-audit. */
bool isOwnAuditTool(const std::filesystem::path& tool);

/** The last `count` non-empty lines of a program's output, one per line, each cut to a readable width. */
std::string lastLines(std::string_view output, std::size_t count);

}  // namespace sw
