// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sw {

/**
 * One system's persistent data, the 545-byte image that settings.ini stores byte for byte.
 * Every field is zero-terminated inside its width; bytes after a terminator are kept and
 * written back as they are.
 */
struct SystemRecord {
    std::array<char, 20> exe{};
    std::array<char, 5> shortname{};
    std::array<char, 260> toolpath{};
    std::array<char, 260> romdir{};

    /** A zero-filled record holding a catalogue row's names and "unset" paths. */
    static SystemRecord defaults(int record);

    std::string exeText() const;
    std::string shortnameText() const;
    std::string toolpathText() const;
    std::string romdirText() const;

    /** False, leaving the field as it was, when the path does not fit its 259 characters. */
    bool setToolpath(std::string_view path);
    bool setRomdir(std::string_view path);
};

static_assert(sizeof(SystemRecord) == 545, "the record is a byte image of settings.ini");

/** The text the program stores for a path that was never set. */
inline constexpr std::string_view kUnset = "unset";

/** The window state that sw.dat stores byte for byte (263 bytes). */
struct WindowState {
    char showconsole = 0;
    char drive = 0;
    std::array<char, 260> lastdir{};
    char autodeletedupes = 0;

    std::string lastdirText() const;
    /** False, leaving the field as it was, when the directory does not fit its 259 characters. */
    bool setLastdir(std::string_view dir);
};

static_assert(sizeof(WindowState) == 263, "the block is a byte image of sw.dat");

}  // namespace sw
