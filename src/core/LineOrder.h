// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Collation.h"
#include "LineKeying.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/**
 * Lines put in collation order once, for passes that sort a whole pane and then walk it: every
 * line is keyed once as LineKeying says (lines of ASCII and common accented Latin letters by
 * the collation's cheap exact keys of ranks, any other line by the collator's whole sort key),
 * the two sorts are sorted apart by their key bytes and merged by the collator, which is only
 * asked where the two meet. Runs already in order (or in reverse order), as a pane's lines
 * often are, are merged rather than sorted again.
 *
 * Equal lines keep their order. The lines must outlive the object.
 */
class LineOrder {
public:
    LineOrder(std::span<const std::string_view> lines, const Collation& collation);

    /** The lines' positions, in collation order. */
    const std::vector<std::uint32_t>& order() const { return m_order; }
    /** Whether the lines at positions a and b are equal under the collation. */
    bool equal(std::uint32_t a, std::uint32_t b) const;
    /**
     * The order without the lines at position `from` or later that are equal to the line
     * before them in it: lines added after a view's come back once, and not when the view
     * holds them already (equal lines keep their order, so the view's come first).
     */
    std::vector<std::uint32_t> withoutRepeatsFrom(std::size_t from) const;

private:
    using Kind = LineKeying::Kind;
    int compareAcross(std::uint32_t a, std::uint32_t b) const;

    std::span<const std::string_view> m_lines;
    LineKeying m_keying;
    std::vector<Kind> m_kinds;
    std::string m_keys;               // the keys of ranks
    std::string m_otherKeys;          // the collator's keys of the other lines
    std::vector<std::uint64_t> m_at;  // where the key of line i starts in its buffer
    std::vector<std::uint32_t> m_length;
    std::vector<std::uint32_t> m_order;
};

}  // namespace sw
