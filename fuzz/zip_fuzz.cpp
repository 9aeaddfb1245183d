// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the zip reader: the directory is read or refused, and reading the
// members never yields more bytes than a member's directory entry promises, nor inflates
// shared data twice.
#include "archive/ZipArchive.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto zip = sw::audit::ZipArchive::fromBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.zip");
    if (!zip) return 0;
    const auto groups = sw::audit::distinctData(zip->members());
    for (const auto& group : groups) {
        const auto& member = zip->members()[group.front()];
        std::uint64_t produced = 0;
        const auto read = zip->read(member, [&](std::span<const std::uint8_t> bytes) { produced += bytes.size(); });
        if (produced > member.size) __builtin_trap();
        if (read && produced != member.size) __builtin_trap();
    }
    if (zip->inflations() > groups.size()) __builtin_trap();
    return 0;
}
