// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sw {

/** No limit on a line's length beyond memory. */
inline constexpr std::size_t kNoLineLimit = SIZE_MAX;
/** The longest line a list of names may have (64 KiB): a longer one makes it no list. */
inline constexpr std::size_t kMaxListLine = 64 * 1024;

/**
 * Reads a text file line by line, the one way every text reader of the program shares:
 * bytes are kept as they are (NUL included), a line ends at LF, CR LF or a lone CR (lists
 * written on old Macs end their lines so), and the last line needs no terminator. A line
 * has no length limit beyond memory unless one is given: reading then stops at the first
 * longer line, having held no more of it than the limit and a buffer.
 */
class LineReader {
public:
    static Result<LineReader> open(const std::filesystem::path& file, std::size_t maxLine = kNoLineLimit);

    /** Fills `line` with the next line; false at the end of the file, on a read error or at a line over the limit. */
    bool next(std::string& line);
    /** True when reading stopped because of an I/O error rather than the end of the file. */
    bool failed() const { return m_failed; }
    /** True when reading stopped at a line longer than the limit: line lineNumber(). */
    bool tooLong() const { return m_tooLong; }
    /** The number (from 1) of the line read last, or of the line over the limit. */
    std::size_t lineNumber() const { return m_lineNumber; }
    /** "FILE: line N is longer than LIMIT bytes", for a reader stopped at such a line. */
    Error tooLongError() const;
    const std::filesystem::path& path() const { return m_path; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    LineReader(std::filesystem::path file, std::FILE* f, std::size_t maxLine);
    bool refill();
    /** Counts a line of `length` bytes: false (and stopped) when it is over the limit. */
    bool take(std::size_t length);

    std::filesystem::path m_path;
    std::unique_ptr<std::FILE, Closer> m_file;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
    std::size_t m_limit = kNoLineLimit;
    std::size_t m_lineNumber = 0;
    bool m_tooLong = false;
};

/** Every line of a file, by the rules of LineReader; a line over `maxLine` bytes is an error naming the file and the line. */
Result<std::vector<std::string>> readLines(const std::filesystem::path& file, std::size_t maxLine = kNoLineLimit);

/** The error for line `number` of `file`, longer than `limit` bytes. */
Error lineTooLongError(const std::filesystem::path& file, std::size_t number, std::size_t limit);

/**
 * The first line of a file without its line end, cut to at most `limit` bytes. Reads only
 * the start of the file, so a huge first line costs nothing.
 */
Result<std::string> readFirstLine(const std::filesystem::path& file, std::size_t limit);

/**
 * Opens a file by name for reading without ever blocking: opened non-blocking, then checked
 * on the open descriptor to be a regular file (a FIFO, a device, a folder are refused, errno
 * saying why), then switched back to blocking reads. Null on failure, with errno set.
 */
std::FILE* openRegularFile(const std::filesystem::path& file);
/** openRegularFile as a descriptor; -1 on failure, with errno set. */
int openRegularDescriptor(const std::filesystem::path& file);

/** "cannot open FILE: reason" for the current errno. */
Error openError(const std::filesystem::path& file, std::string_view verb = "cannot open");

/**
 * Finds a file whatever the case of its name: the exact name when it exists, else the entry
 * of `dir` whose name equals `name` ignoring ASCII case (the first in byte order when several
 * do). Gives nothing when none matches or the directory cannot be read.
 */
std::optional<std::filesystem::path> findFileIgnoreCase(const std::filesystem::path& dir, std::string_view name);

/** findFileIgnoreCase on the parent directory and file name of `file`. */
std::optional<std::filesystem::path> findFileIgnoreCase(const std::filesystem::path& file);

}  // namespace sw
