// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sw {

/**
 * Reads a text file line by line, the one way every text reader of the program shares:
 * bytes are kept as they are (NUL included), a line ends at LF, CR LF or a lone CR (lists
 * written on old Macs end their lines so), and the last line needs no terminator. A line
 * has no length limit beyond memory.
 */
class LineReader {
public:
    static Result<LineReader> open(const std::filesystem::path& file);

    /** Fills `line` with the next line; false at the end of the file or on a read error. */
    bool next(std::string& line);
    /** True when reading stopped because of an I/O error rather than the end of the file. */
    bool failed() const { return m_failed; }
    const std::filesystem::path& path() const { return m_path; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    LineReader(std::filesystem::path file, std::FILE* f);
    bool refill();

    std::filesystem::path m_path;
    std::unique_ptr<std::FILE, Closer> m_file;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
};

/** Every line of a file, by the rules of LineReader. */
Result<std::vector<std::string>> readLines(const std::filesystem::path& file);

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
