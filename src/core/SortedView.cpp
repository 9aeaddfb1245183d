#include "SortedView.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace sw {

SortedView::SortedView(std::vector<std::string> lines, const Collation& collation)
    : m_collation(&collation), m_lines(std::move(lines)) {
    const std::size_t n = m_lines.size();
    if (n >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("view too large to sort");
    m_offsets.reserve(n + 1);
    m_offsets.push_back(0);
    for (const std::string& line : m_lines) {
        collation.appendSortKey(line, m_keys);
        m_offsets.push_back(m_keys.size());
    }
    m_keys.shrink_to_fit();

    m_order.resize(n);
    for (std::size_t i = 0; i < n; ++i) m_order[i] = static_cast<std::uint32_t>(i);
    const auto firstKey = [this](std::uint32_t i) {
        return std::string_view(m_keys).substr(m_offsets[i], m_offsets[i + 1] - m_offsets[i]);
    };
    std::sort(m_order.begin(), m_order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return firstKey(a) < firstKey(b); });

    // Put the lines in sorted order in place, cycle by cycle, on a copy of the order that
    // the walk marks as it goes (an entry equal to its index is done).
    std::vector<std::uint32_t> walk = m_order;
    for (std::size_t start = 0; start < n; ++start) {
        if (walk[start] == start) continue;
        std::string held = std::move(m_lines[start]);
        std::size_t j = start;
        for (;;) {
            const std::size_t from = walk[j];
            walk[j] = static_cast<std::uint32_t>(j);
            if (from == start) {
                m_lines[j] = std::move(held);
                break;
            }
            m_lines[j] = std::move(m_lines[from]);
            j = from;
        }
    }
}

std::string_view SortedView::baseKey(std::size_t sortedIndex) const {
    const std::uint32_t i = m_order[sortedIndex];
    return std::string_view(m_keys).substr(m_offsets[i], m_offsets[i + 1] - m_offsets[i]);
}

std::size_t SortedView::lowerBound(std::string_view key) const {
    std::size_t lo = 0, hi = m_lines.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (baseKey(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool SortedView::contains(std::string_view key) const {
    const std::size_t at = lowerBound(key);
    if (at < m_lines.size() && baseKey(at) == key) return true;
    return m_added.find(key) != m_added.end();
}

bool SortedView::insert(std::string line) {
    std::string key = m_collation->sortKey(line);
    return insert(std::move(line), std::move(key));
}

bool SortedView::insert(std::string line, std::string key) {
    if (contains(key)) return false;
    m_added.emplace(std::move(key), std::move(line));
    return true;
}

std::vector<std::string> SortedView::take(std::size_t reserved) && {
    // Where each inserted line goes among the starting lines, found while the keys are here;
    // then the keys are freed before the lines grow.
    std::vector<std::size_t> places;
    places.reserve(m_added.size());
    for (const auto& [key, line] : m_added) places.push_back(lowerBound(key));
    std::string().swap(m_keys);
    std::vector<std::size_t>().swap(m_offsets);
    std::vector<std::uint32_t>().swap(m_order);

    std::vector<std::string> added;
    added.reserve(m_added.size());
    for (auto& entry : m_added) added.push_back(std::move(entry.second));
    m_added.clear();

    // Merge from the back, so every line moves once and no second array is needed. The
    // starting lines not yet placed are m_lines[0, i), the inserted ones added[0, j); a line
    // with no inserted line after it and no room left before it is already in place.
    const std::size_t base = m_lines.size();
    m_lines.resize(reserved + base + added.size());
    std::size_t w = m_lines.size();
    std::size_t i = base;
    std::size_t j = added.size();
    while (j > 0 || (i > 0 && reserved > 0)) {
        --w;
        if (j > 0 && (i == 0 || places[j - 1] >= i))
            m_lines[w] = std::move(added[--j]);
        else
            m_lines[w] = std::move(m_lines[--i]);
    }
    return std::move(m_lines);
}

}  // namespace sw
