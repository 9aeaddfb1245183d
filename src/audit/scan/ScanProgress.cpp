// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScanProgress.h"

#include <cstdio>

#include <unistd.h>

namespace sw::audit {

// The clock starts here, so time spent between construction and the first file lowers the rate
// shown.
ScanProgress::ScanProgress(std::size_t totalFiles, std::uint64_t totalBytes, bool enabled)
    : m_total(totalFiles), m_totalBytes(totalBytes), m_enabled(enabled), m_start(std::chrono::steady_clock::now()) {}

bool ScanProgress::stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// A megabyte is 1,000,000 bytes here. With 50 of 200 MB done in 10 seconds the rate is 5.0 MB/s,
// and the 150 MB left take 30 seconds: "0:30 left".
std::string ScanProgress::line(std::size_t filesDone, std::size_t totalFiles, std::uint64_t bytesDone,
                               std::uint64_t totalBytes, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(bytesDone) / 1e6 / seconds : 0.0;
    char buffer[160];
    int n = std::snprintf(buffer, sizeof buffer, "  %zu/%zu files, %.1f/%.1f MB, %.1f MB/s", filesDone, totalFiles,
                          static_cast<double>(bytesDone) / 1e6, static_cast<double>(totalBytes) / 1e6, rate);
    // No time is given before there is a rate to divide by, nor once all bytes are done; the
    // comparison also keeps the unsigned subtraction from wrapping.
    if (rate > 0 && bytesDone < totalBytes && n > 0) {
        const auto left = static_cast<unsigned long long>(static_cast<double>(totalBytes - bytesDone) / 1e6 / rate + 0.5);
        std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n), ", %llu:%02llu left", left / 60, left % 60);
    }
    return buffer;
}

void ScanProgress::update(std::size_t filesDone, std::uint64_t bytesDone) {
    if (!m_enabled) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
    // The carriage return goes back to the start of the line, and the escape sequence clears what
    // a longer earlier line left behind.
    std::fprintf(stderr, "\r%s\x1b[K", line(filesDone, m_total, bytesDone, m_totalBytes, elapsed.count()).c_str());
    std::fflush(stderr);
    m_shown = true;
}

void ScanProgress::finish() {
    // Ends the progress line so that later output starts on its own; a second call, or one with
    // nothing shown, writes nothing.
    if (m_shown) std::fputc('\n', stderr);
    m_shown = false;
}

}  // namespace sw::audit
