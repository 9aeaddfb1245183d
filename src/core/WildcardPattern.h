// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sw {

/**
 * A wildcard pattern prepared once for matching many lines, with exactly the answers of
 * wildcardMatch: "*" takes any run of bytes, "?" one byte, every other byte itself.
 *
 * The pattern is cut at its stars into pieces. The first piece must start the text, the
 * last must end it, and the pieces between are placed left to right, each at its leftmost
 * place after the one before: a leftmost place never hurts, since a star can absorb what
 * lies before it. A piece without "?" is found by a plain substring search, so "*[b*"
 * over a report line costs about one scan of the line.
 */
class WildcardPattern {
public:
    explicit WildcardPattern(std::string pattern);

    bool matches(std::string_view text) const;
    const std::string& pattern() const { return m_pattern; }

private:
    struct Piece {
        std::size_t begin = 0;
        std::size_t size = 0;
        bool hasQuestion = false;
    };
    bool pieceAt(const Piece& piece, const char* text) const;
    std::size_t find(const Piece& piece, std::string_view text, std::size_t from) const;

    std::string m_pattern;
    std::vector<Piece> m_pieces;  // the texts between stars; one piece when there is no star
    bool m_hasStar = false;
    std::size_t m_fixedLength = 0;  // bytes every match needs: the sum of the pieces
};

}  // namespace sw
