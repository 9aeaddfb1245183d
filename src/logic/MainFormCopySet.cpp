// SPDX-License-Identifier: GPL-3.0-or-later
// Report > "Copy Best Set to a Folder…": the best version owned of every game of the current
// system written by its audit tool into a folder (an SD card's), behind the busy window.
#include "MainFormLogic.h"

#include "core/SystemRecord.h"
#include "core/TextUtil.h"
#include "core/ToolCommand.h"

namespace sw {

namespace fs = std::filesystem;

void MainFormLogic::CopySet1Click() {
    const SystemRecord* record = m_state.currentRecord();
    if (ComboBox1 == -1 || !record) {
        m_desktop.message("Choose a system first: its best set is copied from its ROM folder.");
        return;
    }
    const std::string tool = record->toolpathText();
    if (tool.empty() || equalsIgnoreCase(tool, kUnset)) {
        m_desktop.message("Locate the audit tool of " + record->exeText() + " first, with Settings > Change Path.");
        return;
    }
    if (!isOwnAuditTool(tool)) {
        m_desktop.message(fs::path(tool).filename().string() + " is not shelfwarden-audit: only it copies a best set.");
        return;
    }
    const auto folder = m_desktop.askDirectory("Copy Best Set to a Folder", setfolder.empty() ? m_desktop.homeDirectory() : setfolder);
    if (!folder) return;
    setfolder = *folder;
    // The choice of the settings goes along; without it the tool's own order of regions is used.
    std::vector<std::string> arguments{"copy-set", folder->string()};
    for (std::string& option : oneGameArguments(onegame)) arguments.push_back(std::move(option));
    auto command = toolCommand(tool, arguments, false);
    if (!command) {
        m_desktop.error(command.error().message);
        return;
    }
    std::string caption = fs::path(tool).filename().string();
    for (const std::string& a : arguments) caption += " " + a;
    statusbar.caption.clear();
    const fs::path to = *folder;
    m_desktop.runTool(*command, dirtoscan, caption, [this, tool, to](const ToolOutcome& outcome) {
        const std::string name = fs::path(tool).filename().string();
        const std::string said = lastLines(outcome.errorOutput, 12);
        const std::string summary = lastLines(outcome.output, 1);
        if (!outcome.started) {
            m_desktop.error("Cannot start " + name + ": " + outcome.error);
            return;
        }
        if (outcome.crashed || outcome.exitCode != 0) {
            const std::string why = outcome.exitCode == kToolStoppedOnRequest ? "The copy was stopped after the step under way."
                                                                              : name + " could not copy the set to " + to.string() + ".";
            statusbar.caption = why;
            m_desktop.error(why + (summary.empty() ? "" : "\n\n" + summary) + (said.empty() ? "" : "\n\n" + said));
            return;
        }
        statusbar.caption = summary;
        m_desktop.message("The best set is in " + to.string() + ":\n\n" + summary);
    });
}

}  // namespace sw
