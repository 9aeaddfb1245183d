// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the DAT reader as XML: it answers a DAT or an error naming a line
// of the text, never more games or ROMs than the text could describe.
#include "dat/Dat.h"

#include <algorithm>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Always XML: the reader tells the formats apart by the first character.
    std::string text = "<" + std::string(reinterpret_cast<const char*>(data), size);
    auto dat = sw::dat::Dat::parse(text, "fuzz.dat");
    if (!dat) {
        if (dat.error().message.rfind("fuzz.dat", 0) != 0) __builtin_trap();
        return 0;
    }
    if (dat->games().empty() || dat->roms().size() > text.size()) __builtin_trap();
    for (std::uint32_t r = 0; r < dat->roms().size(); ++r) {
        const auto& rom = dat->roms()[r];
        if (rom.game >= dat->games().size()) __builtin_trap();
        const auto found = dat->find(rom.crc, rom.size);
        if (std::find(found.begin(), found.end(), r) == found.end()) __builtin_trap();
    }
    return 0;
}
