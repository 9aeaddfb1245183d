// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** The longest record a CSV reader takes by default: far beyond any report's, short of memory trouble. */
inline constexpr std::size_t kCsvRecordLimit = 4u << 20;

/**
 * Reads RFC 4180 records one at a time from a file or a text, holding no more than one record
 * and a buffer: fields separated by commas, a field in double quotes may hold commas, doubled
 * quotes and line breaks. A record ends at CR LF, LF or a lone CR outside quotes; the last one
 * needs no line end, and an empty line is no record. A quote inside an unquoted field, anything
 * but a comma or a line end after a closing quote, a quoted field never closed, a NUL byte and
 * a record over the limit stop the reader with an error naming the source and the line.
 */
class CsvReader {
public:
    /** A reader of a regular file; an error naming it when it cannot be opened. */
    static Result<CsvReader> open(const std::filesystem::path& file, std::size_t maxRecord = kCsvRecordLimit);
    /** A reader of a text in memory; `name` stands for its source in errors. */
    static CsvReader fromText(std::string text, std::string name, std::size_t maxRecord = kCsvRecordLimit);

    /** Fills `fields` with the next record; false at the end of the input or at an error (then error() says which). */
    bool next(std::vector<std::string>& fields);
    /** Why reading stopped early; nothing at a clean end. */
    const std::optional<Error>& error() const { return m_error; }
    /** The line (from 1) the record read last began on. */
    std::size_t recordLine() const { return m_recordLine; }
    /** The source as errors name it. */
    const std::string& name() const { return m_name; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    CsvReader(std::string name, std::unique_ptr<std::FILE, Closer> file, std::string text, std::size_t maxRecord);
    /** The next byte, or -1 at the end (or a read error, then m_error is set). */
    int get();
    void unget() { --m_pos; }
    bool fail(std::size_t line, std::string_view why);

    std::string m_name;
    std::unique_ptr<std::FILE, Closer> m_file;
    std::string m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_limit;
    std::size_t m_line = 1;
    std::size_t m_recordLine = 0;
    bool m_done = false;
    std::optional<Error> m_error;
};

/** Every record of a text, or the first error. */
Result<std::vector<std::vector<std::string>>> readCsvText(std::string text, std::string name);

}  // namespace sw
