// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipNames.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <array>
#include <map>
#include <stdexcept>

namespace sw::audit {

namespace {

/**
 * The upper half of code page 437 (bytes 0x80 to 0xFF) as ICU's "ibm-437" gives it, and the
 * way back. The lower half is taken as ASCII: IBM's table swaps a few control codes there
 * (0x1A, 0x1C, 0x7F), which zip names never mean.
 */
struct Cp437 {
    std::array<UChar32, 128> upper{};
    std::map<UChar32, char> back;

    Cp437() {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("ibm-437", &status);
        if (U_FAILURE(status)) throw std::runtime_error(std::string("cannot open ICU's code page 437: ") + u_errorName(status));
        for (int b = 0x80; b <= 0xff; ++b) {
            const char in = static_cast<char>(b);
            UChar out[2];
            status = U_ZERO_ERROR;
            const int32_t n = ucnv_toUChars(converter, out, 2, &in, 1, &status);
            if (U_FAILURE(status) || n != 1) throw std::runtime_error("ICU's code page 437 has no character for a byte");
            upper[static_cast<std::size_t>(b - 0x80)] = out[0];
            back.emplace(out[0], in);
        }
        ucnv_close(converter);
    }
};

const Cp437& cp437() {
    static const Cp437 table;
    return table;
}

void appendUtf8(std::string& out, UChar32 c) {
    char buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(buffer), length, c);  // a code page's character is a valid code point
    out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return 1;
    const std::size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (n == 0 || s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0;
    const auto c1 = static_cast<unsigned char>(s[1]);
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
    if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 >= 0xa0) || (c == 0xf0 && c1 < 0x90) || (c == 0xf4 && c1 >= 0x90)) return 0;
    return n;
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8SequenceLength(text.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string decodedZipName(std::string_view bytes, bool utf8Flag) {
    if (utf8Flag || isUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x80) out += b;
        else appendUtf8(out, cp437().upper[u - 0x80]);
    }
    return out;
}

StoredZipName storedZipName(std::string_view name) {
    std::string bytes;
    bool ascii = true;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            bytes += name[i++];
            continue;
        }
        ascii = false;
        const std::size_t n = utf8SequenceLength(name.substr(i));
        if (n == 0) return StoredZipName{std::string(name), true};
        UChar32 code = 0;
        std::int32_t at = 0;
        U8_NEXT_UNSAFE(reinterpret_cast<const std::uint8_t*>(name.data() + i), at, code);
        const auto found = cp437().back.find(code);
        if (found == cp437().back.end()) return StoredZipName{std::string(name), true};
        bytes += found->second;
        i += n;
    }
    if (ascii) return StoredZipName{std::move(bytes), false};
    // Bytes that read as UTF-8 would be taken for another name.
    if (isUtf8(bytes)) return StoredZipName{std::string(name), true};
    return StoredZipName{std::move(bytes), false};
}

}  // namespace sw::audit
