// SPDX-License-Identifier: GPL-3.0-or-later
#include "SafeName.h"

namespace sw::audit {

namespace {

// Hands file and folder names to fileNameOf and folderNameOf, cuts a ROM name to its last
// component, swaps spaces for a separator, and blanks control characters to keep a report entry on
// one line.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

std::optional<std::string> safeFileName(std::string_view name) { return fileNameOf(name); }

std::optional<std::string> safeSubdirectory(std::string_view directory) { return folderNameOf(directory); }

std::string_view lastComponent(std::string_view romName) {
    const std::size_t slash = romName.find_last_of("/\\");
    // A view into romName's own characters: "a/b\c.nes" gives "c.nes", and a trailing slash gives
    // an empty view.
    return slash == std::string_view::npos ? romName : romName.substr(slash + 1);
}

std::string withSeparator(std::string_view name, std::string_view separator) {
    if (separator.empty()) return std::string(name);
    std::string result;
    result.reserve(name.size());
    for (char c : name) {
        if (c == ' ') result.append(separator);
        else result.push_back(c);
    }
    return result;
}

std::string reportLine(std::string_view name) {
    std::string line(name);
    for (char& c : line)
        if (isControl(c)) c = ' ';
    return line;
}

}  // namespace sw::audit
