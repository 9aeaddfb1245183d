// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineOrder.h"

#include "TwoThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

namespace sw {

namespace {

/** Key bytes held in an entry. */
constexpr std::size_t kInline = 24;
/** Runs this short are sorted by comparing the key bytes their entries hold. */
constexpr std::size_t kSmallRun = 64;
/** At most this many runs in order (or in reverse order) are merged rather than sorted. */
constexpr std::size_t kFewRuns = 8;

/** A line's key: 24 of its bytes from some depth on, and where the whole key is. */
struct Entry {
    std::uint64_t high = 0, middle = 0, low = 0;  // big-endian, zero-filled past the key's end
    std::uint64_t at = 0;
    std::uint32_t length = 0;
    std::uint32_t index = 0;  // the line's position
};

std::uint64_t bigEndian(const unsigned char* bytes) {
    std::uint64_t v;
    std::memcpy(&v, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

/** Holds the key bytes [depth, depth + 24) in the entry (keys hold no zero byte). */
void fill(Entry& e, const char* keys, std::size_t depth) {
    unsigned char bytes[kInline] = {};
    if (e.length > depth) std::memcpy(bytes, keys + e.at + depth, std::min(kInline, e.length - depth));
    e.high = bigEndian(bytes);
    e.middle = bigEndian(bytes + 8);
    e.low = bigEndian(bytes + 16);
}

bool samePrefix(const Entry& a, const Entry& b) { return a.high == b.high && a.middle == b.middle && a.low == b.low; }

bool prefixLess(const Entry& a, const Entry& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.middle != b.middle) return a.middle < b.middle;
    if (a.low != b.low) return a.low < b.low;
    return a.index < b.index;
}

/** The order of two keys that agree on their first `depth` bytes. */
int compareFrom(const char* keys, const Entry& a, const Entry& b, std::size_t depth) {
    const std::size_t shorter = std::min(a.length, b.length);
    if (shorter > depth)
        if (const int c = std::memcmp(keys + a.at + depth, keys + b.at + depth, shorter - depth)) return c;
    return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

/**
 * Sorts entries lying in at most kFewRuns runs in order or in reverse order by merging the runs,
 * and says so; leaves them in some other order and says not when there are more runs.
 */
bool mergeRuns(std::vector<Entry>& entries, const char* keys) {
    const std::size_t n = entries.size();
    const auto begin = entries.begin();
    const auto at = [&](std::size_t k) { return begin + static_cast<std::ptrdiff_t>(k); };
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < n;) {
        if (ends.size() == kFewRuns) return false;
        std::size_t j = i + 1;
        int direction = 0;
        for (; j < n; ++j) {
            const int c = compareFrom(keys, entries[j - 1], entries[j], 0);
            if (direction == 0 && c != 0) direction = c;
            if ((direction < 0 && c > 0) || (direction > 0 && c < 0)) break;
        }
        if (direction > 0) {
            // In reverse order: turned round, equal lines keep their order.
            std::reverse(at(i), at(j));
            for (std::size_t k = i; k < j;) {
                std::size_t m = k + 1;
                while (m < j && compareFrom(keys, entries[k], entries[m], 0) == 0) ++m;
                std::reverse(at(k), at(m));
                k = m;
            }
        }
        ends.push_back(j);
        i = j;
    }
    const auto less = [keys](const Entry& a, const Entry& b) {
        const int c = compareFrom(keys, a, b, 0);
        return c != 0 ? c < 0 : a.index < b.index;
    };
    for (std::size_t r = 1; r < ends.size(); ++r) std::inplace_merge(begin, at(ends[r - 1]), at(ends[r]), less);
    return true;
}

/** Byte `at` (0 to 23) of the key bytes an entry holds. */
unsigned byteAt(const Entry& e, std::size_t at) {
    const std::uint64_t word = at < 8 ? e.high : at < 16 ? e.middle : e.low;
    return static_cast<unsigned>(word >> (56 - 8 * (at % 8))) & 0xFF;
}

/** How many of the key bytes held agree in all the entries (kInline when all do). */
std::size_t sharedBytes(const Entry* first, const Entry* last) {
    std::uint64_t high = 0, middle = 0, low = 0;
    for (const Entry* e = first + 1; e < last; ++e) {
        high |= e->high ^ first->high;
        middle |= e->middle ^ first->middle;
        low |= e->low ^ first->low;
    }
    if (high) return static_cast<std::size_t>(std::countl_zero(high)) / 8;
    if (middle) return 8 + static_cast<std::size_t>(std::countl_zero(middle)) / 8;
    if (low) return 16 + static_cast<std::size_t>(std::countl_zero(low)) / 8;
    return kInline;
}

/** Sorts entries by their whole keys; equal keys by position. */
void sortByKeys(std::vector<Entry>& entries, const char* keys) {
    if (entries.size() < 2 || mergeRuns(entries, keys)) return;
    // Byte by byte from the first: a run is split by the first key byte held on which its
    // entries differ (the bytes they all share are passed over in one look), stably, so equal
    // keys keep their order. Once the bytes held all agree, the next 24 are fetched; keys are
    // read all over memory then, so they are fetched a few ahead. Short runs are sorted by
    // comparing the bytes held.
    struct Run {
        std::size_t first, last, depth;
        bool fetch;  // the entries hold the bytes before `depth`, not from it
    };
    for (Entry& e : entries) fill(e, keys, 0);
    std::vector<Entry> spare;
    std::vector<Run> runs{{0, entries.size(), 0, false}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        Entry* const first = entries.data() + run.first;
        Entry* const last = entries.data() + run.last;
        if (run.fetch) {
            constexpr std::ptrdiff_t kAhead = 8;
            for (Entry* e = first; e < last; ++e) {
                if (last - e > kAhead) __builtin_prefetch(keys + e[kAhead].at + run.depth);
                fill(*e, keys, run.depth);
            }
        }
        if (run.last - run.first <= kSmallRun) {
            std::sort(first, last, prefixLess);
            for (std::size_t a = run.first; a < run.last;) {
                std::size_t b = a + 1;
                while (b < run.last && samePrefix(entries[b], entries[a])) ++b;
                // A zero last byte means the keys ended within these bytes: they are equal.
                if (b - a > 1 && (entries[a].low & 0xFF) != 0) runs.push_back({a, b, run.depth + kInline, true});
                a = b;
            }
            continue;
        }
        const std::size_t at = sharedBytes(first, last);
        if (at == kInline) {
            if ((first->low & 0xFF) != 0) {
                runs.push_back({run.first, run.last, run.depth + kInline, true});
            } else {
                const auto byIndex = [](const Entry& a, const Entry& b) { return a.index < b.index; };
                if (!std::is_sorted(first, last, byIndex)) std::sort(first, last, byIndex);
            }
            continue;
        }
        std::array<std::size_t, 257> start{};
        for (const Entry* e = first; e < last; ++e) ++start[byteAt(*e, at) + 1];
        for (std::size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
        for (std::size_t v = 0; v + 1 < start.size(); ++v)
            if (start[v + 1] - start[v] > 1) runs.push_back({run.first + start[v], run.first + start[v + 1], run.depth, false});
        if (spare.empty()) spare.resize(entries.size());
        for (const Entry* e = first; e < last; ++e) spare[start[byteAt(*e, at)]++] = *e;
        std::copy(spare.begin(), spare.begin() + static_cast<std::ptrdiff_t>(run.last - run.first), first);
    }
}

/** The first position in [from, v.size()) where `goesFirst` fails; it holds for all before. */
template <class Predicate>
std::size_t gallop(const std::vector<std::uint32_t>& v, std::size_t from, Predicate goesFirst) {
    if (from == v.size() || !goesFirst(v[from])) return from;
    // goesFirst(v[lo]) holds; the answer lies in (lo, hi].
    std::size_t lo = from, hi = v.size();
    for (std::size_t step = 1;; step *= 2) {
        const std::size_t probe = from + step;
        if (probe >= v.size()) break;
        if (!goesFirst(v[probe])) {
            hi = probe;
            break;
        }
        lo = probe;
    }
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (goesFirst(v[mid]))
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

}  // namespace

LineOrder::LineOrder(std::span<const std::string_view> lines, const Collation& collation)
    : m_lines(lines), m_keying(collation) {
    const std::size_t n = lines.size();
    if (n >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many lines to sort");
    m_kinds.resize(n);
    m_at.resize(n);
    m_length.resize(n);
    // Ranked lines get keys of ranks (one sort), the others the collator's keys.
    std::vector<std::uint32_t> others;
    std::size_t bytes = 0;
    for (const std::string_view line : lines) bytes += line.size();
    if (m_keying.ranks()) m_keys.reserve(bytes + bytes / 4);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view line = lines[i];
        if (line.size() >= std::numeric_limits<std::uint32_t>::max() / 4) throw std::length_error("line too long to sort");
        m_kinds[i] = m_keying.kindOf(line);
        if (!LineKeying::ranked(m_kinds[i])) others.push_back(static_cast<std::uint32_t>(i));
    }
    // The two sorts are keyed and sorted apart, each into a buffer of its own. The collator's
    // keys, the costly part, are made chunk by chunk by whichever thread is free: with many
    // of them, a second thread (with a collator of its own) starts on them at once, and the
    // first joins it once the ranked ones are sorted.
    std::vector<Entry> rankedLines, collated;
    const auto sortRanked = [&] {
        rankedLines.reserve(n - others.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (!LineKeying::ranked(m_kinds[i])) continue;
            m_at[i] = m_keys.size();
            m_length[i] = static_cast<std::uint32_t>(m_keying.appendRankedKey(lines[i], m_kinds[i], m_keys));
            rankedLines.push_back({0, 0, 0, m_at[i], m_length[i], static_cast<std::uint32_t>(i)});
        }
        sortByKeys(rankedLines, m_keys.data());
    };
    constexpr std::size_t kChunk = 4096;
    const std::size_t many = others.size();
    std::vector<std::string> chunkKeys((many + kChunk - 1) / kChunk);
    std::atomic<std::size_t> nextChunk{0};
    const auto makeKeys = [&](const Collation& c) {
        for (std::size_t k; (k = nextChunk.fetch_add(1)) < chunkKeys.size();) {
            std::string& out = chunkKeys[k];
            for (std::size_t j = k * kChunk; j < std::min(many, (k + 1) * kChunk); ++j) {
                const std::uint32_t i = others[j];
                m_at[i] = out.size();  // within the chunk's keys for now
                m_length[i] = static_cast<std::uint32_t>(c.appendSortKey(lines[i], out));
            }
        }
    };
    if (many >= 20000 && std::thread::hardware_concurrency() > 1) {
        const Collation other = collation.clone();
        runBeside([&] { makeKeys(other); },
                  [&] {
                      sortRanked();
                      makeKeys(collation);
                  });
    } else {
        sortRanked();
        makeKeys(collation);
    }
    std::size_t otherKeyBytes = 0;
    for (const std::string& keys : chunkKeys) otherKeyBytes += keys.size();
    m_otherKeys.reserve(otherKeyBytes);
    collated.reserve(many);
    for (std::size_t k = 0; k < chunkKeys.size(); ++k) {
        const std::size_t base = m_otherKeys.size();
        m_otherKeys.append(chunkKeys[k]);
        std::string().swap(chunkKeys[k]);
        for (std::size_t j = k * kChunk; j < std::min(many, (k + 1) * kChunk); ++j) {
            const std::uint32_t i = others[j];
            m_at[i] += base;
            collated.push_back({0, 0, 0, m_at[i], m_length[i], i});
        }
    }
    sortByKeys(collated, m_otherKeys.data());
    std::vector<std::uint32_t>().swap(others);

    std::vector<std::uint32_t> a, b;
    a.reserve(rankedLines.size());
    for (const Entry& e : rankedLines) a.push_back(e.index);
    std::vector<Entry>().swap(rankedLines);
    b.reserve(collated.size());
    for (const Entry& e : collated) b.push_back(e.index);
    std::vector<Entry>().swap(collated);

    // The two sorts are merged by the collator. Lines of one sort often stand together (names
    // that begin with an accented letter), so each step looks ahead in growing strides.
    if (b.empty()) {
        m_order = std::move(a);
        return;
    }
    if (a.empty()) {
        m_order = std::move(b);
        return;
    }
    const auto before = [this](std::uint32_t x, std::uint32_t y) {
        const int c = compareAcross(x, y);
        return c != 0 ? c < 0 : x < y;
    };
    m_order.reserve(n);
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t k = gallop(a, i, [&](std::uint32_t x) { return before(x, b[j]); });
        m_order.insert(m_order.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.begin() + static_cast<std::ptrdiff_t>(k));
        i = k;
        if (i == a.size()) break;
        k = gallop(b, j, [&](std::uint32_t y) { return before(y, a[i]); });
        m_order.insert(m_order.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.begin() + static_cast<std::ptrdiff_t>(k));
        j = k;
    }
    m_order.insert(m_order.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
    m_order.insert(m_order.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
}

int LineOrder::compareAcross(std::uint32_t a, std::uint32_t b) const {
    return m_keying.compare(m_lines[a], m_kinds[a], m_lines[b], m_kinds[b]);
}

bool LineOrder::equal(std::uint32_t a, std::uint32_t b) const {
    if (LineKeying::ranked(m_kinds[a]) != LineKeying::ranked(m_kinds[b])) return compareAcross(a, b) == 0;
    const char* keys = LineKeying::ranked(m_kinds[a]) ? m_keys.data() : m_otherKeys.data();
    return m_length[a] == m_length[b] && std::memcmp(keys + m_at[a], keys + m_at[b], m_length[a]) == 0;
}

std::vector<std::uint32_t> LineOrder::withoutRepeatsFrom(std::size_t from) const {
    std::vector<std::uint32_t> kept;
    kept.reserve(m_order.size());
    for (std::size_t k = 0; k < m_order.size(); ++k)
        if (m_order[k] < from || k == 0 || !equal(m_order[k - 1], m_order[k])) kept.push_back(m_order[k]);
    return kept;
}

}  // namespace sw
