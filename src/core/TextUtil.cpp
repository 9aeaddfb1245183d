// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextUtil.h"

#include <algorithm>
#include <cstring>

namespace sw {

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// Only ASCII letters are folded, so in UTF-8 text an accented capital and its small form count as
// different.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The lengths are compared first because this form of std::equal takes b's length on trust and
    // would read past a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::string fieldText(std::span<const char> field) {
    const auto end = std::find(field.begin(), field.end(), '\0');
    return std::string(field.begin(), end);
}

bool setFieldText(std::span<char> field, std::string_view text) {
    // The test is >= to keep a byte for the terminator: an 8-byte field takes at most 7
    // characters.
    if (text.size() >= field.size() || text.find('\0') != std::string_view::npos) return false;
    std::memcpy(field.data(), text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

}  // namespace sw
