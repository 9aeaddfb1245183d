// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the digest cache's row decoding, as a damaged database would give
// them: a row is read back or refused, never throws or allocates beyond its bytes, and a row
// read back encodes to the very same bytes; the check of its entries' forms never throws.
#include "digest/CachedFile.h"
#include "digest/HashCache.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto row = sw::audit::decodeDigests(bytes);
    if (!row) return 0;
    if (sw::audit::encodeDigests(*row) != bytes) __builtin_trap();
    (void)sw::audit::CachedFile::readsBack(*row);
    return 0;
}
