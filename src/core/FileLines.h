// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/**
 * A whole text file in one buffer with a view of each line: the lines readLines gives (LF,
 * CR LF or a lone CR ends a line, the last line needs no end), for about
 * 16 bytes a line beside the file's own size and no allocation per line. For passes over
 * reports of a million lines.
 */
class FileLines {
public:
    static Result<FileLines> read(const std::filesystem::path& file);
    /** The lines of text already in memory, by the same rules. */
    static FileLines fromText(std::string text);

    const std::vector<std::string_view>& lines() const { return m_lines; }

    FileLines(FileLines&&) noexcept = default;
    FileLines& operator=(FileLines&&) noexcept = default;
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

private:
    FileLines() = default;
    void split();

    std::unique_ptr<std::string> m_text;    // on the heap, so a move leaves the views valid
    std::vector<std::string_view> m_lines;  // views into *m_text
};

}  // namespace sw
