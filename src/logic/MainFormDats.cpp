// The main window's DAT commands: File > Import DAT... and the status bar's DAT of the system.
#include "MainFormLogic.h"

#include "dat/DatImport.h"
#include "dat/ToolDats.h"
#include "TextUtil.h"

namespace sw {

namespace fs = std::filesystem;

void MainFormLogic::importdatClick() {
    FileRequest request;
    request.title = "Import DAT";
    request.filter = "DAT files (Logiqx XML, clrmamepro)|*.dat;*.xml|All files|*";
    const std::vector<fs::path> files = m_desktop.askOpenFiles(request);
    if (files.empty()) return;
    const fs::path dir = dat::importDirectory(datenvironment);
    if (dir.empty()) {
        m_desktop.error("Neither XDG_DATA_HOME nor HOME is set: there is no folder to install DATs in.");
        return;
    }
    std::string installed, failed;
    for (const fs::path& file : files) {
        if (auto import = dat::importDat(file, dir, ""))
            installed += dat::importReport(*import);
        else
            failed += import.error().message + "\n";
    }
    refreshdatstatus();
    ++shelfchanges;
    if (!failed.empty())
        m_desktop.error(failed + (installed.empty() ? "" : "\n" + installed));
    else
        m_desktop.message(installed);
}

void MainFormLogic::refreshdatstatus() {
    datstatus.caption.clear();
    const SystemRecord* record = m_state.currentRecord();
    if (ComboBox1 == -1 || !record || equalsIgnoreCase(record->toolpathText(), kUnset)) return;
    const std::string shortname = record->shortnameText();
    if (const auto dat = dat::findDat(shortname, dat::datDirectories(dat::locatedTool(record->toolpathText()), datenvironment)))
        datstatus.caption = "DAT: " + dat->string();
    else
        datstatus.caption = "No DAT file " + shortname + ".dat found for " + record->exeText();
}

}  // namespace sw
