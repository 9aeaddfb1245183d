// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalText.h"

#include <cstdio>

namespace sw {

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

bool EscapingBuffer::flushBuffer() {
    std::string out;
    out.reserve(static_cast<std::size_t>(pptr() - pbase()));
    for (const char* p = pbase(); p < pptr(); ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if ((u < 0x20 && *p != '\n' && *p != '\t') || u == 0x7f) out += printable(std::string_view(p, 1));
        else out += *p;
    }
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return m_target->sputn(out.data(), static_cast<std::streamsize>(out.size())) == static_cast<std::streamsize>(out.size());
}

}  // namespace sw
