// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the Miss list reader and the line reader.
#include "core/LineReader.h"
#include "core/MissList.h"

#include "FuzzFile.h"

// Stores the input as a scratch file and reads it two ways, as a Miss list header and as lines.
// Either read failing is a trap, as is a header over the limit, a negative count or a system name
// longer than four bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = writeFuzzFile("SMiss.txt", data, size);
    auto header = sw::readMissHeader(file);
    if (!header) __builtin_trap();
    if (header->size() > sw::kMissHeaderLimit) __builtin_trap();
    (void)sw::ismisslist(*header);
    const auto missing = sw::missingCount(*header);
    const auto known = sw::knownCount(*header);
    if ((missing && *missing < 0) || (known && *known < 0)) __builtin_trap();
    const std::string system = sw::misssystem(*header);
    if (system.size() > 4) __builtin_trap();
    auto lines = sw::readLines(file);
    if (!lines) __builtin_trap();
    std::size_t total = 0;
    for (const auto& l : *lines) total += l.size();
    // Splitting may drop bytes such as line ends but must not add any.
    if (total > size) __builtin_trap();
    return 0;
}
