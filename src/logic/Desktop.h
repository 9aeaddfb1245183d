// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ToolCommand.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** What an open or save dialog shows: its title, its "Description|pattern" filter and proposals. */
struct FileRequest {
    std::string title;
    /** Pairs of description and pattern separated by "|", e.g. "Missing File|*Miss.txt|Text|*.txt". */
    std::string filter;
    std::string initialName;
    std::filesystem::path initialDir;
    std::string defaultExt;
};

/** How a tool run ended. */
struct ToolOutcome {
    bool started = true;
    /** Why the program could not be started. */
    std::string error;
    int exitCode = 0;
    /** Ended by a signal. */
    bool crashed = false;
    /** The end of what the tool wrote to its error output; empty when it ran in a terminal. */
    std::string errorOutput;
    /** The end of what the tool wrote to its standard output (its summary); empty when it ran in a terminal. */
    std::string output = {};
    /** The user asked the tool to stop (the busy window's Cancel). */
    bool stopRequested = false;
};

/**
 * Everything the window logic needs from the desktop: dialogs, message boxes, opening a folder
 * or a link, and facts about a directory's medium. The gui implements it with Qt; tests use a
 * scripted fake that queues answers and records what was shown.
 */
class Desktop {
public:
    virtual ~Desktop() = default;

    /** An information message box with an OK button. */
    virtual void message(std::string_view text) = 0;
    /** An error message box (a file that cannot be opened, a number that cannot be read). */
    virtual void error(std::string_view text) = 0;
    /** A message box with the warning icon: something the user asked for could not be done. */
    virtual void warning(std::string_view text) { error(text); }
    /** A question with Yes and No; true for Yes. */
    virtual bool ask(std::string_view question) {
        (void)question;
        return false;
    }
    /** A one-line input dialog; nothing when the user cancels. */
    virtual std::optional<std::string> askText(std::string_view title, std::string_view prompt,
                                               std::string_view initial) = 0;
    /** An open-file dialog; nothing when the user cancels. */
    virtual std::optional<std::filesystem::path> askOpenFile(const FileRequest& request) = 0;
    /** An open-file dialog that takes several files; none when the user cancels. */
    virtual std::vector<std::filesystem::path> askOpenFiles(const FileRequest& request) {
        auto chosen = askOpenFile(request);
        return chosen ? std::vector<std::filesystem::path>{*chosen} : std::vector<std::filesystem::path>{};
    }
    /** A folder chooser (the desktop's own) opening at `initial`; nothing when the user cancels. */
    virtual std::optional<std::filesystem::path> askDirectory(std::string_view title,
                                                              const std::filesystem::path& initial) = 0;
    /** A save-file dialog; nothing when the user cancels. */
    virtual std::optional<std::filesystem::path> askSaveFile(const FileRequest& request) = 0;
    /** Hands a web address or a mailto: link to the desktop; false when nothing could open it. */
    virtual bool openUrl(std::string_view url) = 0;
    /** True when the directory lies on an optical or read-only medium (reports then go home). */
    virtual bool isReadOnlyMedium(const std::filesystem::path& dir) = 0;
    /** Opens a directory in the file manager; false when no file manager could open it. */
    virtual bool exploreDirectory(const std::filesystem::path& dir) = 0;
    /** The root of the volume (mounted file system) that holds the directory. */
    virtual std::filesystem::path volumeRoot(const std::filesystem::path& dir) = 0;
    /** The user's home directory: where reports of a run on a read-only medium go. */
    virtual std::filesystem::path homeDirectory() = 0;
    /** The program's folder in the user's cache: $XDG_CACHE_HOME/shelfwarden, else ~/.cache/shelfwarden. */
    virtual std::filesystem::path cacheDirectory();
    /**
     * Starts a program in a directory behind the modal busy window, which shows `caption`, and
     * returns at once. `finished` runs on the user-interface thread when the program has ended
     * or could not be started, before the busy window closes.
     */
    virtual void runTool(const ToolCommand& command, const std::filesystem::path& workdir, std::string_view caption,
                         std::function<void(const ToolOutcome&)> finished) = 0;
};

}  // namespace sw
