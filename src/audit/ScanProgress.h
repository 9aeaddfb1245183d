#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace sw::audit {

/**
 * The progress line on standard error, rewritten in place: files done of the total and the
 * reading rate. It shows only when standard error is a terminal, so a run started from the
 * program (or with its output in a file) stays quiet.
 */
class ScanProgress {
public:
    ScanProgress(std::size_t totalFiles, bool enabled);
    void update(std::size_t filesDone, std::uint64_t bytesDone);
    /** Ends the line, if one was shown. */
    void finish();
    bool enabled() const { return m_enabled; }

    /** "  123/4567 files, 85.3 MB/s" */
    static std::string line(std::size_t filesDone, std::size_t totalFiles, std::uint64_t bytesDone, double seconds);
    static bool stderrIsTerminal();

private:
    std::size_t m_total;
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace sw::audit
