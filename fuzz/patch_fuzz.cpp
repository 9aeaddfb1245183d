// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the three patch readers: the first two bytes give the source's
// length, the source follows, the rest is the patch. Each patch is applied as it is, and once
// more with its BPS or UPS CRC32s of the source and of the patch made right, so that the input
// reaches the records behind them. A target is never larger than the limit, and a BPS or UPS
// target always has the CRC32 its patch promises.
#include "patch/PatchFormats.h"

#include <cstdint>
#include <vector>

namespace {

void check(const std::vector<std::uint8_t>& patch, std::span<const std::uint8_t> source) {
    using namespace sw::audit;
    const auto header = readPatchHeader(patch);
    const auto target = applyPatch(patch, source);
    if (!target) return;
    if (!header) __builtin_trap();
    if (target->size() > patchSizeLimit(source.size())) __builtin_trap();
    if (header->targetCrc && crc32Of(*target) != *header->targetCrc) __builtin_trap();
}

void putLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t sourceSize = std::min<std::size_t>(size - 2, data[0] | static_cast<std::size_t>(data[1]) << 8);
    const std::span<const std::uint8_t> source(data + 2, sourceSize);
    std::vector<std::uint8_t> patch(data + 2 + sourceSize, data + size);
    check(patch, source);
    const auto format = sw::audit::patchFormatOf(patch);
    if (format && *format != sw::audit::PatchFormat::ips && patch.size() >= 16) {
        putLe32(patch, patch.size() - 12, sw::audit::crc32Of(source));
        putLe32(patch, patch.size() - 4, sw::audit::crc32Of(std::span(patch).first(patch.size() - 4)));
        check(patch, source);
    }
    return 0;
}
