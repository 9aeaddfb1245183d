// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Collation.h"
#include "LineKeying.h"

#include <array>
#include <cstdint>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace sw {

/**
 * The lines of a view kept in collation order (case ignored, user's locale), into which
 * further lines are inserted at their sorted place unless an equal line is already there.
 * The lines the view started with all stay, equal ones included.
 *
 * Built for views of a million lines: the starting lines are sorted once, by the first bytes
 * of their sort keys and by the collator where those agree; a line is looked up by binary
 * search over them, and the inserted lines are merged in, in place, when the view is taken.
 * Lines are keyed as LineKeying says: the ranked ones (ASCII, and ASCII with common accented
 * Latin letters) by the collation's cheap exact keys of ranks when it has them, sorted apart
 * from the others and merged with them by the collator; a run of lines already in order (or in
 * reverse order) is not sorted again. Equal starting lines keep their order. About 48 bytes per
 * starting line, and the ranked lines' keys (a byte per character of an ASCII line, about twice
 * its length for a line with accented letters), are kept beside the lines.
 *
 * `Line` is std::string, or std::string_view for lines held elsewhere (a whole file in one
 * buffer) that must outlive the view.
 */
template <class Line>
class BasicSortedView {
public:
    BasicSortedView(std::vector<Line> lines, const Collation& collation);
    // The inserted lines' order refers to the view itself.
    BasicSortedView(const BasicSortedView&) = delete;
    BasicSortedView& operator=(const BasicSortedView&) = delete;

    /** True when a line equal to `line` under the collation is in the view. */
    bool contains(std::string_view line) const;
    /** Inserts the line unless an equal one is present; true when it was inserted. */
    bool insert(Line line);
    /**
     * Where a line would go among the starting lines, for insertAt(); nothing when one equal
     * to it is among them. Inserted lines are not looked at.
     */
    std::optional<std::size_t> placeOf(std::string_view line) const;
    /** insert() of a line whose placeOf() gave `place`: only the inserted lines are looked at. */
    bool insertAt(Line line, std::size_t place);
    std::size_t size() const { return m_lines.size() + m_added.size(); }

    /**
     * The lines in sorted order, after `reserved` empty lines left for the caller to fill
     * (a pass puts its count header there without moving every line twice).
     */
    std::vector<Line> take(std::size_t reserved = 0) &&;

private:
    /**
     * The first 28 bytes of a line's sort key as four numbers that compare as the bytes do:
     * they order most pairs of lines without the collator.
     */
    struct Entry {
        std::uint64_t high = 0, middle = 0, next = 0;
        std::uint32_t low = 0;
        std::uint32_t index = 0;  // the line's place before sorting; used while sorting only
        auto operator<=>(const Entry& other) const {
            return std::tie(high, middle, next, low) <=> std::tie(other.high, other.middle, other.next, other.low);
        }
        bool samePrefix(const Entry& other) const {
            return high == other.high && middle == other.middle && next == other.next && low == other.low;
        }
    };
    using Kind = LineKeying::Kind;
    /** The entry of a line keyed by the collator. */
    static Entry entryOf(const Collation& collation, std::string_view line);
    /** The entry of a whole key of ranks (LineKeying::appendRankedKey). */
    static Entry entryOfKey(std::string_view key);
    static Entry entryOfPrefix(const std::array<std::uint8_t, 28>& prefix);
    /** Whether two entries' prefixes may be compared: both keys of ranks, or both sort keys. */
    static bool sameKeys(Kind a, Kind b) { return LineKeying::ranked(a) == LineKeying::ranked(b); }
    /** Sorts entries by `less`, looking first whether they are in order or reversed. */
    template <class Iterator, class Less>
    static void sortRun(Iterator first, Iterator last, Less less);
    /** Sorts the ranked entries by their whole keys (`keyAt` as below, by index); ties in index order. */
    static void sortByKeys(std::vector<Entry>& entries, std::string_view keys, const std::vector<std::size_t>& keyAt);
    /** A line to look up, keyed once. */
    struct Probe {
        Kind kind = LineKeying::kUtf8;
        Entry entry;
        std::string key;  // the whole key of ranks, for a ranked kind
    };
    Probe probeOf(std::string_view line) const;
    /** compare() of the starting line at `at` with the probe's line. */
    int compareAt(std::size_t at, const Probe& probe, std::string_view line) const;
    /** How many starting lines sort before the line. */
    std::size_t lowerBound(const Probe& probe, std::string_view line) const;

    /** Whether a starting line has exactly these bytes: most lookups end here, without a key. */
    bool containsExactly(std::string_view line) const;
    std::size_t slotOf(std::string_view line) const;

    LineKeying m_keying;
    std::vector<Line> m_lines;  // the starting lines, sorted
    std::vector<Entry> m_entries;      // m_entries[i]: the key prefix of m_lines[i]
    std::vector<Kind> m_kinds;         // m_kinds[i]: the kind of m_lines[i]
    std::string m_keys;                // the keys of ranks of the lines, in order (none for other lines)
    std::vector<std::size_t> m_keyAt;  // the key of m_lines[i]: m_keys[m_keyAt[i], m_keyAt[i + 1])
    void buildExact() const;
    mutable std::vector<std::uint32_t> m_exact;  // hash table of the starting lines: 1 + index, 0 when free
    mutable std::size_t m_lookups = 0;           // lookups made before it was built
    /** An inserted line, with how many starting lines sort before it. */
    struct Added {
        Line line;
        std::size_t place = 0;
        Kind kind = LineKeying::kUtf8;
    };
    /** The inserted lines' order: by place, then by the collation (equal lines have the same place). */
    struct AddedOrder {
        const BasicSortedView* view;
        bool operator()(const Added& a, const Added& b) const {
            if (a.place != b.place) return a.place < b.place;
            return view->m_keying.compare(a.line, a.kind, b.line, b.kind) < 0;
        }
    };
    std::set<Added, AddedOrder> m_added{AddedOrder{this}};
};

using SortedView = BasicSortedView<std::string>;
using SortedViewOfViews = BasicSortedView<std::string_view>;

}  // namespace sw
