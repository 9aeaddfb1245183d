// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::audit::test {

/** An IPS record: `bytes` at `offset`, or with no bytes a run of `runLength` times `runValue` (an RLE record). */
struct IpsRecord {
    std::uint32_t offset = 0;
    std::string bytes;
    std::uint16_t runLength = 0;
    char runValue = 0;
};

/** An IPS patch of the records, "EOF", and the 3-byte length the target is cut to when given. */
std::string ipsPatch(const std::vector<IpsRecord>& records, std::optional<std::uint32_t> truncateTo = {});

/** One action of a BPS patch; `relative` is the move of the copy's place for the two copies. */
struct BpsAction {
    enum class Kind { sourceRead, targetRead, sourceCopy, targetCopy };
    Kind kind = Kind::sourceRead;
    std::uint64_t length = 0;
    std::int64_t relative = 0;
    std::string bytes = {};
};

/**
 * A BPS patch of the actions, which must turn `source` into `target`; the CRC32s are those of
 * the bytes, but for the target's when `targetCrc` gives another.
 */
std::string bpsPatch(std::string_view source, std::string_view target, const std::vector<BpsAction>& actions,
                     std::optional<std::uint32_t> targetCrc = {});

/** A BPS patch of one TargetRead that makes `target` of `source`. */
std::string bpsPatch(std::string_view source, std::string_view target);

/** A BPS patch of no action for `source` that claims a target of `targetSize` bytes, its CRC32s right but the target's. */
std::string bpsClaiming(std::string_view source, std::uint64_t targetSize);

/** A UPS patch from `source` to `target` (which may be longer or shorter): XOR hunks over the differing bytes. */
std::string upsPatch(std::string_view source, std::string_view target);

}  // namespace sw::audit::test
