#pragma once

#include "Collation.h"

#include <array>
#include <cstdint>
#include <map>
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
 * About 28 bytes per starting line are kept beside the lines.
 *
 * `Line` is std::string, or std::string_view for lines held elsewhere (a whole file in one
 * buffer) that must outlive the view.
 */
template <class Line>
class BasicSortedView {
public:
    BasicSortedView(std::vector<Line> lines, const Collation& collation);

    /** True when a line equal to `line` under the collation is in the view. */
    bool contains(std::string_view line) const;
    /** Inserts the line unless an equal one is present; true when it was inserted. */
    bool insert(Line line);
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
    static Entry entryOf(const Collation& collation, std::string_view line);
    /** How many starting lines sort before the line. */
    std::size_t lowerBound(const Entry& probe, std::string_view line) const;
    /** Whether a starting line has exactly these bytes: most lookups end here, without a key. */
    bool containsExactly(std::string_view line) const;
    std::size_t slotOf(std::string_view line) const;

    const Collation* m_collation;
    std::vector<Line> m_lines;  // the starting lines, sorted
    std::vector<Entry> m_entries;      // m_entries[i]: the key prefix of m_lines[i]
    std::vector<std::uint8_t> m_utf8;  // m_utf8[i]: m_lines[i] is UTF-8 (else Windows-1252)
    std::vector<std::uint32_t> m_exact;  // hash table of the starting lines: 1 + index, 0 when free
    std::map<std::string, Line, std::less<>> m_added;  // whole sort key -> inserted line
};

using SortedView = BasicSortedView<std::string>;
using SortedViewOfViews = BasicSortedView<std::string_view>;

}  // namespace sw
