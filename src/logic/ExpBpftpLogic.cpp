#include "ExpBpftpLogic.h"

#include "AtomicFile.h"
#include "Categories.h"
#include "FtpExport.h"
#include "MissList.h"

#include <memory>
#include <optional>

namespace sw {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLeftOutShown = 20;

std::string leftOutMessage(const std::vector<std::string>& names) {
    std::string text = "These names hold a control character and were left out of the queue file:";
    for (std::size_t i = 0; i < names.size() && i < kLeftOutShown; ++i) {
        text += "\n";
        for (const char c : names[i]) {
            const auto u = static_cast<unsigned char>(c);
            text += u < 0x20 || u == 0x7f ? '?' : c;
        }
    }
    if (names.size() > kLeftOutShown) text += "\n... and " + std::to_string(names.size() - kLeftOutShown) + " more";
    return text;
}

}  // namespace

ExpBpftpLogic::ExpBpftpLogic(curator& state, Desktop& desktop) : m_state(state), m_desktop(desktop) {}

void ExpBpftpLogic::BPFTPDownloadFile1Click() {
    auto system = misssystemFile(m_state.missfile);
    if (!system) {
        m_desktop.error(system.error().message);
        return;
    }
    m_state.exportshort = std::move(*system);
    m_state.exportfile = m_state.missfile;
    if (showModal) showModal();
}

void ExpBpftpLogic::FormShow() {
    shown = true;
    // A new opening starts with an empty bar, not the last export's full one.
    ProgressBar1.position = 0;
}

void ExpBpftpLogic::checkBpftprb() {
    leapftprb.checked = false;
    if (bpftprb.checked) return;
    bpftprb.checked = true;
    bpftprbClick();
}

void ExpBpftpLogic::checkLeapftprb() {
    bpftprb.checked = false;
    if (leapftprb.checked) return;
    leapftprb.checked = true;
    leapftprbClick();
}

void ExpBpftpLogic::bpftprbClick() {
    if (!bpftprb.checked) return;
    leapftppn.visible = false;
    localdirpn.visible = false;
    SaveDialog1.defaultExt = "txt";
    SaveDialog1.filter = "Text file|*.txt";
    bpftppn.visible = true;
}

void ExpBpftpLogic::leapftprbClick() {
    if (!leapftprb.checked) return;
    leapftppn.visible = true;
    localdirpn.visible = true;
    SaveDialog1.defaultExt = "lqf";
    SaveDialog1.filter = "LeapFtp Queue File|*.lqf";
    bpftppn.visible = false;
}

void ExpBpftpLogic::checkRadioButton2() {
    RadioButton2.checked = true;
    dirrd.checked = false;
}

void ExpBpftpLogic::checkDirrd() {
    dirrd.checked = true;
    RadioButton2.checked = false;
}

void ExpBpftpLogic::setCheckBox1(bool checked) {
    if (CheckBox1.checked == checked) return;
    CheckBox1.checked = checked;
    CheckBox1Click();
}

void ExpBpftpLogic::CheckBox1Click() { spacech.enabled = CheckBox1.checked; }

std::string ExpBpftpLogic::proposedName() const {
    const std::string extension = leapftprb.checked ? ".lqf" : ".txt";
    const auto header = readMissHeader(m_state.exportfile);
    if (header && ismisslist(*header)) {
        const SystemRecord* record = m_state.currentRecord();
        return (record ? record->shortnameText() : m_state.exportshort) + "missingsroms" + extension;
    }
    return "Comparemissingsroms" + extension;
}

void ExpBpftpLogic::Button1Click() {
    SaveDialog1.initialName = proposedName();
    const auto out = m_desktop.askSaveFile(SaveDialog1);
    if (!out) return;
    SaveDialog1.initialDir = out->parent_path();

    char sep = 0;
    if (CheckBox1.checked && !spacechText.empty()) {
        const auto c = static_cast<unsigned char>(spacechText.front());
        // One byte stands for the SEP character in every name: a character that takes
        // several bytes in UTF-8 cannot, and a control character would break the lines.
        if (c >= 0x80 || c < 0x20 || c == 0x7f) {
            m_desktop.error("The SEP character must be a plain ASCII character; nothing was written to " + out->string());
            return;
        }
        sep = spacechText.front();
    }

    DownloadListOptions options;
    options.client = leapftprb.checked ? FtpClient::leapftp : FtpClient::bpftp;
    options.ext = ext;
    options.romsdir = romsdir;
    options.localdir = localdir;
    options.sep = sep;

    std::shared_ptr<const CategoryTable> table;
    if (dirrd.checked) {
        if (auto loaded = loadcategories(m_state, sectionname(m_state.exportshort)); !loaded) {
            // As before the categories failed: the output file exists and is empty.
            if (auto empty = writeFileAtomic(*out, ""); !empty) m_desktop.error(empty.error().message);
            m_desktop.message(loaded.error().message);
            return;
        }
        table = std::make_shared<const CategoryTable>(m_state.categories);
    }

    ProgressBar1.position = 0;
    auto count = missingCountFile(m_state.exportfile);
    ProgressBar1.maximum = count && *count > 0 ? static_cast<std::size_t>(*count) : 0;

    auto result = std::make_shared<std::optional<Result<DownloadListSummary>>>();
    LongWork work;
    work.run = [result, table, options, in = m_state.exportfile, out = *out](const Progress& progress) {
        result->emplace(writedownloadlist(in, options, table.get(), out, progress));
    };
    work.report = [this](std::size_t done, std::size_t total) {
        ProgressBar1.position = done;
        ProgressBar1.maximum = total;
    };
    work.finish = [this, result] {
        const Result<DownloadListSummary>& written = **result;
        if (!written) {
            m_desktop.error(written.error().message);
            return;
        }
        if (ProgressBar1.maximum == 0) ProgressBar1.maximum = 1;
        ProgressBar1.position = ProgressBar1.maximum;
        if (!written->leftout.empty()) m_desktop.message(leftOutMessage(written->leftout));
    };
    m_runner->start(std::move(work));
}

void ExpBpftpLogic::Button2Click() { shown = false; }

}  // namespace sw
