// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatWriting.h"

#include <cstdio>

namespace sw::audit {

// One pass over the source text, so the "&" of an entity just written is not escaped again. An
// apostrophe stays as it is: attribute values must stand in double quotes.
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

std::string hex8(std::uint32_t value) {
    // Eight digits and the closing zero; 0x1a2b becomes "00001a2b".
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", value);
    return buffer;
}

}  // namespace sw::audit
