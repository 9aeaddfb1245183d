// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace sw::audit {

/**
 * The progress line on standard error, rewritten in place: files and megabytes done of the
 * totals, the reading rate and the time left at that rate. It shows only when standard error is a terminal, so a run started from the
 * program (or with its output in a file) stays quiet.
 */
class ScanProgress {
public:
    ScanProgress(std::size_t totalFiles, std::uint64_t totalBytes, bool enabled);
    void update(std::size_t filesDone, std::uint64_t bytesDone);
    /** Ends the line, if one was shown. */
    void finish();
    bool enabled() const { return m_enabled; }

    /** "  123/4567 files, 80.1/2900.0 MB, 85.3 MB/s, 0:33 left"; no time left before any byte is done. */
    static std::string line(std::size_t filesDone, std::size_t totalFiles, std::uint64_t bytesDone, std::uint64_t totalBytes,
                            double seconds);
    static bool stderrIsTerminal();

private:
    std::size_t m_total;
    std::uint64_t m_totalBytes;
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace sw::audit
