// SPDX-License-Identifier: GPL-3.0-or-later
// Running the tool: "&Start Procedure" in the working directory, and Generate's run of a copy
// of the tool in bin (its file steps are GenerateJob's).
#include "MainFormLogic.h"

#include "core/Progress.h"
#include "core/SeparatorRule.h"
#include "core/ToolCommand.h"

#include <algorithm>
#include <vector>

namespace sw {

namespace fs = std::filesystem;

namespace {

/** How many of the tool's last error-output lines a message shows. */
constexpr std::size_t kToolMessageLines = 12;
/** Longer lines are cut, so one runaway line cannot fill the screen. */
constexpr std::size_t kToolMessageWidth = 300;

}  // namespace

bool isOwnAuditTool(const fs::path& tool) {
    std::error_code ec;
    const fs::path real = fs::canonical(tool, ec);
    return !ec && real.filename() == "shelfwarden-audit";
}

std::string lastLines(std::string_view output, std::size_t count) {
    std::vector<std::string_view> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
    }
    std::string text;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        if (!text.empty()) text += '\n';
        text += lines[i].substr(0, kToolMessageWidth);
        if (lines[i].size() > kToolMessageWidth) text += "...";
    }
    return text;
}

void MainFormLogic::runtool(const fs::path& tool, const std::string& params, const fs::path& workdir,
                           std::function<void()> then, std::vector<std::string> extra, bool ownSummary) {
    const std::string name = tool.filename().string();
    statusbar.caption.clear();
    if (std::error_code ec; !fs::is_directory(workdir, ec)) {
        // Said here: starting the tool there would only blame the tool.
        m_desktop.error("Cannot run " + name + ": the folder " + workdir.string() +
                        " does not exist any more. Choose another folder.");
        then();
        return;
    }
    auto command = toolCommand(tool, params, ShowDosWindows1.checked);
    if (!command) {
        m_desktop.error(command.error().message);
        then();
        return;
    }
    // Whole arguments after the parameter string (a path with blanks stays one).
    command->arguments.insert(command->arguments.end(), extra.begin(), extra.end());
    const std::string caption = m_state.currentRecord() ? m_state.currentRecord()->exeText() + " " + params : name;
    m_desktop.runTool(*command, workdir, caption, [this, tool, name, workdir, then, ownSummary](const ToolOutcome& outcome) {
        if (!outcome.started) {
            then();
            m_desktop.error("Cannot start " + tool.string() + ": " + outcome.error);
            return;
        }
        // The tool's own summary is its last line of output ("DaviNES.exe: 11 of 24 known games found...").
        const std::string summary = lastLines(outcome.output, 1);
        bool failed = true;
        std::string status;
        if (outcome.crashed && outcome.stopRequested)
            status = name + " was stopped.", failed = false;
        else if (outcome.crashed)
            status = name + " was ended by a signal.";
        else if (outcome.exitCode == kToolStoppedOnRequest)
            status = "Stopped on request." + (summary.empty() ? "" : " " + summary), failed = !outcome.stopRequested;
        else if (outcome.exitCode != 0)
            status = name + " ended with status " + std::to_string(outcome.exitCode) + ".";
        else
            status = summary, failed = false;
        // The views follow the new reports before anything is said about the run.
        then();
        if (!failed && m_desktop.isReadOnlyMedium(workdir) && status.find(m_state.outdir.string()) == std::string::npos)
            status += (status.empty() ? "" : " ") + std::string("The folder is on a read-only medium: the reports are in ") +
                      m_state.outdir.string() + ".";
        if (failed || !ownSummary) statusbar.caption = status;
        const std::string said = lastLines(outcome.errorOutput, kToolMessageLines);
        if (!said.empty() && failed)
            m_desktop.error(status + " It said:\n\n" + said);
        else if (!said.empty())
            m_desktop.message(name + " finished with these messages:\n\n" + said);
        else if (failed)
            m_desktop.error(status);  // said nothing here: it ran in a terminal, or kept quiet
    });
}

bool MainFormLogic::readytostart(const SystemRecord& record) {
    // A character typed for one tool may not reach another: a Windows tool gets its arguments
    // in the ANSI code page.
    if (const auto request = toolrequest(); request && !request->separator.empty()) {
        if (auto why = separatorRefusal(request->separator, separatorCharset())) {
            m_desktop.error("The character \"" + request->separator + "\" cannot be given to " + record.toolpathText() +
                            ": it is " + *why + ".");
            return false;
        }
    }
    // The program's own tool cannot work without a DAT: say so before the run, in the window's words.
    if (isOwnAuditTool(record.toolpathText()) && systemdats().read.empty()) {
        if (m_desktop.ask("There is no DAT for " + record.exeText() + " (" + record.shortnameText() +
                          ".dat): the audit tool needs the system's DAT file to know its games.\n\n"
                          "Import one now with File > Import DAT...?"))
            importdatClick();
        return false;
    }
    return true;
}

void MainFormLogic::Button3Click() {
    const SystemRecord* record = m_state.currentRecord();
    if (!record) return;
    // The plan first, when asked for and there is one to show.
    refreshpreview();
    if (AlwaysPreview1.checked && Preview1.enabled) {
        Preview1Click();
        return;
    }
    clearpanes(false, true, true);
    const std::string params = runparams();
    for (Control* v : viewButtons()) v->checked = false;
    if (!readytostart(*record)) return;
    runtool(record->toolpathText(), params, m_state.workdir, [this] {
        // The tool may have made folders and reports: read the directory again.
        setDirectory(dirtoscan);
        enableviews();
        ++shelfchanges;
    });
}

void MainFormLogic::Button1Click() {
    SystemRecord* record = m_state.currentRecord();
    if (!record) return;
    m_generate.emplace(m_state.bindir, m_desktop.homeDirectory(), record->exeText(), record->shortnameText(),
                       record->toolpathText());
    m_state.tempfile = m_state.bindir / "temp.txt";
    if (auto prepared = m_generate->prepare(); !prepared) {
        m_desktop.error(prepared.error().message);
        generateRestore();
        return;
    }
    // The copy has another name, so whether it is ours is asked of the located tool.
    const std::string params =
        "rename" + (isOwnAuditTool(record->toolpathText()) ? oneGameParams(onegame) : std::string());
    // The copy audits the empty bin folder: its summary ("0 of 24 known games found") says
    // nothing of the list, so Generate says what the list holds.
    runtool(m_generate->paths().toolcopy, params, m_state.bindir, [this] { generateFinished(); }, {}, true);
}

void MainFormLogic::generateFinished() {
    // Pane 1 may be under a filter pass: the new list waits until the pass has ended.
    if (panes.working()) {
        panes.whenIdle([this] { generateFinished(); });
        return;
    }
    if (!m_generate) return;
    clearpanes(true, false, false);
    auto lines = m_generate->readList();
    if (!lines) {
        m_desktop.error(lines.error().message);
        generateRestore();
        return;
    }
    panes.RichEdit1.lines = std::move(*lines);
    auto count = m_generate->keepList(m_state.tempfile);
    if (!count) {
        m_desktop.error(count.error().message);
        generateRestore();
        return;
    }
    nokr.caption = "Number of Known Roms : " + std::to_string(*count);
    statusbar.caption = "Generate: the list of known ROMs holds " + groupedCount(static_cast<std::uint64_t>(std::max(*count, 0))) +
                        (*count == 1 ? " ROM." : " ROMs.");
    auto& view = panes.RichEdit1.lines;
    view.erase(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, view.size())));
    generateRestore();
    panes.ResetFilClick(ResetMode::fromCode);
}

void MainFormLogic::generateRestore() {
    if (!m_generate) return;
    for (const std::string& error : m_generate->restore()) m_desktop.error(error);
    m_generate.reset();
}

}  // namespace sw
