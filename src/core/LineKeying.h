// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Collation.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

/**
 * How the sorting of report lines keys a line, one rule for LineOrder and SortedView. A line
 * of ASCII characters, or of ASCII and the accented Latin letters the collation keys exactly,
 * is ranked: its key is made of the collation's ranks (appendAsciiKey, appendLatinKey), cheap
 * to make, and the keys of ranked lines order together as compare() does. Any other line is
 * keyed by the collator, read as UTF-8 or as Windows-1252; its key cannot be compared with a
 * ranked one, so lines of the two sorts are compared by the collator.
 *
 * Whether the collation has Latin keys (a few tens of milliseconds to work out) is only asked
 * once a line that is not ASCII comes. Not safe for use by several threads at once, as the
 * collation is not.
 */
class LineKeying {
public:
    /** How a line is keyed: by ranks (ASCII, or ASCII and Latin letters), or by the collator (as UTF-8 or Windows-1252). */
    enum Kind : std::uint8_t { kAscii, kLatin, kUtf8, kWindows1252 };
    static bool ranked(Kind kind) { return kind == kAscii || kind == kLatin; }

    explicit LineKeying(const Collation& collation);

    const Collation& collation() const { return *m_collation; }
    /** False when the collation has no keys of ranks: every line is then keyed by the collator. */
    bool ranks() const { return m_ascii; }
    Kind kindOf(std::string_view line) const;
    /** Appends the key of ranks of a line of a ranked kind to `out` (no zero byte in it); returns its length. */
    std::size_t appendRankedKey(std::string_view line, Kind kind, std::string& out) const;
    /** compare() of two lines of known kinds; two ASCII lines without the collator. */
    int compare(std::string_view a, Kind ka, std::string_view b, Kind kb) const;

private:
    const Collation* m_collation;
    bool m_ascii;
    mutable std::optional<bool> m_latin;  // hasLatinKeys(), once asked
};

}  // namespace sw
