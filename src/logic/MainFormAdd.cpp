// SPDX-License-Identifier: GPL-3.0-or-later
// File > "Add ROMs from a Folder…": a dry run of the audit tool's "add" over the whole shelf,
// its plan shown, then the real run and the windows read again.
#include "MainFormLogic.h"

#include "core/Catalogue.h"
#include "core/SystemRecord.h"
#include "core/TextUtil.h"
#include "core/ToolCommand.h"

namespace sw {

namespace fs = std::filesystem;

namespace {

/** How many of the tool's last error-output lines a message shows. */
constexpr std::size_t kAddMessageLines = 12;
/** The exit status of "add" when some of its steps failed and the others were carried out. */
constexpr int kAddStepsFailed = 4;

/** The first system in selector order whose tool is located. */
struct AddTool {
    fs::path path;
    std::string system;
};

std::optional<AddTool> firstLocatedTool(const curator& state) {
    for (const CatalogueRow& row : catalogue()) {
        const std::string tool = state.systems[static_cast<std::size_t>(row.record)].toolpathText();
        if (!tool.empty() && !equalsIgnoreCase(tool, kUnset)) return AddTool{tool, std::string(row.displayname)};
    }
    return std::nullopt;
}

/** How a run ended, in words, and whether that is a failure to report. */
struct AddRunEnd {
    enum class Kind { done, stopped, partial, failed };
    Kind kind = Kind::done;
    std::string status;
};

AddRunEnd addRunEnd(const std::string& name, const ToolOutcome& outcome) {
    using Kind = AddRunEnd::Kind;
    if (!outcome.started) return {Kind::failed, "Cannot start " + name + ": " + outcome.error};
    if (outcome.crashed) return outcome.stopRequested ? AddRunEnd{Kind::stopped, "Stopped on request."}
                                                      : AddRunEnd{Kind::failed, name + " was ended by a signal."};
    switch (outcome.exitCode) {
    case 0: return {Kind::done, ""};
    case kToolStoppedOnRequest:
        return {outcome.stopRequested ? Kind::stopped : Kind::failed, "Stopped on request."};
    case kAddStepsFailed: return {Kind::partial, "Some steps failed."};
    case 1: return {Kind::failed, name + " could not read the shelf's settings."};
    case 2: return {Kind::failed, name + " did not take the arguments of \"add\": it may be a tool that cannot add ROMs."};
    default: return {Kind::failed, name + " ended with status " + std::to_string(outcome.exitCode) + "."};
    }
}

/** The per-system lines and the total, as the plan's dialog and the closing message say them. */
std::string summaryText(const AddPlan& plan) {
    std::string text;
    for (const AddSystemSummary& s : plan.systems)
        text += s.displayname + ": " + std::to_string(s.counts.added) + " added, " + std::to_string(s.counts.alreadyHad) +
                " already had, " + std::to_string(s.counts.refused) + " refused\n";
    return text + plan.totalLine;
}

std::string commandCaption(const fs::path& tool, const std::vector<std::string>& arguments) {
    // The shelf's folder is the same for every run: the busy window names the folder added from.
    std::string caption = tool.filename().string();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--shelf") {
            ++i;
            continue;
        }
        caption += " " + arguments[i];
    }
    return caption;
}

}  // namespace

void MainFormLogic::AddRoms1Click() {
    const auto tool = firstLocatedTool(m_state);
    if (!tool) {
        m_desktop.message("No system has its audit tool located yet, so nothing can add ROMs. Choose a system and "
                          "locate its tool first.");
        return;
    }
    if (std::error_code ec; !fs::exists(tool->path, ec)) {
        m_desktop.error("The audit tool of " + tool->system + ", " + tool->path.string() +
                        ", is gone. Choose the system and locate its tool again with Settings > Change Path.");
        return;
    }
    const auto folder = m_desktop.askDirectory("Add ROMs from a Folder", addfolder.empty() ? m_desktop.homeDirectory() : addfolder);
    if (!folder) return;
    addfolder = *folder;
    const auto mode = askAddMode ? askAddMode(*folder) : std::nullopt;
    if (!mode) return;

    std::error_code ec;
    const fs::path shelf = fs::absolute(m_state.progdir, ec);
    const fs::path toolpath = tool->path, from = *folder;
    const AddMode chosen = *mode;
    auto plan = addArguments(shelf, chosen, true, from);
    // Our tool also writes its plan step by step, for the preview window.
    const bool steps = isOwnAuditTool(toolpath);
    if (steps) {
        if (!clearpreviewfile(previewfile(false))) return;
        plan.insert(plan.end() - 1, {"--steps", previewfile(false).string()});
    }
    runadd(toolpath, plan, commandCaption(toolpath, plan), [this, toolpath, shelf, from, chosen, steps](const ToolOutcome& outcome) {
        const std::string name = toolpath.filename().string();
        const std::string said = lastLines(outcome.errorOutput, kAddMessageLines);
        const AddRunEnd end = addRunEnd(name, outcome);
        if (end.kind == AddRunEnd::Kind::stopped) {
            statusbar.caption = "Adding ROMs was stopped while planning: nothing was changed.";
            return;
        }
        if (end.kind != AddRunEnd::Kind::done) {
            statusbar.caption = end.status;
            m_desktop.error(end.status + (said.empty() ? "" : " It said:\n\n" + said));
            return;
        }
        auto parsed = parseAddOutput(outcome.output);
        if (!parsed) {
            statusbar.caption = "The plan of " + name + " could not be read.";
            const std::string last = lastLines(outcome.output, kAddMessageLines);
            m_desktop.error("The plan of " + name + " could not be read: " + parsed.error().message + "." +
                            (last.empty() ? "" : " It printed:\n\n" + last));
            return;
        }
        if (steps) {
            previewadd(toolpath, shelf, from, chosen, *parsed, said);
            return;
        }
        if (!reviewAddPlan || !reviewAddPlan(*parsed, from, chosen, said)) {
            statusbar.caption = "Adding ROMs was cancelled: nothing was changed.";
            return;
        }
        auto apply = addArguments(shelf, chosen, false, from);
        runadd(toolpath, apply, commandCaption(toolpath, apply),
               [this, toolpath, from](const ToolOutcome& applied) { addFinished(toolpath, from, applied); });
    });
}

void MainFormLogic::runadd(const fs::path& tool, std::vector<std::string> arguments, const std::string& caption,
                           std::function<void(const ToolOutcome&)> then) {
    statusbar.caption.clear();
    // Never in a terminal: the plan is read from the tool's output, and the busy window shows its progress.
    auto command = toolCommand(tool, std::move(arguments), false);
    if (!command) {
        m_desktop.error(command.error().message);
        return;
    }
    command->wholeOutput = true;
    m_desktop.runTool(*command, m_state.progdir, caption, std::move(then));
}

void MainFormLogic::addFinished(const fs::path& tool, const fs::path& folder, const ToolOutcome& outcome) {
    const std::string name = tool.filename().string();
    const AddRunEnd end = addRunEnd(name, outcome);
    // Whatever the end, the run may have brought files in: the windows read again first.
    if (outcome.started) {
        if (m_state.currentRecord()) {
            setDirectory(dirtoscan);
            enableviews();
        }
        ++shelfchanges;
    }
    const auto parsed = parseAddOutput(outcome.output);
    const std::string summary = parsed ? summaryText(*parsed) : lastLines(outcome.output, 1);
    const std::string total = parsed ? parsed->totalLine : summary;
    const std::string said = lastLines(outcome.errorOutput, kAddMessageLines);
    const std::string saidText = said.empty() ? "" : "\n\n" + name + " said:\n\n" + said;
    statusbar.caption = end.status + (end.status.empty() || total.empty() ? "" : " ") + total;
    switch (end.kind) {
    case AddRunEnd::Kind::done:
        m_desktop.message("ROMs added from " + folder.string() + ":\n\n" + summary + saidText);
        break;
    case AddRunEnd::Kind::stopped:
        m_desktop.message("Adding ROMs from " + folder.string() + " was stopped after the step under way." +
                          (parsed ? " What was done:\n\n" : "\n\n") + summary + saidText);
        break;
    case AddRunEnd::Kind::partial:
        m_desktop.warning("Some ROMs from " + folder.string() + " could not be added." +
                          (summary.empty() ? "" : "\n\n" + summary) + saidText);
        break;
    case AddRunEnd::Kind::failed:
        m_desktop.error(end.status + saidText);
        break;
    }
}

}  // namespace sw
