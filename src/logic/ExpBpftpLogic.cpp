// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExpBpftpLogic.h"

#include "core/Categories.h"
#include "core/FtpExport.h"
#include "core/SeparatorRule.h"

#include <memory>
#include <optional>

namespace sw {

namespace fs = std::filesystem;

namespace {

// Runs the export dialog that writes a list of missing names as a download list for one of two FTP
// clients. A source comes from the miss file or from a caller of open(), the radio buttons choose
// the client and the directory layout, and Button1Click gathers the settings and hands the writing
// to `m_runner`. The job works on its own copies and shared read-only data, while its report and
// finish steps update the bar and show messages.
constexpr std::size_t kLeftOutShown = 20;

std::string leftOutMessage(const std::vector<std::string>& names) {
    std::string text = "These names are not plain file names (a control character, \"/\", \"\\\" or \"..\") and were left out of the list:";
    for (std::size_t i = 0; i < names.size() && i < kLeftOutShown; ++i) {
        text += "\n";
        for (const char c : names[i]) {
            const auto u = static_cast<unsigned char>(c);
            // Compared as unsigned: where char is signed, UTF-8 bytes would otherwise be negative
            // and all turn into "?".
            text += u < 0x20 || u == 0x7f ? '?' : c;
        }
    }
    // With 23 names, 20 are listed and the last line reads "... and 3 more".
    if (names.size() > kLeftOutShown) text += "\n... and " + std::to_string(names.size() - kLeftOutShown) + " more";
    return text;
}

}  // namespace

ExpBpftpLogic::ExpBpftpLogic(curator& state, Desktop& desktop, CategoryLoader& categories)
    : m_state(state), m_desktop(desktop), m_categories(categories), m_source(std::make_shared<const ExportSource>()) {}

void ExpBpftpLogic::BPFTPDownloadFile1Click() {
    auto list = readexportsource(m_state.missfile);
    if (!list) {
        m_desktop.error(list.error().message);
        return;
    }
    open(std::move(*list));
}

void ExpBpftpLogic::open(ExportSource source) {
    setSource(std::move(source));
    if (showModal) showModal();
}

// Puts a new object in place instead of changing the old one, so an export still running keeps the
// names it started with.
void ExpBpftpLogic::setSource(ExportSource source) { m_source = std::make_shared<const ExportSource>(std::move(source)); }

void ExpBpftpLogic::FormShow() {
    shown = true;
    // A new opening starts with an empty bar, not the last export's full one.
    ProgressBar1.position = 0;
}

void ExpBpftpLogic::checkBpftprb() {
    leapftprb.checked = false;
    // The click handler runs only when the button really changes; choosing the checked one again
    // does nothing.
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
    // Only a real change runs the handler, which enables the separator field along with the box.
    if (CheckBox1.checked == checked) return;
    CheckBox1.checked = checked;
    CheckBox1Click();
}

void ExpBpftpLogic::CheckBox1Click() { spacech.enabled = CheckBox1.checked; }

// A miss list of system "NES" gives "NESmissingsroms.txt", or ".lqf" for LeapFTP; any other source
// gets the "Compare" name.
std::string ExpBpftpLogic::proposedName() const {
    const std::string extension = leapftprb.checked ? ".lqf" : ".txt";
    if (m_source->misslist) {
        const SystemRecord* record = m_state.currentRecord();
        return (record ? record->shortnameText() : m_source->shortname) + "missingsroms" + extension;
    }
    return "Comparemissingsroms" + extension;
}

void ExpBpftpLogic::Button1Click() {
    SaveDialog1.initialName = proposedName();
    const auto out = m_desktop.askSaveFile(SaveDialog1);
    if (!out) return;
    // Kept even if the export fails later, so the next dialog opens in the same folder.
    SaveDialog1.initialDir = out->parent_path();

    std::string sep;
    // A ticked box with an empty field counts as no separator, not as an error.
    if (CheckBox1.checked && !spacechText.empty()) {
        auto checked = parseSeparator(spacechText);
        if (!checked) {
            m_desktop.error("The SEP character " + checked.error().message + "; nothing was written to " + out->string());
            return;
        }
        sep = std::move(*checked);
    }

    DownloadListOptions options;
    options.client = leapftprb.checked ? FtpClient::leapftp : FtpClient::bpftp;
    options.ext = ext;
    options.romsdir = romsdir;
    options.localdir = localdir;
    options.sep = sep;

    std::shared_ptr<const CategoryTable> table;
    // Loaded before the job starts, so a failure ends here with nothing written. Without `dirrd`
    // the table stays null, and the writer is given a null pointer.
    if (dirrd.checked) {
        auto loaded = m_categories.load(m_source->shortname);
        if (!loaded) {
            m_desktop.message(categoriesNotLoaded(*out, loaded.error()).message);
            return;
        }
        table = std::move(*loaded);
    }

    ProgressBar1.position = 0;
    ProgressBar1.maximum = m_source->names.size();

    // Carries the outcome from `run` to `finish`; both hold the pointer, so it outlives this
    // method.
    auto result = std::make_shared<std::optional<Result<DownloadListSummary>>>();
    LongWork work;
    // Captures no `this`: a later change to the dialog's fields or source cannot reach a running
    // export.
    work.run = [result, table, options, source = m_source, out = *out](const Progress& progress) {
        result->emplace(writedownloadlist(source->names, options, table.get(), out, progress));
    };
    work.report = [this](std::size_t done, std::size_t total) {
        ProgressBar1.position = done;
        ProgressBar1.maximum = total;
    };
    work.finish = [this, result] {
        // Needs `run` to have filled the optional: the first star follows the shared pointer, the
        // second opens the optional.
        const Result<DownloadListSummary>& written = **result;
        if (!written) {
            m_desktop.error(written.error().message);
            return;
        }
        // An empty list would leave the bar at 0 of 0; a maximum of 1 lets it end full.
        if (ProgressBar1.maximum == 0) ProgressBar1.maximum = 1;
        ProgressBar1.position = ProgressBar1.maximum;
        if (!written->leftout.empty()) m_desktop.message(leftOutMessage(written->leftout));
    };
    m_runner->start(std::move(work));
}

void ExpBpftpLogic::Button2Click() { shown = false; }

}  // namespace sw
