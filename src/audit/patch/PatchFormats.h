// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw::audit {

/** The patch formats the tool applies, told apart by their first bytes ("PATCH", "BPS1", "UPS1"). */
enum class PatchFormat { ips, bps, ups };

/** The format's name as messages give it ("IPS"...). */
std::string formatName(PatchFormat format);

/** The format of a patch by its signature, or nothing when it is none of the three. */
std::optional<PatchFormat> patchFormatOf(std::span<const std::uint8_t> patch);

/**
 * What a patch says of itself before it is applied: for BPS and UPS the sizes and CRC32s of
 * the source and the target it was made for (their patch CRC32 already checked); IPS carries
 * none of them.
 */
struct PatchHeader {
    PatchFormat format = PatchFormat::ips;
    std::optional<std::uint64_t> sourceSize, targetSize;
    std::optional<std::uint32_t> sourceCrc, targetCrc;
};

/**
 * Reads a patch's signature and, for BPS and UPS, its sizes and the three CRC32s at its end;
 * the patch's own CRC32 must match its bytes. The error says why (not a patch, truncated,
 * damaged), without a file name: the caller names the file.
 */
Result<PatchHeader> readPatchHeader(std::span<const std::uint8_t> patch);

/**
 * The largest target a patch may write for a source of `sourceSize` bytes: 64 MiB, or 16 times
 * the source when that is more.
 */
std::uint64_t patchSizeLimit(std::uint64_t sourceSize);

/**
 * Applies a patch to the source's bytes and gives the target's. Every record is checked to lie
 * inside the patch, the source and the target; a target larger than patchSizeLimit(source) is
 * refused before it is made. BPS and UPS: the source's size and CRC32 must be the ones the patch
 * was made for, and the target's CRC32 the one it promises. IPS: records (RLE ones included)
 * up to "EOF", then an optional 3-byte length the target is cut or extended to. Pure: the error
 * names no file.
 */
Result<std::vector<std::uint8_t>> applyPatch(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source);

/** The CRC32 of some bytes (zlib's). */
std::uint32_t crc32Of(std::span<const std::uint8_t> bytes);

}  // namespace sw::audit
