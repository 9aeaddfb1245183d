// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressChannel.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace sw::audit {

namespace {
constexpr std::chrono::milliseconds kInterval{100};
}

ProgressChannel::ProgressChannel(int fd) : m_fd(fd) {
    // A reader that closed its end must not end the run with SIGPIPE; the write then fails instead.
    if (m_fd >= 0) std::signal(SIGPIPE, SIG_IGN);
}

ProgressChannel ProgressChannel::fromEnvironment() {
    const char* value = std::getenv(kProgressFdVariable);
    if (!value || !*value) return ProgressChannel();
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    // Only a descriptor open for writing, and never standard input, output or error.
    if (*end != '\0' || fd <= 2 || fd > 65535) return ProgressChannel();
    const int flags = ::fcntl(static_cast<int>(fd), F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return ProgressChannel();
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return ProgressChannel(static_cast<int>(fd));
}

void ProgressChannel::report(ToolPhase phase, std::uint64_t filesDone, std::uint64_t filesTotal, std::uint64_t bytesDone,
                             std::uint64_t bytesTotal) {
    if (m_fd < 0) return;
    const auto now = std::chrono::steady_clock::now();
    const bool newPhase = !m_started || phase != m_phase;
    if (newPhase) {
        m_started = true;
        m_phase = phase;
        m_phaseStart = now;
    }
    const bool last = filesDone == filesTotal && bytesDone == bytesTotal;
    if (!newPhase && !last && now - m_lastWrite < kInterval) return;
    m_lastWrite = now;

    ToolProgress p{phase, filesDone, filesTotal, bytesDone, bytesTotal, std::nullopt};
    // By bytes when the phase counts them, else by files; only once some are done.
    const double done = static_cast<double>(bytesTotal > 0 ? bytesDone : filesDone);
    const double total = static_cast<double>(bytesTotal > 0 ? bytesTotal : filesTotal);
    const std::chrono::duration<double> elapsed = now - m_phaseStart;
    if (done > 0 && elapsed.count() > 0) p.secondsLeft = static_cast<std::uint64_t>((total - done) * elapsed.count() / done + 0.5);

    const std::string line = progressLine(p);
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_fd = -1;  // the reader is gone: the run goes on without telling
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace sw::audit
