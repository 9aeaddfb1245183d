// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** The text with control bytes written as \xNN, safe to print on a terminal. */
std::string printable(std::string_view text);

/**
 * A stream buffer that passes everything on to another one but writes every control byte
 * other than line feed and tab as \xNN: what a command prints from a file (a path in a
 * settings.ini, a line of a report) can then neither send the terminal an escape sequence nor
 * move the cursor back over a line. Fields that must not hold a line feed or a tab either
 * (the settings command's, one record per line) go through printable() as well.
 */
class EscapingBuffer : public std::streambuf {
public:
    explicit EscapingBuffer(std::streambuf* target);
    ~EscapingBuffer() override;
    EscapingBuffer(const EscapingBuffer&) = delete;
    EscapingBuffer& operator=(const EscapingBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool flushBuffer();
    /** Passes the bytes on, control bytes escaped; false when the target took fewer. */
    bool writeEscaped(const char* p, const char* end);

    std::streambuf* m_target;
    std::vector<char> m_buffer;
};

}  // namespace sw
