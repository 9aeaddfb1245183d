// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvReader.h"

#include "LineReader.h"

#include <cerrno>
#include <cstring>

namespace sw {

namespace fs = std::filesystem;

namespace {
// Splits CSV input into records, one per call to next(). open() and fromText() set up the same
// buffer, and get() hands out its bytes and refills it when there is a file behind it. next()
// decides by one byte of lookahead, which unget() gives back. A failure is kept in m_error and
// sets m_done, so callers loop until next() gives false and then ask error(), as readCsvText does.
constexpr std::size_t kChunk = 1 << 16;
}  // namespace

CsvReader::CsvReader(std::string name, std::unique_ptr<std::FILE, Closer> file, std::string text, std::size_t maxRecord)
    : m_name(std::move(name)), m_file(std::move(file)), m_buffer(std::move(text)), m_limit(maxRecord) {}

Result<CsvReader> CsvReader::open(const fs::path& file, std::size_t maxRecord) {
    errno = 0;
    std::FILE* f = openRegularFile(file);
    if (!f) return openError(file);
    return CsvReader(file.string(), std::unique_ptr<std::FILE, Closer>(f), std::string(), maxRecord);
}

CsvReader CsvReader::fromText(std::string text, std::string name, std::size_t maxRecord) {
    return CsvReader(std::move(name), nullptr, std::move(text), maxRecord);
}

int CsvReader::get() {
    // The cast keeps a 0xFF byte at 255, apart from the -1 that means the end.
    if (m_pos < m_buffer.size()) return static_cast<unsigned char>(m_buffer[m_pos++]);
    if (!m_file) return -1;
    // One byte is kept before the new chunk, so that the byte just read can still be put back.
    const char last = m_buffer.empty() ? '\0' : m_buffer.back();
    m_buffer.assign(1, last);
    m_buffer.resize(kChunk + 1);
    const std::size_t got = std::fread(m_buffer.data() + 1, 1, kChunk, m_file.get());
    m_buffer.resize(got + 1);
    m_pos = 1;
    if (got == 0) {
        if (std::ferror(m_file.get())) m_error = Error{"Cannot read " + m_name + ": " + std::strerror(errno ? errno : EIO) + "."};
        // With the file gone, later calls end at the check above instead of reading again.
        m_file.reset();
        return -1;
    }
    return static_cast<unsigned char>(m_buffer[m_pos++]);
}

// Gives false in every case, so next() can return the call directly.
bool CsvReader::fail(std::size_t line, std::string_view why) {
    m_done = true;
    m_error = Error{m_name + ": line " + std::to_string(line) + ": " + std::string(why) + "; it is not a CSV file as RFC 4180 writes it."};
    return false;
}

bool CsvReader::next(std::vector<std::string>& fields) {
    fields.clear();
    if (m_done) return false;
    std::size_t size = 0;
    std::string field;
    // Tells an empty line from a record whose only field is empty: a line holding just two quotes
    // sets it and gives one empty field.
    bool any = false;
    m_recordLine = m_line;
    // Takes CR LF as one line end. After a lone CR, the byte read ahead belongs to the next record
    // and is put back.
    const auto endOfLine = [this](int c) {
        if (c == '\r') {
            const int after = get();
            if (after == '\n') return;
            if (after >= 0) unget();
        }
    };
    for (;;) {
        int c = get();
        if (c < 0) {
            m_done = true;
            // A read error drops the partial record, so a cut-off one is never given as whole.
            if (m_error) return false;
            if (!any) return false;
            fields.push_back(std::move(field));
            return true;
        }
        if (c == '\r' || c == '\n') {
            endOfLine(c);
            ++m_line;
            if (!any) {
                // An empty line holds no record.
                m_recordLine = m_line;
                continue;
            }
            fields.push_back(std::move(field));
            return true;
        }
        any = true;
        if (c == ',') {
            fields.push_back(std::move(field));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // field.
            field.clear();
            continue;
        }
        if (c == '"') {
            if (!field.empty()) return fail(m_line, "a double quote inside a field that is not quoted");
            // The quoted field may run over many lines; the error for a missing closing quote
            // names the line where it began.
            const std::size_t opened = m_line;
            // Keeps CR LF inside quotes from counting as two lines: the CR raises m_line, the LF
            // right after it does not. Both bytes stay in the field.
            bool afterCR = false;
            for (;;) {
                c = get();
                if (c < 0) {
                    if (m_error) return (m_done = true, false);
                    return fail(opened, "a quoted field is never closed");
                }
                if (c == '"') {
                    afterCR = false;
                    const int after = get();
                    if (after == '"') {
                        field += '"';
                    } else {
                        if (after >= 0) unget();
                        break;
                    }
                } else {
                    if (c == '\0') return fail(m_line, "a NUL byte (binary data)");
                    if (c == '\r' || (c == '\n' && !afterCR)) ++m_line;
                    afterCR = c == '\r';
                    field += static_cast<char>(c);
                }
                // Checked at each byte, so a quote left open stops at the limit instead of taking
                // in the rest of the file.
                if (++size > m_limit) return fail(m_recordLine, "a record longer than " + std::to_string(m_limit) + " bytes");
            }
            const int after = get();
            if (after < 0 && m_error) return (m_done = true, false);
            if (after >= 0 && after != ',' && after != '\r' && after != '\n')
                return fail(m_line, "a character after a quoted field's closing quote");
            // Only a peek: the comma or line end goes back for the outer loop, which closes the
            // field.
            if (after >= 0) unget();
            continue;
        }
        if (c == '\0') return fail(m_line, "a NUL byte (binary data)");
        // The plain bytes that follow in the buffer go in at once.
        std::size_t end = m_pos;
        // For "abc,d", get() took the "a", the scan stops at the comma and "bc" is appended,
        // adding 3 to size. A run cut by the buffer's end goes on in the same field after the next
        // refill.
        while (end < m_buffer.size()) {
            const char b = m_buffer[end];
            if (b == ',' || b == '\r' || b == '\n' || b == '"' || b == '\0') break;
            ++end;
        }
        field += static_cast<char>(c);
        field.append(m_buffer, m_pos, end - m_pos);
        size += 1 + end - m_pos;
        m_pos = end;
        if (size > m_limit) return fail(m_recordLine, "a record longer than " + std::to_string(m_limit) + " bytes");
    }
}

Result<std::vector<std::vector<std::string>>> readCsvText(std::string text, std::string name) {
    CsvReader reader = CsvReader::fromText(std::move(text), std::move(name));
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    while (reader.next(fields)) records.push_back(fields);
    // An error discards the records read before it.
    if (reader.error()) return *reader.error();
    return records;
}

}  // namespace sw
