// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileNames.h"

#include <algorithm>

namespace sw {

namespace {

// Checks and rewrites names so they can serve as single path components, and shortens paths for
// display. folderNameOf() puts each part of a directory through fileNameOf(). Bytes are compared
// unsigned, so UTF-8 bytes from 0x80 up don't count as control characters.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

bool hasControlCharacter(std::string_view text) { return std::any_of(text.begin(), text.end(), isControl); }

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || isControl(c); });
}

std::optional<std::string> fileNameOf(std::string_view name) {
    std::string file(name);
    for (char& c : file)
        if (c == '/' || c == '\\' || isControl(c)) c = '_';
    // A leading dot is replaced too, so ".." becomes "_.".
    if (!file.empty() && file.front() == '.') file.front() = '_';
    if (file.empty() || file.size() > kMaxNameBytes) return std::nullopt;
    return file;
}

std::optional<std::string> folderNameOf(std::string_view directory) {
    std::string result;
    std::size_t pos = 0;
    while (pos <= directory.size()) {
        const std::size_t end = std::min(directory.find('/', pos), directory.size());
        const std::string_view part = directory.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        // Refused here, before fileNameOf() would turn it into an ordinary name.
        if (part == "..") return std::nullopt;
        auto name = fileNameOf(part);
        if (!name) return std::nullopt;
        result += *name;
        // Each part ends in a slash: "a//./b" gives "a/b/", and an empty directory gives an empty
        // string.
        result += '/';
    }
    return result;
}

std::string homeShortened(const std::filesystem::path& dir, const std::filesystem::path& home) {
    if (home.empty() || !dir.is_absolute()) return dir.string();
    // Works on the text alone, without resolving symbolic links. With home /home/u, /home/u/roms
    // gives ~/roms, while /srv starts with ".." and stays whole.
    const std::filesystem::path relative = dir.lexically_relative(home);
    if (relative.empty() || *relative.begin() == "..") return dir.string();
    return relative == "." ? "~" : (std::filesystem::path("~") / relative).string();
}

}  // namespace sw
