#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sw::dat {

/** The digests a DAT gives for a ROM and a reader computes for a dump. */
using Sha1Digest = std::array<std::uint8_t, 20>;
using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

/** The value of one hexadecimal digit (either case), or -1 for any other character. */
int hexDigitValue(char c);

/** A digest from 40 hex digits, or nothing when the text is not that. */
std::optional<Sha1Digest> parseSha1(std::string_view hex);

/** A digest from 32 hex digits, or nothing when the text is not that. */
std::optional<Md5Digest> parseMd5(std::string_view hex);

/** A digest from 64 hex digits, or nothing when the text is not that. */
std::optional<Sha256Digest> parseSha256(std::string_view hex);

/** 40 lower-case hex digits. */
std::string sha1Hex(const Sha1Digest& digest);

/** Bytes as lower-case hex digits, two a byte: any digest, or a header's bytes. */
std::string hexOfBytes(std::string_view bytes);
template <std::size_t N>
std::string digestHex(const std::array<std::uint8_t, N>& digest) {
    return hexOfBytes(std::string_view(reinterpret_cast<const char*>(digest.data()), N));
}

}  // namespace sw::dat
