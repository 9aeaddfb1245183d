// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ToolProgress.h"

#include <chrono>
#include <cstdint>

namespace sw::audit {

/**
 * The machine-readable progress stream: lines of `progressLine` written to the file descriptor
 * that SHELFWARDEN_PROGRESS_FD names, at most ten a second, and always at a change of phase and
 * at the end of one. The time left is reckoned from the rate of the phase so far. Without the
 * variable (or with a descriptor that is not open) it writes nothing; a reader that went away
 * only silences it.
 */
class ProgressChannel {
public:
    /** Writes to `fd`; -1 writes nothing. */
    explicit ProgressChannel(int fd = -1);
    /** The descriptor the environment names, when it is open for writing. */
    static ProgressChannel fromEnvironment();

    bool enabled() const { return m_fd >= 0; }
    void report(ToolPhase phase, std::uint64_t filesDone, std::uint64_t filesTotal, std::uint64_t bytesDone,
                std::uint64_t bytesTotal);

private:
    int m_fd;
    bool m_started = false;
    ToolPhase m_phase = ToolPhase::reading;
    std::chrono::steady_clock::time_point m_phaseStart;
    std::chrono::steady_clock::time_point m_lastWrite;
};

}  // namespace sw::audit
