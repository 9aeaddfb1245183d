// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeparatorRule.h"

#include <algorithm>
#include <array>

namespace sw {

namespace {

/** Decodes the character that `bytes` holds exactly; nothing when it is not well-formed UTF-8. */
std::optional<char32_t> decode(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 < 0x80) return b0;
    // The lead byte sets the length and gives its payload bits. The bytes c0 and c1 could only
    // start over-long forms of characters below 0x80, so they are refused here. For c3 a9, cp
    // starts as 3 and becomes (3 << 6) | 0x29 = 0xe9.
    if (b0 >= 0xc2 && b0 <= 0xdf) len = 2, cp = b0 & 0x1f, min = 0x80;
    else if (b0 >= 0xe0 && b0 <= 0xef) len = 3, cp = b0 & 0x0f, min = 0x800;
    else if (b0 >= 0xf0 && b0 <= 0xf4) len = 4, cp = b0 & 0x07, min = 0x10000;
    else return std::nullopt;
    if (bytes.size() < len) return std::nullopt;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xc0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3f);
    }
    // Each length has a smallest code point, so a character has only one accepted spelling: e0 80
    // 80 gives 0, below 0x800, and is refused. Surrogates and values past 0x10ffff, such as f4 90
    // 80 80, fall here too.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
    return cp;
}

// Only a guess from the lead byte: a stray continuation byte also gives 2, and decode then refuses
// it.
std::size_t sequenceLength(unsigned char b0) {
    if (b0 < 0x80) return 1;
    if (b0 >= 0xf0) return 4;
    if (b0 >= 0xe0) return 3;
    return 2;
}

// The characters Windows-1252 puts at 0x80..0x9f; the rest of its printable range is Latin-1.
constexpr std::array<char32_t, 27> kWindows1252High{
    0x20ac, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017d, 0x2018,
    0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x017e, 0x0178};

bool inWindows1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xa0 && cp <= 0xff)) return true;
    return std::find(kWindows1252High.begin(), kWindows1252High.end(), cp) != kWindows1252High.end();
}

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

}  // namespace

std::optional<std::string_view> firstUtf8Character(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // substr stops at the end of the text, so a truncated sequence comes out short and decode
    // refuses it.
    const std::string_view first = text.substr(0, sequenceLength(static_cast<unsigned char>(text[0])));
    if (!decode(first)) return std::nullopt;
    return first;
}

std::optional<std::string> separatorRefusal(std::string_view character, SeparatorCharset charset) {
    const auto cp = decode(character);
    // decode looks at the first sequence only, so the size comparison is what refuses "ab". The
    // optional is dereferenced only after decode has succeeded, when firstUtf8Character has a
    // value as well.
    if (!cp || firstUtf8Character(character)->size() != character.size()) return "not one UTF-8 character";
    if (isControl(*cp)) return "a control character";
    // The bound of 0x80 comes first because the cast to char would otherwise cut a larger code
    // point down to some unrelated ASCII character.
    if (*cp < 0x80 && std::string_view("\\/:*?\"<>").find(static_cast<char>(*cp)) != std::string_view::npos)
        return "a character that cannot stand in a file name";
    if (charset == SeparatorCharset::windows1252 && !inWindows1252(*cp))
        return "a character the Windows tool cannot receive (it takes Windows-1252 only)";
    return std::nullopt;
}

Result<std::string> parseSeparator(std::string_view value, SeparatorCharset charset) {
    if (auto why = separatorRefusal(value, charset)) return Error{"'" + std::string(value) + "' is " + *why};
    return std::string(value);
}

std::string separatorRuleText() {
    return "one character that is not a control character or one of \\ / : * ? \" < >";
}

}  // namespace sw
