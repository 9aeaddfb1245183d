// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sw {

/**
 * Told how far a long operation has come: `done` steps of `total` (done never exceeds total).
 * It is called from the thread that runs the operation, about 256 times however long the work
 * (a few thousand when the announced total proves far too small), so a window can forward it
 * to its progress bar through a queued call.
 * An empty function is allowed.
 */
using Progress = std::function<void(std::size_t done, std::size_t total)>;

/** A count with its thousands grouped by commas, as a window shows it: "2,916". */
std::string groupedCount(std::uint64_t count);

/** Calls a Progress at most about every total/256 steps, and always at the end. */
class ProgressThrottle {
public:
    ProgressThrottle(const Progress& progress, std::size_t total);
    /** Reports one more step done. */
    void step() {
        if (++m_done >= m_next) report();
    }
    /** Raises the total when the work turns out longer than announced. */
    void grow(std::size_t total);
    /** Reports done == total. */
    void finish();

private:
    void report();

    const Progress& m_progress;
    std::size_t m_total;
    std::size_t m_done = 0;
    std::size_t m_stride;
    std::size_t m_next;
};

}  // namespace sw
