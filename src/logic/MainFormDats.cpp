// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's DAT commands: File > Import DAT... and the status bar's DAT of the system.
#include "MainFormLogic.h"

#include "dat/DatImport.h"
#include "dat/ToolDats.h"
#include "core/TextUtil.h"

#include <algorithm>

namespace sw {

namespace fs = std::filesystem;

// Splits the DAT files found for the current system into those its tool reads and those it passes
// over. The result is empty when no system is chosen or its tool is not located.
MainFormLogic::SystemDats MainFormLogic::systemdats() const {
    const SystemRecord* record = m_state.currentRecord();
    if (ComboBox1 == -1 || !record || equalsIgnoreCase(record->toolpathText(), kUnset)) return {};
    // Each directory of the search is looked up on its own, because one lookup over all of them
    // would not show the files further along. A file already in the read list is left out of
    // passedOver.
    SystemDats dats;
    dats.read = dat::toolDats(record->toolpathText(), record->shortnameText(), datenvironment);
    // Further along the tool's search, what it passes over.
    for (const fs::path& dir : dat::datDirectories(dat::locatedTool(record->toolpathText()), datenvironment))
        if (const auto found = dat::findDat(record->shortnameText(), {dir});
            found && std::find(dats.read.begin(), dats.read.end(), *found) == dats.read.end())
            dats.passedOver.push_back(*found);
    return dats;
}

// One file read and two passed over give "description (a.dat); passed over: b.dat, c.dat".
std::string MainFormLogic::datsummary(const SystemDats& dats) const {
    std::string text;
    for (const fs::path& file : dats.read)
        text += (text.empty() ? "" : ", ") + dat::describeDatFile(file) + " (" + file.string() + ")";
    for (std::size_t k = 0; k < dats.passedOver.size(); ++k)
        text += (k == 0 ? "; passed over: " : ", ") + dats.passedOver[k].string();
    return text;
}

void MainFormLogic::importdatClick() {
    FileRequest request;
    request.title = "Import DAT";
    request.filter = "DAT files (Logiqx XML, clrmamepro, or zips of them)|*.dat;*.xml;*.zip|All files|*";
    const std::vector<fs::path> files = m_desktop.askOpenFiles(request);
    // An empty list means nothing was chosen, so the command ends without a message.
    if (files.empty()) return;
    const fs::path dir = dat::importDirectory(datenvironment);
    if (dir.empty()) {
        m_desktop.error("Neither XDG_DATA_HOME nor HOME is set: there is no folder to install DATs in.");
        return;
    }
    // A file that fails does not stop the others; both outcomes are gathered and told together at
    // the end.
    std::string installed, failed;
    for (const fs::path& file : files) {
        if (auto import = dat::importDats(file, dir, ""))
            installed += dat::importReport(*import);
        else
            failed += import.error().message + "\n";
    }
    // The import can change which file the tool finds first, so the status bar is worked out
    // again. The record used below is not null, since systemdats() lists files as read only when
    // there is a current system.
    refreshdatstatus();
    // What the current system's tool reads now, and what the import put before it.
    if (const auto dats = systemdats(); !dats.read.empty() && !installed.empty())
        installed += "\n" + m_state.currentRecord()->exeText() + " now reads " + datsummary(dats) + ".\n";
    ++shelfchanges;
    // A mixed result is shown as one error, failures first and then what was installed.
    if (!failed.empty())
        m_desktop.error(failed + (installed.empty() ? "" : "\n" + installed));
    else
        m_desktop.message(installed);
}

void MainFormLogic::refreshdatstatus() {
    // Cleared first, so the return below leaves no DAT of the previous system on show.
    datstatus.caption.clear();
    const SystemRecord* record = m_state.currentRecord();
    // The same test as in systemdats() is needed here too: its empty result does not tell "no
    // system" from "no DAT found", and the message below reads the record.
    if (ComboBox1 == -1 || !record || equalsIgnoreCase(record->toolpathText(), kUnset)) return;
    if (const auto dats = systemdats(); !dats.read.empty())
        datstatus.caption = "DAT: " + datsummary(dats);
    else
        datstatus.caption = "No DAT file " + record->shortnameText() + ".dat found for " + record->exeText() +
                            ": File > Import DAT... installs one";
}

}  // namespace sw
