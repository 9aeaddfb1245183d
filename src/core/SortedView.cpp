// SPDX-License-Identifier: GPL-3.0-or-later
#include "SortedView.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <stdexcept>
#include <thread>

namespace sw {

template <class Line>
BasicSortedView<Line>::BasicSortedView(std::vector<Line> lines, const Collation& collation)
    : m_keying(collation), m_lines(std::move(lines)) {
    const std::size_t n = m_lines.size();
    if (n >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("view too large to sort");
    m_entries.resize(n);
    std::vector<Kind> kinds(n);
    // Ranked lines get their whole keys of ranks, one after another: cheap to make, and where
    // two lines' first key bytes agree, the rest of their keys decides without the collator.
    const bool ranks = m_keying.ranks();
    std::string keys;
    std::vector<std::size_t> keyAt;  // the key of line i: keys[keyAt[i], keyAt[i + 1])
    std::vector<std::uint32_t> collated;  // the lines keyed by the collator
    if (ranks) {
        std::size_t total = 0;
        for (const Line& line : m_lines) total += line.size();
        keys.reserve(total);
        keyAt.resize(n + 1);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view line = m_lines[i];
        kinds[i] = m_keying.kindOf(line);
        if (LineKeying::ranked(kinds[i])) {
            keyAt[i] = keys.size();
            const std::size_t length = m_keying.appendRankedKey(line, kinds[i], keys);
            m_entries[i] = entryOfKey(std::string_view(keys).substr(keyAt[i], length));
        } else {
            collated.push_back(static_cast<std::uint32_t>(i));
            if (ranks) keyAt[i] = keys.size();
        }
        m_entries[i].index = static_cast<std::uint32_t>(i);
    }
    if (ranks) keyAt[n] = keys.size();
    // The collator's key prefixes are the costly part: a second thread, with a collator of its
    // own, does the second half of many.
    auto fill = [this, &collated](const Collation& c, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            const std::uint32_t i = collated[k];
            m_entries[i] = entryOf(c, m_lines[i]);
            m_entries[i].index = i;
        }
    };
    const std::size_t many = collated.size();
    if (many >= 50000 && std::thread::hardware_concurrency() > 1) {
        const Collation other = collation.clone();
        std::thread helper(fill, std::cref(other), many / 2, many);
        fill(collation, 0, many / 2);
        helper.join();
    } else {
        fill(collation, 0, many);
    }
    // The ranked lines and the others are sorted apart, each by its own keys, then merged by
    // the collator. The ranked ones stay in front, in their order, the others are moved out.
    std::vector<Entry> others;
    others.reserve(collated.size());
    {
        std::size_t w = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (LineKeying::ranked(kinds[i]))
                m_entries[w++] = m_entries[i];
            else
                others.push_back(m_entries[i]);
        }
        m_entries.resize(w);
    }
    std::vector<std::uint32_t>().swap(collated);
    // Equal lines keep their order.
    sortByKeys(m_entries, keys, keyAt);
    sortRun(others.begin(), others.end(), [this, &kinds](const Entry& a, const Entry& b) {
        if (!a.samePrefix(b)) return a < b;
        const int c = m_keying.compare(m_lines[a.index], kinds[a.index], m_lines[b.index], kinds[b.index]);
        return c != 0 ? c < 0 : a.index < b.index;
    });
    if (m_entries.empty()) {
        m_entries.swap(others);
    } else if (!others.empty()) {
        std::vector<Entry> merged(n);
        std::merge(m_entries.begin(), m_entries.end(), others.begin(), others.end(), merged.begin(),
                   [this, &kinds](const Entry& a, const Entry& b) {
                       const int c = m_keying.compare(m_lines[a.index], kinds[a.index], m_lines[b.index], kinds[b.index]);
                       return c != 0 ? c < 0 : a.index < b.index;
                   });
        std::vector<Entry>().swap(others);
        m_entries.swap(merged);
    }
    m_kinds.resize(n);
    for (std::size_t i = 0; i < n; ++i) m_kinds[i] = kinds[m_entries[i].index];
    // The keys of ranks stay, in the lines' new order, for looking lines up.
    if (ranks) {
        m_keys.reserve(keys.size());
        m_keyAt.resize(n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            m_keyAt[i] = m_keys.size();
            const std::uint32_t from = m_entries[i].index;
            m_keys.append(keys, keyAt[from], keyAt[from + 1] - keyAt[from]);
        }
        m_keyAt[n] = m_keys.size();
    }
    std::string().swap(keys);
    std::vector<std::size_t>().swap(keyAt);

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

    // The hash table of exact lines is made on the first lookups that need it (buildExact).
}

namespace {
std::uint64_t bigEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = (v << 8) | bytes[i];
    return v;
}
}  // namespace

namespace {
constexpr std::size_t kPrefix = 28;

/** The order of two whole keys of ranks whose first kPrefix bytes (zero-filled) agree. */
int compareTails(std::string_view a, std::string_view b) {
    int c = 0;
    if (a.size() > kPrefix && b.size() > kPrefix)
        c = std::memcmp(a.data() + kPrefix, b.data() + kPrefix, std::min(a.size(), b.size()) - kPrefix);
    if (c == 0) c = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    return c;
}
}  // namespace

template <class Line>
void BasicSortedView<Line>::sortByKeys(std::vector<Entry>& entries, std::string_view keys,
                                       const std::vector<std::size_t>& keyAt) {
    const auto keyOf = [&](const Entry& e) { return keys.substr(keyAt[e.index], keyAt[e.index + 1] - keyAt[e.index]); };
    const auto prefixAt = [&](Entry& e, std::size_t depth) {
        const std::string_view key = keyOf(e);
        const std::uint32_t index = e.index;
        e = entryOfKey(depth < key.size() ? key.substr(depth) : std::string_view());
        e.index = index;
    };
    const auto byPrefix = [](const Entry& a, const Entry& b) { return a < b || (a.samePrefix(b) && a.index < b.index); };
    const auto whole = [&](const Entry& a, const Entry& b) {
        const int c = a.samePrefix(b) ? compareTails(keyOf(a), keyOf(b)) : a < b ? -1 : 1;
        return c != 0 ? c < 0 : a.index < b.index;
    };
    // A view often comes in order already, or in reverse order: one look tells.
    if (std::is_sorted(entries.begin(), entries.end(), whole)) return;
    if (std::is_sorted(entries.begin(), entries.end(), [&whole](const Entry& a, const Entry& b) { return whole(b, a); })) {
        std::reverse(entries.begin(), entries.end());
        return;
    }
    // By the key bytes 28 at a time: sorted by the first, then each run that agrees on them
    // by the next, and so on. Comparisons stay on the entries even where many lines share
    // long beginnings.
    struct Run {
        std::size_t first, last, depth;
    };
    std::vector<Run> runs{{0, entries.size(), 0}};
    bool deeper = false;
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(run.first);
        std::sort(first, entries.begin() + static_cast<std::ptrdiff_t>(run.last), byPrefix);
        for (std::size_t a = run.first; a < run.last;) {
            std::size_t b = a + 1;
            while (b < run.last && entries[b].samePrefix(entries[a])) ++b;
            const std::size_t next = run.depth + kPrefix;
            bool longer = false;
            for (std::size_t k = a; b - a > 1 && k < b && !longer; ++k) longer = keyOf(entries[k]).size() > next;
            if (longer) {
                for (std::size_t k = a; k < b; ++k) prefixAt(entries[k], next);
                runs.push_back({a, b, next});
                deeper = true;
            }
            a = b;
        }
    }
    if (deeper)
        for (Entry& e : entries) prefixAt(e, 0);
}

template <class Line>
template <class Iterator, class Less>
void BasicSortedView<Line>::sortRun(Iterator first, Iterator last, Less less) {
    // A view often comes in order already, or in reverse order: one look tells.
    if (std::is_sorted(first, last, less)) return;
    if (std::is_sorted(first, last, [&less](const Entry& a, const Entry& b) { return less(b, a); })) {
        std::reverse(first, last);
        return;
    }
    std::sort(first, last, less);
}

template <class Line>
typename BasicSortedView<Line>::Entry BasicSortedView<Line>::entryOf(const Collation& collation, std::string_view line) {
    std::array<std::uint8_t, 28> prefix;
    collation.sortKeyPrefix(line, prefix);
    return entryOfPrefix(prefix);
}

template <class Line>
typename BasicSortedView<Line>::Entry BasicSortedView<Line>::entryOfKey(std::string_view key) {
    std::array<std::uint8_t, 28> prefix{};
    // An empty key may have no bytes behind it at all.
    if (!key.empty()) std::memcpy(prefix.data(), key.data(), std::min(key.size(), prefix.size()));
    return entryOfPrefix(prefix);
}

template <class Line>
typename BasicSortedView<Line>::Entry BasicSortedView<Line>::entryOfPrefix(const std::array<std::uint8_t, 28>& prefix) {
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
void BasicSortedView<Line>::buildExact() const {
    // Open addressing, at most two thirds full.
    const std::size_t n = m_lines.size();
    m_exact.assign(n + n / 2 + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t slot = slotOf(m_lines[i]);
        while (m_exact[slot] != 0) slot = (slot + 1) % m_exact.size();
        m_exact[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

template <class Line>
bool BasicSortedView<Line>::containsExactly(std::string_view line) const {
    if (m_lines.empty()) return false;
    if (m_exact.empty()) {
        // A few lookups go by binary search alone; many are worth the table.
        if (++m_lookups < m_lines.size() / 4) return false;
        buildExact();
    }
    for (std::size_t slot = slotOf(line);; slot = (slot + 1) % m_exact.size()) {
        const std::uint32_t held = m_exact[slot];
        if (held == 0) return false;
        if (m_lines[held - 1] == line) return true;
    }
}

template <class Line>
typename BasicSortedView<Line>::Probe BasicSortedView<Line>::probeOf(std::string_view line) const {
    Probe probe;
    probe.kind = m_keying.kindOf(line);
    if (LineKeying::ranked(probe.kind)) {
        m_keying.appendRankedKey(line, probe.kind, probe.key);
        probe.entry = entryOfKey(probe.key);
    } else {
        probe.entry = entryOf(m_keying.collation(), line);
    }
    return probe;
}

template <class Line>
int BasicSortedView<Line>::compareAt(std::size_t at, const Probe& probe, std::string_view line) const {
    const Entry& e = m_entries[at];
    if (!sameKeys(m_kinds[at], probe.kind)) return m_keying.compare(m_lines[at], m_kinds[at], line, probe.kind);
    if (!e.samePrefix(probe.entry)) return e < probe.entry ? -1 : 1;
    if (LineKeying::ranked(probe.kind))
        return compareTails(std::string_view(m_keys).substr(m_keyAt[at], m_keyAt[at + 1] - m_keyAt[at]), probe.key);
    return m_keying.compare(m_lines[at], m_kinds[at], line, probe.kind);
}

template <class Line>
std::size_t BasicSortedView<Line>::lowerBound(const Probe& probe, std::string_view line) const {
    std::size_t lo = 0, hi = m_lines.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compareAt(mid, probe, line) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

template <class Line>
std::optional<std::size_t> BasicSortedView<Line>::placeOf(std::string_view line) const {
    if (containsExactly(line)) return std::nullopt;
    const Probe probe = probeOf(line);
    const std::size_t at = lowerBound(probe, line);
    if (at < m_lines.size() && compareAt(at, probe, line) == 0) return std::nullopt;
    return at;
}

template <class Line>
bool BasicSortedView<Line>::contains(std::string_view line) const {
    const auto place = placeOf(line);
    return !place || (!m_added.empty() && m_added.find(Added{Line(line), *place, m_keying.kindOf(line)}) != m_added.end());
}

template <class Line>
bool BasicSortedView<Line>::insert(Line line) {
    const auto place = placeOf(line);
    return place && insertAt(std::move(line), *place);
}

template <class Line>
bool BasicSortedView<Line>::insertAt(Line line, std::size_t place) {
    const Kind kind = m_keying.kindOf(line);
    return m_added.insert(Added{std::move(line), place, kind}).second;
}

template <class Line>
std::vector<Line> BasicSortedView<Line>::take(std::size_t reserved) && {
    // Where each inserted line goes among the starting lines was found when it was inserted;
    // the keys and prefixes are freed before the lines grow.
    std::vector<std::size_t> places;
    places.reserve(m_added.size());
    std::vector<Line> added;
    added.reserve(m_added.size());
    while (!m_added.empty()) {
        auto node = m_added.extract(m_added.begin());
        places.push_back(node.value().place);
        added.push_back(std::move(node.value().line));
    }
    std::string().swap(m_keys);
    std::vector<std::size_t>().swap(m_keyAt);
    std::vector<Entry>().swap(m_entries);
    std::vector<Kind>().swap(m_kinds);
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
