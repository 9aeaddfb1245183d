// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the DAT reader as clrmamepro text: a DAT whose ROMs are all found
// by their index, or an error whose line lies inside the text.
#include "dat/Dat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Always the text format: the reader tells the formats apart by the first word.
    std::string text = "game ( " + std::string(reinterpret_cast<const char*>(data), size);
    auto dat = sw::dat::Dat::parse(text, "fuzz.dat");
    if (!dat) {
        const std::string& message = dat.error().message;
        if (message.rfind("fuzz.dat", 0) != 0) __builtin_trap();
        // "fuzz.dat:LINE: reason", or "fuzz.dat: reason" for the file as a whole.
        if (message.size() > 9 && message[8] == ':' && message[9] >= '0' && message[9] <= '9') {
            std::size_t line = 0;
            std::from_chars(message.data() + 9, message.data() + message.size(), line);
            const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
            if (line == 0 || line > lines) __builtin_trap();
        }
        return 0;
    }
    for (std::uint32_t r = 0; r < dat->roms().size(); ++r) {
        const auto& rom = dat->roms()[r];
        if (rom.game >= dat->games().size()) __builtin_trap();
        const auto found = dat->find(rom.crc, rom.size);
        if (std::find(found.begin(), found.end(), r) == found.end()) __builtin_trap();
    }
    return 0;
}
