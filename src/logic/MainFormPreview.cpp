// SPDX-License-Identifier: GPL-3.0-or-later
// "Preview…" beside Start Procedure: our audit tool's dry run with --steps, its plan in the
// preview window, and Apply's real run compared with what was shown. Add ROMs shows its plan in
// the same window.
#include "MainFormLogic.h"

#include "core/FileNames.h"
#include "core/SystemRecord.h"
#include "core/TextUtil.h"
#include "core/ToolCommand.h"

namespace sw {

namespace fs = std::filesystem;

namespace {

/** How many of the tool's last error-output lines the preview shows. */
constexpr std::size_t kPreviewMessageLines = 12;

/** What a run wrote of its steps, or why it wrote none. */
Result<StepsFile> stepsWritten(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)))
        return Error{"it wrote no list of its steps (" + file.string() + "): it ended before it carried the plan out"};
    return readStepsFile(file);
}

/** Why a dry run gave no plan, in words; empty when it ended well. */
std::string dryRunFailure(const std::string& name, const ToolOutcome& outcome) {
    if (!outcome.started) return "Cannot start " + name + ": " + outcome.error;
    if (outcome.stopRequested) return "The preview was stopped: nothing was changed.";
    if (outcome.crashed) return name + " was ended by a signal while it planned: nothing was changed.";
    if (outcome.exitCode != 0) return name + " ended with status " + std::to_string(outcome.exitCode) + " while it planned.";
    return {};
}

}  // namespace

bool MainFormLogic::clearpreviewfile(const fs::path& file) {
    std::error_code ec;
    if (!fs::create_directories(file.parent_path(), ec) && ec) {
        m_desktop.error("Cannot make the folder " + file.parent_path().string() + " for the preview: " + ec.message() + ".");
        return false;
    }
    // An earlier preview's file goes, so that a run that writes none is never read as one that did.
    if (fs::exists(fs::symlink_status(file, ec)) && stepsFileAllowed(file)) fs::remove(file, ec);
    return true;
}

fs::path MainFormLogic::previewfile(bool done) const {
    return m_desktop.cacheDirectory() / (done ? "preview-done.jsonl" : "preview-plan.jsonl");
}

void MainFormLogic::refreshpreview() {
    const SystemRecord* record = m_state.currentRecord();
    const auto op = selectedOperation();
    const bool changes = op && movesFiles(*op) && op != Operation::list;
    Preview1.enabled = false;
    if (!record || ComboBox1 == -1 || !Button3.enabled) {
        Preview1.hint = "Shows what Start Procedure would rename or move, before anything changes.";
    } else if (!changes) {
        Preview1.hint = "Only Rename, Rename Bad, Move and Move Bad change files: this operation has nothing to preview.";
    } else if (!isOwnAuditTool(record->toolpathText())) {
        Preview1.hint = "Preview needs the program's own audit tool (shelfwarden-audit): " + record->toolpathText() +
                        " cannot list its plan.";
    } else {
        Preview1.enabled = true;
        Preview1.hint = "Shows what Start Procedure would rename or move, and changes nothing until you apply it.";
    }
}

void MainFormLogic::AlwaysPreview1Click() {
    AlwaysPreview1.checked = !AlwaysPreview1.checked;
    choices.alwaysPreview = AlwaysPreview1.checked;
    if (auto saved = savePreferences(preferencesfile(), onegame, choices); !saved) m_desktop.error(saved.error().message);
}

void MainFormLogic::Preview1Click() {
    refreshpreview();
    const SystemRecord* record = m_state.currentRecord();
    if (!record || !Preview1.enabled) return;
    clearpanes(false, true, true);
    for (Control* v : viewButtons()) v->checked = false;
    if (!readytostart(*record)) return;
    const std::string params = runparams();
    const fs::path tool = record->toolpathText(), workdir = m_state.workdir, plan = previewfile(false), done = previewfile(true);
    const std::string name = tool.filename().string();
    if (std::error_code ec; !fs::is_directory(workdir, ec)) {
        m_desktop.error("Cannot run " + name + ": the folder " + workdir.string() + " does not exist any more. Choose another folder.");
        return;
    }
    if (!clearpreviewfile(plan)) return;
    std::vector<std::string> words = splitParams(params);
    words.insert(words.end(), {"--dry-run", "--steps", plan.string()});
    // Never in a terminal: the plan is read from the steps file, and the busy window shows the progress.
    auto command = toolCommand(tool, std::move(words), false);
    if (!command) {
        m_desktop.error(command.error().message);
        return;
    }
    statusbar.caption.clear();
    const std::string caption = record->exeText() + " " + params + " --dry-run";
    const std::string what = record->exeText() + " " + params + " in " + homeShortened(workdir, m_desktop.homeDirectory());
    m_desktop.runTool(*command, workdir, caption, [this, name, plan, done, params, tool, workdir, what](const ToolOutcome& outcome) {
        const std::string said = lastLines(outcome.errorOutput, kPreviewMessageLines);
        if (const std::string failure = dryRunFailure(name, outcome); !failure.empty()) {
            statusbar.caption = failure;
            if (!outcome.stopRequested) m_desktop.error(failure + (said.empty() ? "" : " It said:\n\n" + said));
            return;
        }
        auto planned = readStepsFile(plan);
        if (!planned) {
            statusbar.caption = "The plan of " + name + " could not be read.";
            m_desktop.error("The plan of " + name + " could not be read: " + planned.error().message);
            return;
        }
        m_preview.FormShow(std::move(planned->steps), what, {}, said);
        m_preview.apply = [this, params, tool, workdir, done] {
            if (!clearpreviewfile(done)) return m_preview.showDone(Error{"the cache folder cannot be used"}, {});
            runtool(
                tool, params, workdir,
                [this, done] {
                    // The tool may have made folders and reports: read the directory again.
                    setDirectory(dirtoscan);
                    enableviews();
                    ++shelfchanges;
                    m_preview.showDone(stepsWritten(done), {});
                },
                {"--steps", done.string()});
        };
        if (showPreview) showPreview(m_preview);
        m_preview.apply = nullptr;
        if (!m_preview.applied()) statusbar.caption = "The preview was closed: nothing was changed.";
    });
}

void MainFormLogic::previewadd(const fs::path& tool, const fs::path& shelf, const fs::path& folder, AddMode mode,
                               const AddPlan& plan, const std::string& messages) {
    auto planned = readStepsFile(previewfile(false));
    if (!planned) {
        statusbar.caption = "The plan of " + tool.filename().string() + " could not be read.";
        m_desktop.error("The plan of " + tool.filename().string() + " could not be read: " + planned.error().message);
        return;
    }
    const std::string verb = mode == AddMode::move ? "moved" : mode == AddMode::link ? "linked" : "copied";
    std::string summary;
    for (const AddSystemSummary& s : plan.systems)
        summary += s.displayname + ": " + std::to_string(s.counts.added) + " added, " + std::to_string(s.counts.alreadyHad) +
                   " already had, " + std::to_string(s.counts.refused) + " refused\n";
    summary += plan.totalLine;
    m_preview.FormShow(std::move(planned->steps), "Dumps from " + folder.string() + ", " + verb + " into each system's ROM folder",
                       summary, messages);
    // Nothing added is nothing to apply, whatever else the plan says.
    if (plan.total.added == 0) {
        m_preview.Button1.enabled = false;
        m_preview.Button1.hint = "Nothing would be added.";
    }
    const fs::path done = previewfile(true);
    m_preview.apply = [this, tool, shelf, folder, mode, done] {
        if (!clearpreviewfile(done)) return m_preview.showDone(Error{"the cache folder cannot be used"}, {});
        auto apply = addArguments(shelf, mode, false, folder);
        apply.insert(apply.end() - 1, {"--steps", done.string()});
        runadd(tool, apply, tool.filename().string() + " add " + folder.string(), [this, tool, folder, done](const ToolOutcome& applied) {
            // The preview says how the run compared before the message of its end comes over it.
            m_preview.showDone(stepsWritten(done), {});
            addFinished(tool, folder, applied);
        });
    };
    if (showPreview) showPreview(m_preview);
    m_preview.apply = nullptr;
    if (!m_preview.applied()) statusbar.caption = "Adding ROMs was cancelled: nothing was changed.";
}

}  // namespace sw
