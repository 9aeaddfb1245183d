// SPDX-License-Identifier: GPL-3.0-or-later
// Settings > "One Game, One ROM…": the program's own preferences in preferences.ini, and the
// options they add to our audit tool's runs.
#include "MainFormLogic.h"

#include "core/TextUtil.h"

namespace sw {

namespace fs = std::filesystem;

fs::path MainFormLogic::preferencesfile() const { return m_state.progdir / kPreferencesFileName; }

void MainFormLogic::loadpreferences() {
    auto loaded = loadPreferences(preferencesfile());
    if (!loaded) {
        m_desktop.error(loaded.error().message + " The one-game preferences start as they are by default.");
        return;
    }
    onegame = std::move(loaded->preferences);
    choices = loaded->choices;
    AlwaysPreview1.checked = choices.alwaysPreview;
    if (loaded->problems.empty()) return;
    std::string text;
    for (const std::string& problem : loaded->problems) text += problem + "\n";
    m_desktop.warning(text + "\nThe rest of " + preferencesfile().filename().string() + " is used.");
}

std::string MainFormLogic::foreigntool() const {
    const SystemRecord* record = m_state.currentRecord();
    if (!record) return {};
    const std::string tool = record->toolpathText();
    if (tool.empty() || equalsIgnoreCase(tool, kUnset) || isOwnAuditTool(tool)) return {};
    return tool;
}

std::string MainFormLogic::runparams() const {
    std::string params = composeparams();
    const SystemRecord* record = m_state.currentRecord();
    // Another tool would refuse the words it does not know, or read them as something else.
    if (!params.empty() && record && isOwnAuditTool(record->toolpathText())) params += oneGameParams(onegame);
    return params;
}

void MainFormLogic::OneGame1Click() {
    if (!askOneGame) return;
    const auto chosen = askOneGame(onegame, foreigntool());
    if (!chosen) return;
    onegame = *chosen;
    if (auto saved = savePreferences(preferencesfile(), onegame, choices); !saved) m_desktop.error(saved.error().message);
}

}  // namespace sw
