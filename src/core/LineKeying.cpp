// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineKeying.h"

namespace sw {

// Picks the cheapest kind of key that fits a line, then makes keys or compares lines by the kinds
// already picked.
LineKeying::LineKeying(const Collation& collation)
    : m_collation(&collation), m_ascii(collation.hasAsciiKeys()) {}

LineKeying::Kind LineKeying::kindOf(std::string_view line) const {
    if (m_ascii && isAsciiLine(line)) return kAscii;
    if (m_ascii && !m_latin) m_latin = m_collation->hasLatinKeys();
    // m_latin is still unset when the collation has no ASCII keys; that counts as false.
    if (m_latin.value_or(false) && m_collation->latinKeyable(line)) return kLatin;
    return isUtf8Line(line) ? kUtf8 : kWindows1252;
}

std::size_t LineKeying::appendRankedKey(std::string_view line, Kind kind, std::string& out) const {
    if (kind == kAscii) return m_collation->appendAsciiKey(line, out);
    // The result is dereferenced unchecked, so kind must be what kindOf gave for this line.
    return *m_collation->appendLatinKey(line, out);
}

int LineKeying::compare(std::string_view a, Kind ka, std::string_view b, Kind kb) const {
    if (ka == kAscii && kb == kAscii) return m_collation->compareAscii(a, b);
    return m_collation->compare(a, ka != kWindows1252, b, kb != kWindows1252);
}

}  // namespace sw
