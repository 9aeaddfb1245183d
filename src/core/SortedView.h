#pragma once

#include "Collation.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/**
 * The lines of a view kept in collation order (case ignored, user's locale), into which
 * further lines are inserted at their sorted place unless an equal line is already there.
 * The lines the view started with all stay, equal ones included.
 *
 * Built for large views: the starting lines are sorted once by their sort keys, held back to
 * back in one buffer; a line is looked up by binary search over them, and the inserted lines
 * are merged in when the view is taken, in place.
 */
class SortedView {
public:
    SortedView(std::vector<std::string> lines, const Collation& collation);

    /** True when a line whose sort key is `key` is in the view. */
    bool contains(std::string_view key) const;
    /** Inserts the line unless an equal one is present; true when it was inserted. */
    bool insert(std::string line);
    /** The same with the line's sort key already made. */
    bool insert(std::string line, std::string key);
    std::size_t size() const { return m_lines.size() + m_added.size(); }

    /**
     * The lines in sorted order, after `reserved` empty lines left for the caller to fill
     * (a pass puts its count header there without moving every line twice).
     */
    std::vector<std::string> take(std::size_t reserved = 0) &&;

private:
    std::string_view baseKey(std::size_t sortedIndex) const;
    /** How many starting lines sort before the key. */
    std::size_t lowerBound(std::string_view key) const;

    const Collation* m_collation;
    std::vector<std::string> m_lines;     // the starting lines, sorted
    std::string m_keys;                   // their sort keys, back to back, in their first order
    std::vector<std::size_t> m_offsets;   // key of first-order line i: m_offsets[i] .. m_offsets[i + 1]
    std::vector<std::uint32_t> m_order;   // sorted line i was first-order line m_order[i]
    std::map<std::string, std::string, std::less<>> m_added;  // sort key -> inserted line
};

}  // namespace sw
