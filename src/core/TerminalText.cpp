// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sw {

// Turns control bytes into visible \xNN text, for a string or on the way through a stream buffer.
// Small writes collect in the buffer and large ones skip it; both end in writeEscaped(), which
// hands runs with nothing to escape to the target unchanged and sends other bytes through
// printable(). The stream keeps line feeds and tabs, while printable() escapes them too.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

EscapingBuffer::EscapingBuffer(std::streambuf* target) : m_target(target), m_buffer(1 << 14) {
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

// Passes on what is still buffered, so the target must outlive this object.
EscapingBuffer::~EscapingBuffer() { flushBuffer(); }

EscapingBuffer::int_type EscapingBuffer::overflow(int_type c) {
    if (!flushBuffer()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int EscapingBuffer::sync() { return flushBuffer() && m_target->pubsync() == 0 ? 0 : -1; }

std::streamsize EscapingBuffer::xsputn(const char* s, std::streamsize n) {
    // A large block goes out from where it is, past the buffer.
    if (n < static_cast<std::streamsize>(m_buffer.size() / 4)) return std::streambuf::xsputn(s, n);
    // Bytes buffered earlier must leave first, or the output would change order.
    if (!flushBuffer() || !writeEscaped(s, s + n)) return 0;
    return n;
}

bool EscapingBuffer::flushBuffer() {
    const bool written = writeEscaped(pbase(), pptr());
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return written;
}

namespace {

bool needsEscape(unsigned char u) { return (u < 0x20 && u != '\n' && u != '\t') || u == 0x7f; }

/** Whether any of the eight bytes of `w` is below 0x20 or is 0x7F (line feeds and tabs included). */
bool mayNeedEscape(std::uint64_t w) {
    // Subtracting 0x20 sets the high bit of a byte below it (0x1B gives 0xFB), and ~w discards
    // bytes of 0x80 and up. A borrow can mark a higher byte falsely, but only after a real hit, so
    // the yes or no stays right.
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const std::uint64_t del = w ^ (ones * 0x7f);
    return (((w - ones * 0x20) & ~w) | ((del - ones) & ~del)) & highs;
}

}  // namespace

bool EscapingBuffer::writeEscaped(const char* p, const char* end) {
    // Runs of bytes that need no escape are passed on as they are, found eight bytes at a time.
    while (p < end) {
        const char* q = p;
        for (;;) {
            std::uint64_t w;
            if (end - q >= 8 && (std::memcpy(&w, q, 8), !mayNeedEscape(w))) {
                q += 8;
                continue;
            }
            const char* stop = std::min(end, q + 8);
            while (q < stop && !needsEscape(static_cast<unsigned char>(*q))) ++q;
            // Eight bytes held back only by a line feed or tab, as in "ab\ncdefg", join the run
            // and the search goes on.
            if (q < stop || q == end) break;
        }
        const auto run = static_cast<std::streamsize>(q - p);
        if (run > 0 && m_target->sputn(p, run) != run) return false;
        if (q == end) break;
        const std::string escaped = printable(std::string_view(q, 1));
        const auto size = static_cast<std::streamsize>(escaped.size());
        if (m_target->sputn(escaped.data(), size) != size) return false;
        p = q + 1;
    }
    return true;
}

}  // namespace sw
