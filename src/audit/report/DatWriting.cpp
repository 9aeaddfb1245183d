// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatWriting.h"

#include <cstdio>

namespace sw::audit {

// Builds the XML text pieces a DAT is made of: escaped names, eight-digit CRCs and whole rom lines
// that use both. Escaping looks at one byte at a time and copies every other byte as it is, so
// multi-byte UTF-8 characters pass through whole.
std::string xmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string romElement(const dat::DatRom& rom) {
    std::string text = "\t\t<rom name=\"" + xmlEscaped(rom.name) + "\" size=\"" + std::to_string(rom.size) + "\" crc=\"" + hex8(rom.crc) + "\"";
    // An absent hash leaves its attribute out altogether; only name, size and crc are always
    // written.
    if (rom.md5) text += " md5=\"" + dat::digestHex(*rom.md5) + "\"";
    if (rom.sha1) text += " sha1=\"" + dat::digestHex(*rom.sha1) + "\"";
    if (rom.sha256) text += " sha256=\"" + dat::digestHex(*rom.sha256) + "\"";
    if (!rom.header.empty()) text += " header=\"" + dat::hexOfBytes(rom.header) + "\"";
    return text + "/>\n";
}

std::string hex8(std::uint32_t value) {
    // Eight digits and the closing zero; 0x1a2b is padded to "00001a2b".
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", value);
    return buffer;
}

}  // namespace sw::audit
