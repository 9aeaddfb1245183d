/*
 * Converts digests between hex text and bytes. The three parse functions share one template that
 * differs only in the byte count, and writing goes through hexOfBytes whatever the length, so
 * either case is accepted on input while output is lower case.
 */
#include "dat/Digests.h"

namespace sw::dat {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> parseDigest(std::string_view hex) {
    // With the length fixed first, index 2 * i + 1 cannot pass the end of the text.
    if (hex.size() != 2 * N) return std::nullopt;
    std::array<std::uint8_t, N> digest{};
    for (std::size_t i = 0; i < N; ++i) {
        const int hi = hexDigitValue(hex[2 * i]), lo = hexDigitValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return digest;
}

}  // namespace

std::optional<Sha1Digest> parseSha1(std::string_view hex) { return parseDigest<20>(hex); }
std::optional<Md5Digest> parseMd5(std::string_view hex) { return parseDigest<16>(hex); }
std::optional<Sha256Digest> parseSha256(std::string_view hex) { return parseDigest<32>(hex); }

std::string sha1Hex(const Sha1Digest& digest) { return digestHex(digest); }

std::string hexOfBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (char c : bytes) {
        // char may be signed: without the cast, byte 0xA9 would give a negative index for its high
        // digit instead of 10.
        const auto b = static_cast<std::uint8_t>(c);
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

}  // namespace sw::dat
