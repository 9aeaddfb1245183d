// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Control.h"
#include "Desktop.h"
#include "WorkRunner.h"

#include "CategoryLoader.h"
#include "ExpBpftpLogic.h"
#include "HeNeedCopyOptionLogic.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/**
 * The comparison window "Missing File Compare": your Miss list and his, what you need from him
 * and what he needs from you, with the commands that save, export and copy the results.
 *
 * The window lives for the whole run, so its lists, counters and results stay from one opening
 * to the next. Loading, comparing and copying are long work handed to the window's runner.
 */
class MissCompareLogic {
public:
    MissCompareLogic(Desktop& desktop, CategoryLoader& categories);

    static constexpr std::string_view caption = "Missing File Compare";
    static constexpr std::string_view youmissCaption = "Your Missing List";
    static constexpr std::string_view hemissCaption = "His missing List";
    static constexpr std::string_view youneedCaption = "You need from him (her)";
    static constexpr std::string_view heneedCaption = "He (she) need from you";

    // --- Panes and counters ---------------------------------------------------------------
    /** Your list and his: the lines of each file from the third on. */
    std::vector<std::string> youmiss, hemiss;
    /** The results: what you need from him, what he needs from you (or the copy's log). */
    std::vector<std::string> youneed, heneed;
    /** Counts the replacements of youmiss, hemiss, youneed and heneed: a pane redraws when its count moved. */
    std::array<std::uint64_t, 4> revisions{};
    Control youmisslb{true, false, true, "0", ""};
    Control hemisslb{true, false, true, "0", ""};
    Control youneedlb{true, false, true, "0", ""};
    Control heneedlb{true, false, true, "0", ""};
    /** The known counts of your list and his; -1 while none is loaded. */
    std::int32_t youknown = -1, heknown = -1;
    /** Its hint says why it is grey; the window shows it as tooltip and in its status bar. */
    Control Button1{false, false, true, "Co&mpare Miss Files", "Open your Miss list and his to compare them."};
    /** Stands where Button1 is while long work runs. */
    ProgressBarState ProgressBar1;
    /** Beside the bar while the copy runs: stops it after the file being copied. */
    Control CancelCopy{true, false, false, "&Cancel", ""};

    // --- Menus ----------------------------------------------------------------------------
    Control File1{true, false, true, "&File", ""};
    Control OpenYourMissingList1{true, false, true, "Open &Your Missing List", ""};
    Control OpentheirMissingList1{true, false, true, "Open &his Missing List", ""};
    Control CopytheFilesHeneedtoafolder1{false, false, true, "&Copy the Files He need to a folder", ""};
    Control ExportaBulletProofFtpDownloadFile1{false, false, true, "&Export a Ftp Download File", ""};
    Control Close1{true, false, true, "C&lose", ""};
    Control Save1{true, false, true, "&Save", ""};
    Control SaveTheromsyouneedfromthemtxt1{false, false, true, "Save \"The roms &you need.txt\"", ""};
    Control SaveTheromstheyneedfromyoutxt1{false, false, true, "Save \"The roms &he need.txt\"", ""};
    /** The unnamed item of the menu bar: no caption, no command. */
    Control N1{false, false, true, "", ""};
    Control OriginalIdeaby1{true, false, true, "Original Idea by ???", ""};

    /** The open dialog both open commands share; it remembers the file opened last. */
    FileRequest OpenDialog1{"Open Missing File", "*Miss.txt|*.txt", "", {}, "txt"};
    /** The save dialog both save commands share; it remembers the directory saved to last. */
    FileRequest SaveDialog1{"Save File", "*.txt|*.txt", "", {}, ""};

    /** True while the window is open; Close clears it. */
    bool shown = false;

    /** Opens the export dialog modally on a list and returns when it closes; the window sets it. */
    std::function<void(const ExportSource&)> showExport;
    /** Opens the copy options dialog modally; gives what the user chose, nothing on Cancel. The window sets it. */
    std::function<std::optional<CopyChoice>()> askCopyOptions;

    /** The window opens. */
    void FormShow();

    /** Loads your list, his list: a file that is not a Miss list is refused and the side keeps what it held. */
    void OpenYourMissingList1Click();
    void OpentheirMissingList1Click();

    /** Compares the two lists (long work). */
    void Button1Click();

    /** Saves what you need ("INeed.txt"), what he needs ("HeNeed.txt"). */
    void SaveTheromsyouneedfromthemtxt1Click();
    void SaveTheromstheyneedfromyoutxt1Click();

    /** Exports what you need as an FTP download list: the dialog gets the names themselves. */
    void ExportaBulletProofFtpDownloadFile1Click();

    /** Copies the files he needs into a folder; the log replaces his pane (long work). */
    void CopytheFilesHeneedtoafolder1Click();
    /** Cancel beside the copy's bar: the copy ends once the file it copies is whole under its name. */
    void CancelCopyClick();

    void Close1Click();

    /** Runs the long work; the window gives its own, which keeps it alive meanwhile. */
    void setRunner(WorkRunner& runner) { m_runner = &runner; }

private:
    enum class Side { yours, his };
    void openList(Side side);
    void saveLines(const std::vector<std::string>& lines, std::string_view proposed);
    void startWork(LongWork work);
    void endWork();

    Desktop& m_desktop;
    CategoryLoader& m_categories;
    WorkRunner* m_runner = &immediateRunner();
    /** Set by CancelCopy; read by the copy between two files. */
    std::shared_ptr<std::atomic<bool>> m_stopCopy;
    /** The system of the list loaded last. */
    std::string m_lastSystem;
    /** The system of the lists of the last comparison: the one its results are exported under. */
    std::string m_comparedSystem;
};

}  // namespace sw
