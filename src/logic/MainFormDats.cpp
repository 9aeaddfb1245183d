// The main window's DAT commands: File > Import DAT... and the status bar's DAT of the system.
#include "MainFormLogic.h"

#include "dat/DatImport.h"
#include "TextUtil.h"

namespace sw {

namespace fs = std::filesystem;

std::vector<fs::path> MainFormLogic::systemdats() const {
    const SystemRecord* record = m_state.currentRecord();
    if (ComboBox1 == -1 || !record || equalsIgnoreCase(record->toolpathText(), kUnset)) return {};
    // Where the located tool will look: beside its name as located and beside the file it leads to.
    const fs::path tool = record->toolpathText();
    dat::ToolLocation location{tool.filename().string(), tool.parent_path(), {}};
    std::error_code ec;
    if (const fs::path real = fs::canonical(tool, ec); !ec) location.binaryDir = real.parent_path();
    std::vector<fs::path> found;
    for (const fs::path& dir : dat::datDirectories(location, datenvironment))
        if (const auto dat = dat::findDat(record->shortnameText(), {dir})) found.push_back(*dat);
    return found;
}

std::string MainFormLogic::datsummary(const std::vector<fs::path>& dats) const {
    if (dats.empty()) return {};
    std::string text = dat::describeDatFile(dats.front()) + " (" + dats.front().string() + ")";
    if (dats.size() > 1) {
        text += "; passed over:";
        for (std::size_t k = 1; k < dats.size(); ++k) text += (k > 1 ? ", " : " ") + dats[k].string();
    }
    return text;
}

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
    // What the current system's tool reads now, and what the import put before it.
    if (const auto dats = systemdats(); !dats.empty() && !installed.empty())
        installed += "\n" + m_state.currentRecord()->exeText() + " now reads " + datsummary(dats) + ".\n";
    if (!failed.empty())
        m_desktop.error(failed + (installed.empty() ? "" : "\n" + installed));
    else
        m_desktop.message(installed);
}

void MainFormLogic::refreshdatstatus() {
    datstatus.caption.clear();
    const SystemRecord* record = m_state.currentRecord();
    if (ComboBox1 == -1 || !record || equalsIgnoreCase(record->toolpathText(), kUnset)) return;
    if (const auto dats = systemdats(); !dats.empty())
        datstatus.caption = "DAT: " + datsummary(dats);
    else
        datstatus.caption = "No DAT file " + record->shortnameText() + ".dat found for " + record->exeText() +
                            ": File > Import DAT... installs one";
}

}  // namespace sw
