#include "SortedView.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

namespace sw {

template <class Line>
BasicSortedView<Line>::BasicSortedView(std::vector<Line> lines, const Collation& collation)
    : m_collation(&collation), m_lines(std::move(lines)) {
    const std::size_t n = m_lines.size();
    if (n >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("view too large to sort");
    m_entries.resize(n);
    std::vector<std::uint8_t> utf8(n);
    // The key prefixes are the costly part: a second thread, with a collator of its own, does
    // the second half of a large view.
    auto fill = [this, &utf8](const Collation& c, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            Entry& e = m_entries[i];
            e = entryOf(c, m_lines[i]);
            e.index = static_cast<std::uint32_t>(i);
            utf8[i] = isUtf8Line(m_lines[i]) ? 1 : 0;
        }
    };
    if (n >= 50000 && std::thread::hardware_concurrency() > 1) {
        const Collation other = collation.clone();
        std::thread helper(fill, std::cref(other), n / 2, n);
        fill(collation, 0, n / 2);
        helper.join();
    } else {
        fill(collation, 0, n);
    }
    // The lines are looked at only when the prefixes agree: most comparisons never leave
    // the entries.
    std::sort(m_entries.begin(), m_entries.end(), [this, &utf8](const Entry& a, const Entry& b) {
        if (!a.samePrefix(b)) return a < b;
        return m_collation->compare(m_lines[a.index], utf8[a.index] != 0, m_lines[b.index], utf8[b.index] != 0) < 0;
    });
    m_utf8.resize(n);
    for (std::size_t i = 0; i < n; ++i) m_utf8[i] = utf8[m_entries[i].index];

    // Put the lines in sorted order in place, cycle by cycle; the walk marks an entry done by
    // pointing it at its own place.
    std::vector<std::uint32_t> walk(n);
    for (std::size_t i = 0; i < n; ++i) walk[i] = m_entries[i].index;
    for (std::size_t start = 0; start < n; ++start) {
        if (walk[start] == start) continue;
        Line held = std::move(m_lines[start]);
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

    // Open addressing, at most two thirds full.
    if (n > 0) {
        m_exact.assign(n + n / 2 + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t slot = slotOf(m_lines[i]);
            while (m_exact[slot] != 0) slot = (slot + 1) % m_exact.size();
            m_exact[slot] = static_cast<std::uint32_t>(i + 1);
        }
    }
}

namespace {
std::uint64_t bigEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = (v << 8) | bytes[i];
    return v;
}
}  // namespace

template <class Line>
typename BasicSortedView<Line>::Entry BasicSortedView<Line>::entryOf(const Collation& collation, std::string_view line) {
    std::array<std::uint8_t, 28> prefix;
    collation.sortKeyPrefix(line, prefix);
    Entry e;
    e.high = bigEndian(prefix.data(), 8);
    e.middle = bigEndian(prefix.data() + 8, 8);
    e.next = bigEndian(prefix.data() + 16, 8);
    e.low = static_cast<std::uint32_t>(bigEndian(prefix.data() + 24, 4));
    return e;
}

template <class Line>
std::size_t BasicSortedView<Line>::slotOf(std::string_view line) const {
    return std::hash<std::string_view>{}(line) % m_exact.size();
}

template <class Line>
bool BasicSortedView<Line>::containsExactly(std::string_view line) const {
    if (m_exact.empty()) return false;
    for (std::size_t slot = slotOf(line);; slot = (slot + 1) % m_exact.size()) {
        const std::uint32_t held = m_exact[slot];
        if (held == 0) return false;
        if (m_lines[held - 1] == line) return true;
    }
}

template <class Line>
std::size_t BasicSortedView<Line>::lowerBound(const Entry& probe, std::string_view line) const {
    const bool utf8 = isUtf8Line(line);
    std::size_t lo = 0, hi = m_lines.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const Entry& e = m_entries[mid];
        if (e.samePrefix(probe) ? m_collation->compare(m_lines[mid], m_utf8[mid] != 0, line, utf8) < 0 : e < probe)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

template <class Line>
bool BasicSortedView<Line>::contains(std::string_view line) const {
    if (containsExactly(line)) return true;
    const Entry probe = entryOf(*m_collation, line);
    const std::size_t at = lowerBound(probe, line);
    if (at < m_lines.size() && m_entries[at].samePrefix(probe) && m_collation->compare(m_lines[at], line) == 0)
        return true;
    return !m_added.empty() && m_added.find(m_collation->sortKey(line)) != m_added.end();
}

template <class Line>
bool BasicSortedView<Line>::insert(Line line) {
    if (contains(line)) return false;
    std::string key = m_collation->sortKey(line);
    m_added.emplace(std::move(key), std::move(line));
    return true;
}

template <class Line>
std::vector<Line> BasicSortedView<Line>::take(std::size_t reserved) && {
    // Where each inserted line goes among the starting lines, found while the prefixes are
    // here; then they are freed before the lines grow.
    std::vector<std::size_t> places;
    places.reserve(m_added.size());
    std::vector<Line> added;
    added.reserve(m_added.size());
    for (auto& entry : m_added) {
        places.push_back(lowerBound(entryOf(*m_collation, entry.second), entry.second));
        added.push_back(std::move(entry.second));
    }
    m_added.clear();
    std::vector<Entry>().swap(m_entries);
    std::vector<std::uint8_t>().swap(m_utf8);
    std::vector<std::uint32_t>().swap(m_exact);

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

template class BasicSortedView<std::string>;
template class BasicSortedView<std::string_view>;

}  // namespace sw
