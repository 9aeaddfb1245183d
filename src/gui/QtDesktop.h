// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/Desktop.h"

#include <QString>

#include <functional>

class QWidget;

namespace sw {

class Tanimation;

/** The Desktop of the real program: Qt's dialogs, message boxes, storage and desktop services. */
class QtDesktop : public Desktop {
public:
    /** Dialogs and message boxes are parented to the window `parent()` gives at the time. */
    QtDesktop() = default;
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    void message(std::string_view text) override;
    void error(std::string_view text) override;
    void warning(std::string_view text) override;
    bool ask(std::string_view question) override;
    std::optional<std::string> askText(std::string_view title, std::string_view prompt,
                                       std::string_view initial) override;
    std::optional<std::filesystem::path> askOpenFile(const FileRequest& request) override;
    std::vector<std::filesystem::path> askOpenFiles(const FileRequest& request) override;
    std::optional<std::filesystem::path> askDirectory(std::string_view title, const std::filesystem::path& initial) override;
    std::optional<std::filesystem::path> askSaveFile(const FileRequest& request) override;
    bool openUrl(std::string_view url) override;
    bool isReadOnlyMedium(const std::filesystem::path& dir) override;
    bool exploreDirectory(const std::filesystem::path& dir) override;
    std::filesystem::path volumeRoot(const std::filesystem::path& dir) override;
    std::filesystem::path homeDirectory() override;
    void runTool(const ToolCommand& command, const std::filesystem::path& workdir, std::string_view caption,
                 std::function<void(const ToolOutcome&)> finished) override;

    /** The wrapper a tool runs through in a terminal, which reports its exit status; none: run it bare. */
    void setTerminalWrapper(std::filesystem::path wrapper) { m_terminalWrapper = std::move(wrapper); }
    /** shelfwarden-terminal-run beside the running program or in its package folder; empty when there is none. */
    static std::filesystem::path findTerminalWrapper();

    /** The busy window that runs show; created once by the main window. */
    void setBusyWindow(Tanimation* busy) { m_busy = busy; }
    /** Runs after a tool's `finished` handler, so the windows can show the new state. */
    std::function<void()> afterToolRun;

private:
    void beforeMessage();

    QWidget* m_parent = nullptr;
    /** A run's `finished` handler is running: its messages wait for the windows to be brought up to date. */
    bool m_finishingRun = false;
    std::filesystem::path m_terminalWrapper;
    Tanimation* m_busy = nullptr;
};

/** "Description|pattern|..." as a Qt name filter list ("Description (pattern);;..."). */
QString qtFilter(const std::string& filter);

}  // namespace sw
