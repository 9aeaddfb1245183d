// SPDX-License-Identifier: GPL-3.0-or-later
// What both DAT readers share: a ROM's fields checked and turned into a DatRom, and errors
// that name the file and the line.
#include "dat/DatReaders.h"

#include "dat/Digests.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace sw::dat {

namespace fs = std::filesystem;

namespace {

template <class T>
std::optional<T> parseNumber(std::string_view text, int base) {
    T value{};
    if (text.empty()) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/** Header bytes written as hex pairs, blanks between them allowed. */
std::optional<std::string> parseHexBytes(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t') digits += c;
    if (digits.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = hexDigitValue(digits[i]), lo = hexDigitValue(digits[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

}  // namespace

bool isYes(std::string_view value) { return value == "yes" || value == "1" || value == "true"; }

Error datError(const fs::path& file, std::string_view text, std::ptrdiff_t offset, std::string_view what) {
    std::string message = file.string();
    if (offset >= 0) message += ":" + std::to_string(lineOfOffset(text, static_cast<std::size_t>(offset)));
    message += ": ";
    message += what;
    return Error{message};
}

std::optional<DatRom> romOf(const RomFields& f, std::string& problem) {
    if (f.status == "nodump" || f.crc.empty()) return std::nullopt;
    DatRom r;
    r.name = f.name;
    const auto crc = f.crc.size() <= 8 ? parseNumber<std::uint32_t>(f.crc, 16) : std::nullopt;
    if (!crc) {
        problem = "the CRC \"" + std::string(f.crc) + "\" is not 8 hex digits";
        return std::nullopt;
    }
    r.crc = *crc;
    const auto size = parseNumber<std::uint64_t>(f.size, 10);
    if (!size) {
        problem = "the size \"" + std::string(f.size) + "\" is not a number";
        return std::nullopt;
    }
    // No file is longer than the largest signed offset; larger sizes would also wrap the CRC
    // arithmetic of the headerless index.
    if (*size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        problem = "the size \"" + std::string(f.size) + "\" is larger than any file";
        return std::nullopt;
    }
    r.size = *size;
    // An optional digest: absent, or exactly its number of hex digits.
    const auto digest = [&](std::string_view text, auto parse, auto& into, std::string_view kind, int digits) {
        if (text.empty()) return true;
        into = parse(text);
        if (into) return true;
        problem = "the " + std::string(kind) + " \"" + std::string(text) + "\" is not " + std::to_string(digits) + " hex digits";
        return false;
    };
    if (!digest(f.sha1, parseSha1, r.sha1, "SHA-1", 40) || !digest(f.md5, parseMd5, r.md5, "MD5", 32) ||
        !digest(f.sha256, parseSha256, r.sha256, "SHA-256", 64))
        return std::nullopt;
    if (!f.header.empty()) {
        auto header = parseHexBytes(f.header);
        if (!header || header->size() >= r.size) {
            problem = "the header \"" + std::string(f.header) + "\" is not hex bytes shorter than the ROM";
            return std::nullopt;
        }
        r.header = std::move(*header);
    }
    return r;
}

}  // namespace sw::dat
