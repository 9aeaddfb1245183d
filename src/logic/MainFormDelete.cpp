// SPDX-License-Identifier: GPL-3.0-or-later
// The Delete menu: the current system's reports in the output directory.
#include "MainFormLogic.h"

#include "core/LineReader.h"

namespace sw {

namespace fs = std::filesystem;

namespace {

/** Deletes a report whatever the case of its name; an error names the file. */
void removeReport(const fs::path& p, Desktop& desktop) {
    // An empty path means this report has no known location, so it is skipped without a message.
    if (p.empty()) return;
    if (auto found = findFileIgnoreCase(p)) {
        std::error_code ec;
        // remove returns false with a clear error code when the file vanished after the lookup, so
        // a message needs both a false result and an error.
        if (!fs::remove(*found, ec) && ec) desktop.error("Cannot delete " + found->string() + ": " + ec.message());
    }
}

}  // namespace

void MainFormLogic::deleteClick(int item) {
    const SystemRecord* record = m_state.currentRecord();
    const std::string s = record ? record->shortnameText() : std::string();
    // An empty directory joined with a name would give a relative path, looked up in the process's
    // working directory. The empty path makes removeReport skip the file instead.
    const fs::path dupes = m_state.outdir.empty() ? fs::path() : m_state.outdir / (s + "Dupes.txt");
    const fs::path zip = m_state.outdir.empty() ? fs::path() : m_state.outdir / "Davi_ZIP.txt";
    switch (item) {
        case 1: removeReport(m_state.havefile, m_desktop); break;
        case 2: removeReport(m_state.missfile, m_desktop); break;
        case 3: removeReport(m_state.logfile, m_desktop); break;
        case 4: removeReport(dupes, m_desktop); break;
        case 5: removeReport(zip, m_desktop); break;
        case 6: removeReport(m_state.groupinfofile, m_desktop); break;
        case 7: removeReport(m_state.scanfile, m_desktop); break;
        case 8:
            // A report that is absent or cannot be deleted does not stop the loop; the remaining
            // ones are still tried.
            for (const fs::path& p : {m_state.havefile, m_state.missfile, m_state.logfile, m_state.scanfile,
                                      m_state.groupinfofile, dupes, zip})
                removeReport(p, m_desktop);
            break;
        default: return;
    }
    // Tests the report files again, so that the view of a report just deleted is disabled.
    enableviews();
}

}  // namespace sw
