// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"
#include "TagFilter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/**
 * The hide and show-only passes over a whole text held in one buffer, for the command line's
 * million-line reports: the lines are never split out one by one. Each literal pattern
 * ("*text*" with no wildcard inside) is searched over the whole buffer at once, and the
 * result is handed out in large blocks.
 *
 * The text's lines are those a line reader gives: a line ends at LF, CR LF or a lone CR
 * (the end is not part of the line), the last line needs no end. The output is the pass's
 * lines, count header first, each followed by one LF: exactly what hidePassLines and
 * showOnlyPassLines give over those lines.
 */
using BlockSink = std::function<void(std::string_view block)>;

/**
 * A whole file in memory, read (never mapped): the bytes are those of the file when it was
 * read. A file cut short by another program while it is read is an error naming the file,
 * never a signal.
 */
class WholeFile {
public:
    /**
     * An error names the file. With a `maxLine`, a line longer than that is an error naming
     * the file and the line, found as the file is read: no more of the file is read after it.
     */
    static Result<WholeFile> read(const std::filesystem::path& file, std::size_t maxLine = SIZE_MAX);

    std::string_view text() const { return m_copy; }

    /** Lets the bytes go; text() is empty from then on. */
    void release();

    WholeFile(WholeFile&& other) noexcept;
    WholeFile& operator=(WholeFile&&) = delete;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile();

private:
    WholeFile() = default;
    std::string m_copy;
};

/** The lines of a hide pass over `text`, written to `sink`. */
void hidePassText(std::string_view text, const filterflags& flags, const std::optional<std::string>& custom,
                  const BlockSink& sink);

/** The lines of a show-only pass over `text`, written to `sink`. */
void showOnlyPassText(std::string_view text, std::optional<std::string_view> code,
                      const std::optional<std::string>& custom, const BlockSink& sink);

/**
 * The lines of a reshow pass, written to `sink`: the lines of `viewText` (a pane's lines)
 * sorted, with the lines of `reportText` that carry a shown tag's code brought back, as
 * reshowPass gives them. `reportDone` is called once the report's bytes are no longer used.
 */
void reshowPassText(std::string_view viewText, std::string_view reportText, const filterflags& flags,
                    const Collation& collation, const BlockSink& sink, const std::function<void()>& reportDone = {});

/** The lines of a text, as views into it. */
std::vector<std::string_view> textLines(std::string_view text);

}  // namespace sw
