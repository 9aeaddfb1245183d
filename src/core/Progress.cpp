// SPDX-License-Identifier: GPL-3.0-or-later
#include "Progress.h"

#include <algorithm>

namespace sw {

// Thins out progress calls by comparing a running step count with the next count due, one stride
// (total/256, at least 1) further on. The Progress is held by reference and must outlive the
// object.
ProgressThrottle::ProgressThrottle(const Progress& progress, std::size_t total)
    : m_progress(progress), m_total(total), m_stride(std::max<std::size_t>(1, total / 256)), m_next(m_stride) {
    if (m_progress) m_progress(0, m_total);
}

void ProgressThrottle::grow(std::size_t total) {
    if (total <= m_total) return;
    m_total = total;
    m_stride = std::max<std::size_t>(1, total / 256);
}

void ProgressThrottle::report() {
    // Work longer than announced: the total follows the work, and so does the stride.
    if (m_done > m_total) grow(m_done);
    // Set after grow(), so the next threshold already uses the new stride.
    m_next = m_done + m_stride;
    if (m_progress) m_progress(m_done, m_total);
}

void ProgressThrottle::finish() {
    m_done = m_total = std::max(m_done, m_total);
    if (m_progress) m_progress(m_done, m_total);
}

std::string groupedCount(std::uint64_t count) {
    std::string digits = std::to_string(count);
    // Works from the right, so earlier insertions don't shift later positions: 1234567 becomes
    // 1234,567 and then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

}  // namespace sw
