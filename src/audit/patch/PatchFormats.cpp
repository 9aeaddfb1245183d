// SPDX-License-Identifier: GPL-3.0-or-later
#include "patch/PatchFormats.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace sw::audit {

namespace {

// Applies IPS, BPS and UPS patches to bytes held in memory and gives failures back as Error
// values. applyPatch first has readPatchHeader tell the format by signature and, for BPS and UPS,
// check the patch's own CRC32 and collect the sizes and CRC32s; it then hands over to one function
// per format. Those read records through a Cursor, which keeps its position between calls, and
// build the target in a vector. BPS and UPS pass checkSource before the target is allocated and
// checkedTarget once it is filled; IPS carries no checksums, so its bounds and the size limit are
// what is tested.
constexpr std::uint64_t kMiB = 1024 * 1024;
/** The three CRC32s at the end of a BPS or UPS patch. */
constexpr std::size_t kCrcTrailer = 12;

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view signature) {
    // The length is compared first so that memcmp does not read past the end of a patch shorter
    // than the signature.
    return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// Reads four bytes, lowest first, without a bounds check: the caller makes sure that at + 4 is
// within the span.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The casts come before the shifts because a byte promotes to a signed int, which a shift by
    // 24 could overflow.
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::string hex8(std::uint32_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(8, '0');
    // Filled from the last digit backwards, so leading zeros stay: 0x1A gives "0000001A".
    for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 15];
    return text;
}

/** Reads a patch front to back, never past `end`. */
class Cursor {
public:
    // `end` may lie before the end of the bytes, which keeps the CRC trailer out of reach; `at`
    // must not be greater than `end`, or left() would wrap round.
    Cursor(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end) : m_bytes(bytes), m_at(at), m_end(end) {}

    std::size_t at() const { return m_at; }
    std::size_t left() const { return m_end - m_at; }
    bool byte(std::uint8_t& out) {
        if (m_at >= m_end) return false;
        out = m_bytes[m_at++];
        return true;
    }
    /** The variable-length number of BPS and UPS; false when it runs out or does not fit 64 bits. */
    bool number(std::uint64_t& out) {
        // Seven bits a byte, lowest first, and the byte with its top bit set is the last. Every
        // byte that is not the last also adds the next shift, so each value has one spelling: 0x80
        // is 0, and 0x00 0x80 is 0 + 128 = 128.
        std::uint64_t value = 0, shift = 1;
        for (int i = 0; i < 10; ++i) {
            std::uint8_t x = 0;
            if (!byte(x)) return false;
            const std::uint64_t part = (x & 0x7f) * shift;
            // Dividing back shows whether the multiplication lost high bits. In the tenth byte
            // shift is 2^63, so a part of 0 or 1 is all that fits.
            if (shift != 0 && part / shift != (x & 0x7fu)) return false;
            if (value > UINT64_MAX - part) return false;
            value += part;
            if (x & 0x80) {
                out = value;
                return true;
            }
            if (shift > (UINT64_MAX >> 7)) return false;
            shift <<= 7;
            if (value > UINT64_MAX - shift) return false;
            value += shift;
        }
        return false;
    }
    // Does no check of its own: callers compare count with left() first. The span points into the
    // patch and copies nothing.
    std::span<const std::uint8_t> take(std::size_t count) {
        const auto part = m_bytes.subspan(m_at, count);
        m_at += count;
        return part;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at, m_end;
};

Error truncated() { return Error{"the patch is truncated"}; }

Error tooLarge(std::uint64_t size, std::uint64_t sourceSize) {
    return Error{"the patch would write " + std::to_string(size) + " bytes, more than the " +
                 std::to_string(patchSizeLimit(sourceSize)) + " allowed for a source of " + std::to_string(sourceSize) + " bytes"};
}

/** The sizes at the start of a BPS or UPS patch (and BPS's metadata, passed over); the cursor stops at the first record. */
Result<PatchHeader> readSizes(std::span<const std::uint8_t> patch, PatchFormat format, Cursor& cursor) {
    PatchHeader header;
    header.format = format;
    std::uint64_t source = 0, target = 0;
    // The order is fixed by the format: source size, target size, then for BPS the length of the
    // metadata.
    if (!cursor.number(source) || !cursor.number(target)) return truncated();
    header.sourceSize = source;
    header.targetSize = target;
    if (format == PatchFormat::bps) {
        std::uint64_t metadata = 0;
        // Compared as 64 bits before the cast below, so a huge length is refused rather than cut
        // down to a small one.
        if (!cursor.number(metadata) || metadata > cursor.left()) return truncated();
        cursor.take(static_cast<std::size_t>(metadata));
    }
    // The trailer holds the CRC32s of the source, the target and the patch, four bytes each, at
    // 12, 8 and 4 bytes from the end. readPatchHeader has already made sure the patch is long
    // enough for these subtractions.
    header.sourceCrc = le32(patch, patch.size() - 12);
    header.targetCrc = le32(patch, patch.size() - 8);
    return header;
}

/** Checks the target's CRC32 against the one the patch promises. */
Result<std::vector<std::uint8_t>> checkedTarget(std::vector<std::uint8_t> target, const PatchHeader& header) {
    // Runs last, when all records are applied. targetCrc is set for BPS and UPS by readSizes, so
    // the optional can be dereferenced here; an IPS header must not come this way.
    const std::uint32_t crc = crc32Of(target);
    if (crc != *header.targetCrc)
        return Error{"the patched bytes have CRC32 " + hex8(crc) + ", not the target's " + hex8(*header.targetCrc) +
                     " the patch promises"};
    return target;
}

Status checkSource(const PatchHeader& header, std::span<const std::uint8_t> source) {
    // The size is compared before the CRC32, which spares reading the whole source when the
    // lengths already differ.
    if (source.size() != *header.sourceSize)
        return Error{"the source has " + std::to_string(source.size()) + " bytes, not the " + std::to_string(*header.sourceSize) +
                     " the patch was made for"};
    if (const std::uint32_t crc = crc32Of(source); crc != *header.sourceCrc)
        return Error{"the source has CRC32 " + hex8(crc) + ", not the " + hex8(*header.sourceCrc) + " the patch was made for"};
    // Must pass before a caller allocates the target, since targetSize is a number the patch
    // itself supplies.
    if (*header.targetSize > patchSizeLimit(source.size())) return tooLarge(*header.targetSize, source.size());
    return success();
}

Result<std::vector<std::uint8_t>> applyIps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source) {
    const std::uint64_t limit = patchSizeLimit(source.size());
    // IPS records overwrite parts of the source, so the target starts as a copy of it and bytes
    // that no record touches stay as they were.
    std::vector<std::uint8_t> target(source.begin(), source.end());
    Cursor cursor(patch, 5, patch.size());
    // Makes room up to `end`, filling any gap with zeros; it does not shrink the target. It runs
    // before each write because resize may move the data, so iterators are taken afterwards.
    const auto grow = [&](std::uint64_t end) -> Status {
        if (end > limit) return tooLarge(end, source.size());
        if (end > target.size()) target.resize(static_cast<std::size_t>(end), 0);
        return success();
    };
    for (;;) {
        if (cursor.left() < 3) return truncated();
        const auto offsetBytes = cursor.take(3);
        // IPS numbers have their highest byte first: 00 01 02 is offset 258.
        const std::uint64_t offset = static_cast<std::uint64_t>(offsetBytes[0]) << 16 | offsetBytes[1] << 8 | offsetBytes[2];
        // The end marker stands where an offset would, so it has to be tested before a size is
        // read.
        if (offset == 0x454f46) break;  // "EOF"
        if (cursor.left() < 2) return truncated();
        const auto sizeBytes = cursor.take(2);
        // A size of 0 is no empty record: it marks a run, whose length and value follow.
        const std::size_t size = static_cast<std::size_t>(sizeBytes[0] << 8 | sizeBytes[1]);
        if (size > 0) {
            if (cursor.left() < size) return truncated();
            if (const Status grown = grow(offset + size); !grown) return grown.error();
            const auto data = cursor.take(size);
            std::copy(data.begin(), data.end(), target.begin() + static_cast<std::ptrdiff_t>(offset));
        } else {
            // A run: two bytes of length, one of value.
            if (cursor.left() < 3) return truncated();
            const auto run = cursor.take(3);
            const std::size_t count = static_cast<std::size_t>(run[0] << 8 | run[1]);
            if (const Status grown = grow(offset + count); !grown) return grown.error();
            std::fill_n(target.begin() + static_cast<std::ptrdiff_t>(offset), count, run[2]);
        }
    }
    if (cursor.left() == 3) {
        // The truncation extension: the target's length after "EOF".
        const auto lengthBytes = cursor.take(3);
        const std::uint64_t length = static_cast<std::uint64_t>(lengthBytes[0]) << 16 | lengthBytes[1] << 8 | lengthBytes[2];
        if (length > limit) return tooLarge(length, source.size());
        // Cuts the target when the length is smaller than what was built, and adds zeros when it
        // is larger.
        target.resize(static_cast<std::size_t>(length), 0);
    } else if (cursor.left() != 0) {
        return Error{"the patch has " + std::to_string(cursor.left()) + " bytes after its end marker, neither none nor a 3-byte length"};
    }
    return target;
}

/** A BPS or UPS patch's records: past its magic and the two sizes its header gives, up to its CRCs. */
Cursor afterSizes(std::span<const std::uint8_t> patch) {
    // readSizes has already read these same numbers without failing, so the results are ignored.
    // For BPS the cursor is left before the metadata length, which applyBps passes over itself.
    Cursor cursor(patch, 4, patch.size() - kCrcTrailer);
    std::uint64_t skipped = 0;
    cursor.number(skipped);
    cursor.number(skipped);
    return cursor;
}

Result<std::vector<std::uint8_t>> applyBps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source,
                                           const PatchHeader& header) {
    if (const Status ok = checkSource(header, source); !ok) return ok.error();
    Cursor cursor = afterSizes(patch);
    std::uint64_t metadata = 0;
    cursor.number(metadata);
    cursor.take(static_cast<std::size_t>(metadata));

    const std::uint64_t size = *header.targetSize;
    std::vector<std::uint8_t> target(static_cast<std::size_t>(size), 0);
    // `out` is where the next action writes and moves on after every action. sourceAt and targetAt
    // belong to the two copy actions and keep their values from one copy to the next of the same
    // kind.
    std::uint64_t out = 0, sourceAt = 0, targetAt = 0;
    const auto relative = [&](std::uint64_t& position, std::uint64_t bound) -> Status {
        std::uint64_t data = 0;
        if (!cursor.number(data)) return truncated();
        // The lowest bit is the sign and the rest the distance: 4 moves forward by 2, 5 moves back
        // by 2. The tests come before the move, so position stays between 0 and bound and neither
        // subtraction wraps.
        const std::uint64_t distance = data >> 1;
        if (data & 1) {
            if (distance > position) return Error{"a copy of the patch starts before the data's first byte"};
            position -= distance;
        } else {
            if (distance > bound - position) return Error{"a copy of the patch starts past the data's end"};
            position += distance;
        }
        return success();
    };
    while (cursor.left() > 0) {
        std::uint64_t data = 0;
        if (!cursor.number(data)) return truncated();
        // The low two bits choose the action and the rest is the length less one: 13 is action 1
        // with (13 >> 2) + 1 = 4 bytes.
        const unsigned action = static_cast<unsigned>(data & 3);
        const std::uint64_t length = (data >> 2) + 1;
        // Subtracting rather than adding avoids overflow with a huge length; `out` does not exceed
        // size, because this test guards every advance.
        if (length > size - out) return Error{"the patch writes past the end of its " + std::to_string(size) + "-byte target"};
        switch (action) {
            case 0:  // SourceRead: the source's bytes at the same place.
                if (out + length > source.size()) return Error{"the patch reads past the end of the source"};
                std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(out), length, target.begin() + static_cast<std::ptrdiff_t>(out));
                break;
            case 1: {  // TargetRead: bytes of the patch.
                if (length > cursor.left()) return truncated();
                const auto bytes = cursor.take(static_cast<std::size_t>(length));
                std::copy(bytes.begin(), bytes.end(), target.begin() + static_cast<std::ptrdiff_t>(out));
                break;
            }
            case 2:  // SourceCopy: bytes of the source from a place relative to the last one.
                if (const Status moved = relative(sourceAt, source.size()); !moved) return moved.error();
                if (length > source.size() - sourceAt) return Error{"the patch reads past the end of the source"};
                std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(sourceAt), length,
                            target.begin() + static_cast<std::ptrdiff_t>(out));
                sourceAt += length;
                break;
            default:  // TargetCopy: bytes already written, one at a time, so that a copy may overlap itself.
                if (const Status moved = relative(targetAt, size); !moved) return moved.error();
                // One byte already written is enough to start from: with targetAt at out - 1, the
                // loop reads each byte it has just written and so repeats the last one `length`
                // times. A block copy would not give that.
                if (targetAt >= out) return Error{"the patch copies target bytes not yet written"};
                for (std::uint64_t i = 0; i < length; ++i) target[out + i] = target[targetAt++];
                break;
        }
        out += length;
    }
    // BPS actions have to cover the whole target; a shorter result would leave zeros that no
    // action wrote.
    if (out != size) return Error{"the patch ends after " + std::to_string(out) + " of its target's " + std::to_string(size) + " bytes"};
    return checkedTarget(std::move(target), header);
}

Result<std::vector<std::uint8_t>> applyUps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source,
                                           const PatchHeader& header) {
    if (const Status ok = checkSource(header, source); !ok) return ok.error();
    Cursor cursor = afterSizes(patch);
    const std::uint64_t size = *header.targetSize;
    // The target starts as the source, cut or filled with zeros to its size; each hunk XORs bytes into it.
    std::vector<std::uint8_t> target(static_cast<std::size_t>(size), 0);
    std::copy_n(source.begin(), std::min<std::uint64_t>(source.size(), size), target.begin());
    std::uint64_t at = 0;
    while (cursor.left() > 0) {
        std::uint64_t skip = 0;
        // A hunk is a count of bytes to leave alone, then XOR bytes up to a zero. From position 0,
        // a skip of 2 followed by 05 00 changes byte 2 and ends at position 4.
        if (!cursor.number(skip)) return truncated();
        if (skip > size - at) return Error{"the patch writes past the end of its " + std::to_string(size) + "-byte target"};
        at += skip;
        for (;;) {
            std::uint8_t x = 0;
            if (!cursor.byte(x)) return truncated();
            if (x == 0) {
                // The closing zero also stands for one unchanged byte, so the position moves past
                // it.
                ++at;
                break;
            }
            if (at >= size) return Error{"the patch writes past the end of its " + std::to_string(size) + "-byte target"};
            // Beyond the source's end the target holds zeros, so the XOR there stores the patch
            // byte itself.
            target[at++] ^= x;
        }
    }
    return checkedTarget(std::move(target), header);
}

}  // namespace

std::string formatName(PatchFormat format) {
    switch (format) {
        case PatchFormat::ips: return "IPS";
        case PatchFormat::bps: return "BPS";
        case PatchFormat::ups: return "UPS";
    }
    // Reached by a value outside the three enumerators; there is no default case, so a compiler
    // can warn when a new format is not handled.
    return "?";
}

std::optional<PatchFormat> patchFormatOf(std::span<const std::uint8_t> patch) {
    if (startsWith(patch, "PATCH")) return PatchFormat::ips;
    if (startsWith(patch, "BPS1")) return PatchFormat::bps;
    if (startsWith(patch, "UPS1")) return PatchFormat::ups;
    return std::nullopt;
}

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t at = 0;
    while (at < bytes.size()) {
        // zlib takes the length as uInt, which can be narrower than size_t, so large data goes in
        // pieces of at most 1 GiB with the running CRC carried along. Empty input gives 0.
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - at, 1u << 30);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(chunk));
        at += chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

std::uint64_t patchSizeLimit(std::uint64_t sourceSize) {
    // The division guards the multiplication by 16 against overflow. Up to a 4 MiB source the 64
    // MiB floor holds; a 10 MiB source allows 160 MiB.
    return std::max<std::uint64_t>(64 * kMiB, sourceSize > UINT64_MAX / 16 ? UINT64_MAX : sourceSize * 16);
}

Result<PatchHeader> readPatchHeader(std::span<const std::uint8_t> patch) {
    const auto format = patchFormatOf(patch);
    if (!format) return Error{"not an IPS, BPS or UPS patch (its first bytes are none of \"PATCH\", \"BPS1\", \"UPS1\")"};
    if (*format == PatchFormat::ips) {
        // The sizes and CRC32s stay empty for IPS, so code using them must first know the format
        // is BPS or UPS.
        PatchHeader header;
        header.format = PatchFormat::ips;
        return header;
    }
    // Signature and trailer need 16 bytes; without this test the subtractions below could wrap.
    if (patch.size() < 4 + kCrcTrailer) return truncated();
    const std::uint32_t stored = le32(patch, patch.size() - 4);
    // The patch's CRC32 covers everything before its own four bytes, the other two CRC32s
    // included.
    if (const std::uint32_t crc = crc32Of(patch.first(patch.size() - 4)); crc != stored)
        return Error{"the patch is damaged or truncated: its bytes have CRC32 " + hex8(crc) + ", not the " + hex8(stored) +
                     " it gives"};
    Cursor cursor(patch, 4, patch.size() - kCrcTrailer);
    return readSizes(patch, *format, cursor);
}

Result<std::vector<std::uint8_t>> applyPatch(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source) {
    // The header is read before anything is applied, so a BPS or UPS patch with a wrong CRC32 is
    // refused before its records are looked at.
    auto header = readPatchHeader(patch);
    if (!header) return header.error();
    switch (header->format) {
        case PatchFormat::ips: return applyIps(patch, source);
        case PatchFormat::bps: return applyBps(patch, source, *header);
        case PatchFormat::ups: return applyUps(patch, source, *header);
    }
    return Error{"unknown patch format"};
}

}  // namespace sw::audit
