// SPDX-License-Identifier: GPL-3.0-or-later
#include "WildcardPattern.h"

#include <cstring>

namespace sw {

// A pattern with n stars gives n + 1 pieces, empty ones included: "*[b*" is cut into "", "[b" and
// "". So there is a piece even for an empty pattern, and matches may take front() and back()
// unchecked.
WildcardPattern::WildcardPattern(std::string pattern) : m_pattern(std::move(pattern)) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t star = m_pattern.find('*', start);
        const std::size_t end = star == std::string::npos ? m_pattern.size() : star;
        // With no "?" left, find gives npos, the largest size_t, which is not below end; a "?" of
        // a later piece lies past end and does not count either.
        Piece piece{start, end - start, m_pattern.find('?', start) < end};
        m_pieces.push_back(piece);
        m_fixedLength += piece.size;
        if (star == std::string::npos) break;
        m_hasStar = true;
        start = star + 1;
    }
}

bool WildcardPattern::pieceAt(const Piece& piece, const char* text) const {
    if (piece.size == 0) return true;
    const char* p = m_pattern.data() + piece.begin;
    if (!piece.hasQuestion) return std::memcmp(p, text, piece.size) == 0;
    for (std::size_t i = 0; i < piece.size; ++i)
        if (p[i] != '?' && p[i] != text[i]) return false;
    return true;
}

std::size_t WildcardPattern::find(const Piece& piece, std::string_view text, std::size_t from) const {
    // The subtraction needs from <= text.size(), or it would wrap round. matches keeps to that:
    // the middle is at least as long as the first piece, and each later start is the end of a
    // place found inside it.
    if (piece.size > text.size() - from) return std::string_view::npos;
    if (!piece.hasQuestion) {
        // The first byte by memchr, then the rest: quicker than memmem on lines this short.
        return text.find(std::string_view(m_pattern).substr(piece.begin, piece.size), from);
    }
    for (std::size_t at = from; at + piece.size <= text.size(); ++at)
        if (pieceAt(piece, text.data() + at)) return at;
    return std::string_view::npos;
}

bool WildcardPattern::matches(std::string_view text) const {
    if (!m_hasStar) return text.size() == m_fixedLength && pieceAt(m_pieces.front(), text.data());
    // This keeps the unchecked reads of pieceAt inside the text and the two end pieces apart:
    // "ab*ba" needs 4 bytes, so "aba" fails here although it starts with "ab" and ends with "ba".
    if (text.size() < m_fixedLength) return false;
    const Piece& first = m_pieces.front();
    const Piece& last = m_pieces.back();
    if (!pieceAt(first, text.data())) return false;
    if (!pieceAt(last, text.data() + text.size() - last.size)) return false;
    // The middle pieces must fit between the first and the last without overlapping them.
    const std::string_view middle = text.substr(0, text.size() - last.size);
    std::size_t at = first.size;
    for (std::size_t i = 1; i + 1 < m_pieces.size(); ++i) {
        const Piece& piece = m_pieces[i];
        if (piece.size == 0) continue;
        const std::size_t found = find(piece, middle, at);
        if (found == std::string_view::npos) return false;
        at = found + piece.size;
    }
    return true;
}

}  // namespace sw
