// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Control.h"
#include "Desktop.h"
#include "WorkRunner.h"

#include "CategoryLoader.h"

#include "core/Curator.h"
#include "core/FtpExport.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace sw {

/**
 * The export dialog "Export Download List": writes the list it was opened on as a
 * BulletProof FTP download list or a LeapFTP queue file. The dialog lives for the whole run, so
 * what the user typed stays until the program ends.
 */
class ExpBpftpLogic {
public:
    ExpBpftpLogic(curator& state, Desktop& desktop, CategoryLoader& categories);

    static constexpr std::string_view caption = "Export Download List";

    Control ftpclientgb{true, false, true, "Which Ftp Client Do you Use?", ""};
    Control bpftprb{true, true, true, "BulletProofFTP", ""};
    Control leapftprb{true, false, true, "LeapFTP", ""};
    /** The ROM directory on the server, ending with "/". */
    std::string romsdir = "/";
    Control localdirpn{true, false, false, "", ""};
    /** The local directory to download into (LeapFTP), ending with "\". */
    std::string localdir = "c:\\";
    Control RadioButton2{true, true, true,
                         "All roms on the ftp are in the same. Ftp owner used \"DaviXXX.exe rename\"", ""};
    Control dirrd{true, false, true,
                  "Roms on the ftp are divised into categories. Ftp owner used \"DaviXXX.exe rename dirs\"", ""};
    Control CheckBox1{true, false, true,
                      "Roms on the ftp have been renamed using the \"sep_\" options. Caracter used ->", ""};
    Control spacech{false, false, true, "", ""};
    /** The SEP character: empty or one character. */
    std::string spacechText;
    static constexpr int spacechMaxLength = 1;
    /** The extension of the ROM files on the server, without the dot. */
    std::string ext = "zip";
    static constexpr int extMaxLength = 8;
    Control Button1{true, false, true, "&Export", ""};
    Control Button2{true, false, true, "&Close", ""};
    ProgressBarState ProgressBar1{true, 0, 100, {}};
    Control bpftppn{true, false, true, "", ""};
    Control leapftppn{true, false, false, "", ""};
    /** The save dialog for the output file; the client decides its filter and default extension. */
    FileRequest SaveDialog1{"Please choose where to save the download list", "Text file|*.txt", "", {}, "txt"};
    /** True while the dialog is open; Close clears it. */
    bool shown = false;

    // The labels, in the order they stand.
    static constexpr std::string_view step1 = "1.";
    static constexpr std::array<std::string_view, 3> romsdirNotes{
        "Please write the full path of the roms directory on the FTP server)", "Ex : /roms/gameboy/gbxren/",
        "Don't forget the / at the end."};
    static constexpr std::array<std::string_view, 3> localdirNotes{
        "Please enter the directory where you want the rom to be downloaded", "Ex : c:\\roms\\gameboy\\",
        "Don't forget the \\ at the end."};
    static constexpr std::string_view step2 = "2.";
    static constexpr std::string_view step2Note = "Check the appropriate option";
    static constexpr std::string_view extNote = "Extention of the roms on the ftp:";
    static constexpr std::string_view usageNote = "To use the exported file:";
    static constexpr std::array<std::string_view, 5> bpftpUsage{
        "1 -  Start BulletProof Ftp and connect to the site with the roms",
        "2 - Select the local folder where you want the roms to be downloaded",
        "3 - Right Click on the queue box, choose \"Import\" -> \"Import Download list\" and choose the file created "
        "with shelf warden.*",
        "4 - Press CTRL+G to start the transfert!", "*(It's might take a while for the file to load)"};
    static constexpr std::array<std::string_view, 4> leapftpUsage{
        "1 -  Start LeapFtp", "2 - On the menu at the top, click on \"Queue\" -> \"Load Queue\"",
        "3 - Select the queue file (*.lqf) created by Shelfwarden",
        "4 - Connect to the FTP server and press CTRL+T to start the transfert!"};

    /** Shows the dialog modally and returns when it is closed; the window sets it. */
    std::function<void()> showModal;

    /**
     * File > Export > "FTP Client Download File": opens the dialog on the names of the current
     * system's Miss list (`missfile`) and the system its first line names.
     */
    void BPFTPDownloadFile1Click();
    /** Opens the dialog on a list (the main window's Miss list, the comparison's result). */
    void open(ExportSource source);
    /** The list the dialog was last opened on; setSource changes it without showing the dialog. */
    const ExportSource& source() const { return *m_source; }
    void setSource(ExportSource source);

    /** The dialog opens. */
    void FormShow();

    /** The user checks a client button; its click handler runs. */
    void checkBpftprb();
    void checkLeapftprb();
    void bpftprbClick();
    void leapftprbClick();
    /** The user checks a layout button. */
    void checkRadioButton2();
    void checkDirrd();
    /** The user changes the SEP check box; its click handler runs. */
    void setCheckBox1(bool checked);
    void CheckBox1Click();

    /** The file name Export proposes: "<short name>missingsroms" for a Miss list, else "Comparemissingsroms", with the client's extension. */
    std::string proposedName() const;

    /** Export: asks for the output file and writes the list there (long work). */
    void Button1Click();
    /** Close. */
    void Button2Click();

    /** Runs the export's writing; the window gives its own, which keeps it alive meanwhile. */
    void setRunner(WorkRunner& runner) { m_runner = &runner; }

private:
    curator& m_state;
    Desktop& m_desktop;
    CategoryLoader& m_categories;
    WorkRunner* m_runner = &immediateRunner();
    /** Shared with a running export, which reads the names while the dialog may be opened on others. */
    std::shared_ptr<const ExportSource> m_source;
};

}  // namespace sw
