// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sw {

/**
 * Locale-aware comparison of report lines that ignores letter case but keeps accents (an ICU
 * collator at secondary strength). Lines are bytes: a line that is valid UTF-8 is compared as
 * UTF-8, any other line as Windows-1252, the way the panes show them.
 *
 * Two lines compare equal exactly when their sort keys are equal, so a sort key can stand in
 * for its line wherever many comparisons are made (sorting, binary search, hashing).
 *
 * An instance is not safe for use by several threads at once.
 */
class Collation {
public:
    /** The collation of the user's locale: LC_ALL, else LC_COLLATE, else LANG; C and POSIX give the root order. */
    static Collation forUserLocale();
    /** The collation of a locale named as POSIX or ICU does ("de_DE.UTF-8", "sv", "" for the root order). */
    static Collation forLocale(std::string_view name);

    Collation(Collation&&) noexcept;
    Collation& operator=(Collation&&) noexcept;
    ~Collation();

    /** A second collation of the same locale, for another thread. */
    Collation clone() const;

    /** Negative, zero or positive as a sorts before, with or after b. */
    int compare(std::string_view a, std::string_view b) const;
    /**
     * compare() for lines whose kind is already known (isUtf8Line), which saves looking at
     * every byte again when the same lines are compared many times, as sorting does.
     */
    int compare(std::string_view a, bool aUtf8, std::string_view b, bool bUtf8) const;
    bool equal(std::string_view a, std::string_view b) const { return compare(a, b) == 0; }
    /** Bytes whose plain byte order (memcmp, std::string's <) is the collation order of the lines. */
    std::string sortKey(std::string_view line) const;
    /** Appends the sort key of `line` to `out` without a temporary; returns the key's length. */
    std::size_t appendSortKey(std::string_view line, std::string& out) const;
    /**
     * The first out.size() bytes of a sort key of the line (zero-filled when the key is shorter).
     * When two lines' prefixes differ, their byte order is the lines' order; equal prefixes
     * say nothing, and compare() decides. Much cheaper than a whole key for long lines.
     */
    void sortKeyPrefix(std::string_view line, std::span<std::uint8_t> out) const;
    /**
     * True when lines of ASCII bytes alone can be keyed by appendAsciiKey(): every ASCII
     * character then weighs the same wherever it stands (no contraction or expansion among
     * them) and those weights were found to order every pair of characters as compare() does.
     * Worked out on first use, then kept (a clone() keeps it too).
     */
    bool hasAsciiKeys() const;
    /**
     * Appends a key of a line of ASCII bytes (isAsciiLine) to `out`: one byte per character
     * that the collation does not ignore, no zero byte. Among ASCII lines their byte order is
     * the collation order, as with sortKey(); it is not comparable with sortKey()'s keys.
     * Only when hasAsciiKeys(). Returns the key's length.
     */
    std::size_t appendAsciiKey(std::string_view line, std::string& out) const;
    /**
     * compare() of two ASCII lines, worked out as the byte order of their appendAsciiKey()
     * keys without making them. Only when hasAsciiKeys().
     */
    int compareAscii(std::string_view a, std::string_view b) const;
    /**
     * True when lines of ASCII characters and the accented Latin letters U+00C0 to U+017F that
     * decompose into an ASCII letter and one accent can be keyed by appendLatinKey(): those
     * letters then weigh as their letter and accent, and the keys were found to order every
     * two-character string of such characters as compare() does. Only with hasAsciiKeys();
     * worked out on first use (a few tens of milliseconds), then kept (a clone() keeps it too).
     */
    bool hasLatinKeys() const;
    /**
     * Appends a key of a UTF-8 line of ASCII characters and such letters to `out` and gives its
     * length, or leaves `out` alone and gives nothing when the line holds any other character.
     * The keys of ASCII lines (appendAsciiKey()) and these order together as compare() does;
     * no key holds a zero byte. Only when hasLatinKeys().
     */
    std::optional<std::size_t> appendLatinKey(std::string_view line, std::string& out) const;
    /** Whether appendLatinKey() keys the line, without making its key. Only when hasLatinKeys(). */
    bool latinKeyable(std::string_view line) const;
    /** The ICU name of the locale in use (e.g. "de_DE", "root"). */
    std::string localeName() const;

private:
    struct Impl;
    explicit Collation(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

/** True when the line is well-formed UTF-8 (ASCII included): it is then compared as UTF-8. */
bool isUtf8Line(std::string_view line);

/** True when every byte of the line is ASCII (below 0x80). */
bool isAsciiLine(std::string_view line);

/** The name of the user's collation locale from the environment, without encoding or modifier ("" for C/POSIX). */
std::string userCollationLocale();

}  // namespace sw
