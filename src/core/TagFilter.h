// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Collation.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** The lines of a pane, or of a file as a pane would hold it, in order. */
using Lines = std::vector<std::string>;

inline constexpr std::size_t kTagCount = 5;

/** A naming code the filters know: its menu captions, its two-letter code and its patterns. */
struct Tag {
    std::string_view caption;          // caption of its Show/Hide submenu
    std::string_view showOnlyCaption;  // caption of its item in the "Show Only" submenu
    std::string_view code;
    std::span<const std::string_view> patterns;
};

/** The five tags: Bad Dump, Public Domain, Hacked, Redump, OverDump, in the order the passes apply them. */
const std::array<Tag, kTagCount>& tagTable();

/** The index of the tag whose code is `code` (exact case: "BD", "PD", "HK", "RD", "OV"). */
std::optional<std::size_t> tagIndex(std::string_view code);

/** Which tags a pane shows (true) or hides (false), in tag-table order. A new set shows all five. */
struct filterflags {
    std::array<bool, kTagCount> shown{true, true, true, true, true};

    bool& operator[](std::size_t tag) { return shown[tag]; }
    bool operator[](std::size_t tag) const { return shown[tag]; }
    void showAll() { shown.fill(true); }
    bool operator==(const filterflags&) const = default;
};

/** The text of the first line of a count header, before the number. */
inline constexpr std::string_view kCountText = "Number of roms matching Filter(s): ";

/** The two lines that head every pass's result: the count line and an empty line. */
Lines countHeader(std::size_t count);

/**
 * True when the lines begin with a header: at least two lines, the second one empty. Takes
 * both a count header left by an earlier pass and a report's own first line and blank line.
 */
bool hasTwoLineHeader(const Lines& lines);

/** The custom pattern for a text the user typed: "*" + text + "*"; the text's own "*" and "?" stay wildcards. */
std::string customPattern(std::string_view text);

/** Removes every line that matches the pattern; the others keep their order. */
void dropMatches(Lines& list, std::string_view pattern);

/** Appends every line of `list` that matches the pattern to `output`, in list order. */
void gatherMatches(const Lines& list, std::string_view pattern, Lines& output);

template <class Line>
class BasicSortedView;
using SortedView = BasicSortedView<std::string>;
/**
 * Moves the lines of `fileList` that match the pattern into the sorted view, each unless the
 * view holds a line equal to it; every matching line leaves `fileList` either way, so a later
 * pattern does not see it again.
 */
void restoreMatches(Lines& fileList, SortedView& view, std::string_view pattern);

/**
 * Drops the lines of every hidden tag and those of the custom pattern, then replaces a leading
 * two-line header by the count header. The drops come first, so they reach the header lines
 * too. Never sorts.
 */
Lines hidePass(Lines view, const filterflags& flags, const std::optional<std::string>& custom);

/**
 * The lines a hide pass leaves after its count header, as views of the view's lines: for
 * passes over a file held in one buffer (FileLines) without a copy of each line.
 */
std::vector<std::string_view> hidePassLines(std::span<const std::string_view> view, const filterflags& flags,
                                            const std::optional<std::string>& custom);

/** Gives the next line of a file, first to last; false at the end. */
using LineSource = std::function<bool(std::string& line)>;

/**
 * Sorts the view (without its header) by the collation and brings back every line of the
 * backing file that carries a shown tag's code and is not already in the view, each at its
 * sorted place. Lines equal under the collation are brought back once; the lines the view
 * held all stay. Gives the count header and the sorted lines.
 *
 * The file is read once, line by line, and never held whole.
 */
Lines reshowPass(const Lines& view, const LineSource& fileLines, const filterflags& flags, const Collation& collation);
/** The same over file lines already in memory. */
Lines reshowPass(const Lines& view, const Lines& fileLines, const filterflags& flags, const Collation& collation);

/**
 * The lines of the view (without its header) that match the patterns of the tag with code
 * `code`, pattern after pattern, then those that match the custom pattern: neither sorted nor
 * freed of duplicates. An unknown or absent code gathers nothing.
 */
Lines showOnlyPass(Lines view, std::optional<std::string_view> code, const std::optional<std::string>& custom);

/** The lines a show-only pass lists after its count header, as views of the view's lines. */
std::vector<std::string_view> showOnlyPassLines(std::span<const std::string_view> view,
                                                std::optional<std::string_view> code,
                                                const std::optional<std::string>& custom);

}  // namespace sw
