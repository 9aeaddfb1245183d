// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatchMaking.h"

#include "AuditFixture.h"

namespace sw::audit::test {

namespace {

/** The variable-length number of BPS and UPS. */
void appendNumber(std::string& out, std::uint64_t value) {
    // Seven bits at a time, lowest first, with the high bit set on the last byte. For 200, 200 &
    // 0x7f is 0x48 and 1 is left, which the decrement makes 0, so the bytes are 48 80.
    for (;;) {
        const std::uint8_t x = value & 0x7f;
        value >>= 7;
        if (value == 0) {
            out += static_cast<char>(0x80 | x);
            return;
        }
        out += static_cast<char>(x);
        // A further byte already says that the value is at least 128, so one is taken off. Without
        // it the reader, which adds it back, would get another number.
        --value;
    }
}

void appendLe32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
}

// Highest byte first, as IPS wants it. Bits that do not fit in `bytes` are dropped silently, so
// offsets must stay below 2^24 and lengths below 2^16.
void appendBe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xff);
}

// The order is fixed: CRC32 of the source, of the target, then of the patch with those two already
// in it. A given `targetCrc` replaces the real one while the patch's own CRC32 stays right.
std::string withTrailer(std::string patch, std::string_view source, std::string_view target, std::optional<std::uint32_t> targetCrc) {
    appendLe32(patch, crcOf(source));
    appendLe32(patch, targetCrc.value_or(crcOf(target)));
    appendLe32(patch, crcOf(patch));
    return patch;
}

}  // namespace

std::string ipsPatch(const std::vector<IpsRecord>& records, std::optional<std::uint32_t> truncateTo) {
    std::string patch = "PATCH";
    for (const IpsRecord& r : records) {
        appendBe(patch, r.offset, 3);
        // Empty bytes mark a run: a length of zero tells the reader that a two-byte count and one
        // value follow.
        if (r.bytes.empty()) {
            appendBe(patch, 0, 2);
            appendBe(patch, r.runLength, 2);
            patch += r.runValue;
        } else {
            appendBe(patch, static_cast<std::uint32_t>(r.bytes.size()), 2);
            patch += r.bytes;
        }
    }
    patch += "EOF";
    if (truncateTo) appendBe(patch, *truncateTo, 3);
    return patch;
}

std::string bpsPatch(std::string_view source, std::string_view target, const std::vector<BpsAction>& actions,
                     std::optional<std::uint32_t> targetCrc) {
    std::string patch = "BPS1";
    appendNumber(patch, source.size());
    appendNumber(patch, target.size());
    // The length of the metadata, of which there is none.
    appendNumber(patch, 0);
    for (const BpsAction& a : actions) {
        // The low two bits hold the kind and the rest the length less one: length 5 gives 4 << 2 =
        // 16 plus the kind. A length of 0 would wrap around, so an action needs at least one byte.
        appendNumber(patch, (a.length - 1) << 2 | static_cast<std::uint64_t>(a.kind));
        if (a.kind == BpsAction::Kind::targetRead) patch += a.bytes;
        if (a.kind == BpsAction::Kind::sourceCopy || a.kind == BpsAction::Kind::targetCopy) {
            const std::uint64_t distance = static_cast<std::uint64_t>(a.relative < 0 ? -a.relative : a.relative);
            // The sign goes into the lowest bit, below the distance: -900 becomes 900 * 2 + 1 =
            // 1801.
            appendNumber(patch, distance << 1 | (a.relative < 0 ? 1 : 0));
        }
    }
    return withTrailer(std::move(patch), source, target, targetCrc);
}

// The simplest patch: one action that carries the whole target, which must therefore not be empty.
std::string bpsPatch(std::string_view source, std::string_view target) {
    return bpsPatch(source, target, {{BpsAction::Kind::targetRead, target.size(), 0, std::string(target)}});
}

// Has a header and a trailer but no actions, so a reader gets past the CRC32 of the patch and
// meets the claimed size.
std::string bpsClaiming(std::string_view source, std::uint64_t targetSize) {
    std::string patch = "BPS1";
    appendNumber(patch, source.size());
    appendNumber(patch, targetSize);
    appendNumber(patch, 0);
    return withTrailer(std::move(patch), source, {}, 0);
}

std::string upsPatch(std::string_view source, std::string_view target) {
    std::string patch = "UPS1";
    appendNumber(patch, source.size());
    appendNumber(patch, target.size());
    // Past the end of a string a byte counts as zero, so where the target is longer, its own bytes
    // go into the patch.
    const auto at = [](std::string_view bytes, std::size_t i) { return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0; };
    std::size_t last = 0;
    for (std::size_t pos = 0; pos < target.size();) {
        if ((at(source, pos) ^ at(target, pos)) == 0) {
            ++pos;
            continue;
        }
        // Distance in equal bytes since the last block: if byte 5 alone differs, this is 5,
        // followed by the XOR of that byte and a zero.
        appendNumber(patch, pos - last);
        while (pos < target.size() && (at(source, pos) ^ at(target, pos)) != 0) {
            patch += static_cast<char>(at(source, pos) ^ at(target, pos));
            ++pos;
        }
        patch += '\0';
        // The closing zero also stands for the equal byte that ended the block, so that byte is
        // stepped over and the next distance counts from behind it. A block that runs to the
        // target's end leaves `pos` one past it, which ends the loop.
        last = ++pos;
    }
    return withTrailer(std::move(patch), source, target, std::nullopt);
}

}  // namespace sw::audit::test
