// SPDX-License-Identifier: GPL-3.0-or-later
#include "TorrentZip.h"

#include "archive/ZipNames.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace sw::audit {

namespace {

// Writes a zip front to back into a descriptor. add() and addDeflated() both call begin(), which
// writes the local header and lists the entry, then pass the data on, then call end(), which
// patches the compressed size into that header; finish() turns the list into the central directory
// and end records. m_offset counts the bytes written and supplies the offsets, so nothing else may
// move the descriptor meanwhile. Nothing is rolled back: once an add fails past its name check,
// its entry stays listed and finish() must not follow.
constexpr std::uint32_t kLocalSignature = 0x04034b50, kCentralSignature = 0x02014b50, kEndSignature = 0x06054b50,
                        kEnd64Signature = 0x06064b50, kLocator64Signature = 0x07064b50;
// 24 December 1996, 23:32:00 in the zip format's date and time words.
constexpr std::uint16_t kDosDate = (16 << 9) | (12 << 5) | 24;
// Hours start at bit 11 and minutes at bit 5; the low five bits count seconds in steps of two and
// are 0 here. 47104 + 1024 gives 48128.
constexpr std::uint16_t kDosTime = (23 << 11) | (32 << 5);
constexpr std::uint16_t kMaxCompression = 2;
constexpr std::uint16_t kVersion = 20, kVersionZip64 = 45;
constexpr std::uint32_t kFull32 = 0xffffffff;
constexpr std::size_t kLocalSize = 30, kChunk = 1 << 16;

// Low byte first, as zip fields are stored. Bits above the sixteenth are dropped silently, so a
// value too big for its field has to be replaced by the all-ones marker before the call.
void put16(std::string& out, std::uint64_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, std::uint64_t v) {
    put16(out, v & 0xffff);
    put16(out, (v >> 16) & 0xffff);
}
void put64(std::string& out, std::uint64_t v) {
    put32(out, v & kFull32);
    put32(out, v >> 32);
}
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string lowered(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::optional<std::string> refusedMemberName(std::string_view name) {
    if (name.empty()) return "an empty name";
    // The header keeps the name's length in 16 bits.
    if (name.size() > 0xffff) return "a name longer than a zip entry may have";
    for (std::size_t i = 0; i < name.size();) {
        if (isControl(static_cast<unsigned char>(name[i]))) return "a control character in the name";
        const std::size_t n = utf8SequenceLength(name.substr(i));
        if (n == 0) return "a name that is not UTF-8";
        i += n;
    }
    return std::nullopt;
}

std::string mappedMemberName(std::string_view name) {
    std::string out;
    // The limit is tested before each step, so the result ends on a whole character and is at most
    // 0xff00 + 3 bytes long, below the 0xffff that refusedMemberName() allows. Each bad byte
    // becomes its own "_": "a", 0x01, "b" gives "a_b".
    for (std::size_t i = 0; i < name.size() && out.size() < 0xff00;) {
        const std::size_t n = utf8SequenceLength(name.substr(i));
        if (n == 0 || (n == 1 && isControl(static_cast<unsigned char>(name[i])))) {
            out += '_';
            ++i;
        } else {
            out.append(name.substr(i, n));
            i += n;
        }
    }
    return out.empty() ? "_" : out;
}

bool torrentZipOrder(std::string_view a, std::string_view b) {
    const std::string la = lowered(a), lb = lowered(b);
    // "a.bin" comes before "B.bin", since "a" < "b" once lowered. "A" and "a" tie when lowered,
    // and the original bytes put "A" first, so two different names never compare as equal.
    return la != lb ? la < lb : a < b;
}

Error TorrentZipWriter::error(const std::string& reason) const { return Error{m_path.string() + ": " + reason}; }

bool TorrentZipWriter::write(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const char*>(bytes);
    // m_failed is never reset: after one failure each later call with bytes to write does nothing
    // and returns false. Short writes are continued, and m_offset grows only by what was really
    // written.
    while (count > 0 && !m_failed) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            break;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
        m_offset += static_cast<std::uint64_t>(n);
    }
    return !m_failed;
}

Status TorrentZipWriter::begin(const std::string& name, std::uint64_t size, std::uint32_t crc) {
    if (const auto refused = refusedMemberName(name)) return error("cannot take a member with " + *refused);
    // 0xffffffff itself is the marker for "see the zip64 field", so a size of 4294967295 already
    // needs zip64 while 4294967294 does not. The choice is made here from the plain size alone,
    // because the header's length cannot change once data follows it.
    const bool zip64 = size >= kFull32;
    StoredZipName stored = storedZipName(name);
    std::string header;
    put32(header, kLocalSignature);
    put16(header, zip64 ? kVersionZip64 : kVersion);
    put16(header, stored.utf8 ? kMaxCompression | kZipUtf8Flag : kMaxCompression);
    put16(header, 8);
    put16(header, kDosTime);
    put16(header, kDosDate);
    put32(header, crc);
    put32(header, zip64 ? kFull32 : 0);  // the compressed size, filled in once known
    put32(header, zip64 ? kFull32 : size);
    put16(header, stored.bytes.size());
    // 4 bytes of id and length, then two 8-byte sizes: 20 in all. A local header's zip64 field
    // must hold both sizes even if only one is too big.
    put16(header, zip64 ? 20 : 0);
    header += stored.bytes;
    if (zip64) {
        put16(header, 1);
        put16(header, 16);
        put64(header, size);
        put64(header, 0);  // the compressed size, filled in once known
    }
    // Listed before the header is written, while m_offset is still the place where that header
    // starts.
    m_entries.push_back(Entry{name, std::move(stored), size, 0, m_offset, crc});
    if (!write(header.data(), header.size())) return error(std::string("cannot be written: ") + std::strerror(errno));
    return success();
}

Status TorrentZipWriter::end(std::uint64_t compressed) {
    Entry& entry = m_entries.back();
    const bool zip64 = entry.size >= kFull32;
    // Deflate can make data slightly larger, so a member just under the limit may pass it once
    // compressed, and its header has no 8-byte field to hold the result.
    if (!zip64 && compressed >= kFull32) return error(entry.name + " does not fit a zip entry without zip64 fields");
    entry.compressedSize = compressed;
    // The compressed size, now known, into the local header.
    std::string patch;
    zip64 ? put64(patch, compressed) : put32(patch, compressed);
    // In the fixed header the compressed size follows 4 bytes of signature, five 2-byte fields and
    // the 4-byte CRC32: 18. With zip64 it follows the name, the field's id and length (4) and the
    // plain size (8): 30 + name + 12. pwrite() leaves the file position alone, so the next member
    // still lands at m_offset; the descriptor must not be in append mode, where Linux ignores the
    // given offset.
    const std::uint64_t at = entry.offset + (zip64 ? kLocalSize + entry.stored.bytes.size() + 12 : 18);
    if (::pwrite(m_fd, patch.data(), patch.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(patch.size()))
        return error(std::string("cannot be written: ") + std::strerror(errno));
    return success();
}

Status TorrentZipWriter::add(const std::string& name, std::uint64_t size, std::uint32_t crc, const MemberFeed& feed,
                             CrcCheck check) {
    if (const Status begun = begin(name, size, crc); !begun) return begun;
    z_stream z{};
    // Negative window bits make zlib emit raw deflate data without its own header and checksum,
    // which is what zip method 8 holds.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return error("out of memory");
    struct Ender {
        z_stream* z;
        ~Ender() { deflateEnd(z); }
    } ender{&z};
    std::vector<unsigned char> out(kChunk);
    std::uint64_t given = 0, compressed = 0;
    uLong crcSoFar = ::crc32(0, nullptr, 0);
    bool tooMuch = false;
    const auto pump = [&](const unsigned char* bytes, std::size_t n, int flush) {
        z.next_in = const_cast<unsigned char*>(bytes);
        z.avail_in = static_cast<uInt>(n);
        int rc = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = ::deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                m_failed = true;
                return;
            }
            const std::size_t produced = out.size() - z.avail_out;
            compressed += produced;
            if (!write(out.data(), produced)) return;
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    const Status fed = feed([&](std::span<const std::uint8_t> bytes) {
        // The sink returns nothing and so cannot stop the feed; after a failure or an excess it
        // just ignores the remaining chunks, and the checks after the feed report the error.
        if (m_failed || tooMuch) return;
        // `given` never exceeds `size`, so the subtraction cannot wrap.
        if (bytes.size() > size - given) {
            tooMuch = true;
            return;
        }
        given += bytes.size();
        if (check == CrcCheck::writer) crcSoFar = ::crc32_z(crcSoFar, bytes.data(), bytes.size());
        for (std::size_t at = 0; at < bytes.size() && !m_failed; at += kChunk)
            pump(bytes.data() + at, std::min(kChunk, bytes.size() - at), Z_NO_FLUSH);
    });
    if (!fed) return fed.error();
    if (m_failed) return error(std::string("cannot be written: ") + std::strerror(errno));
    if (tooMuch || given != size || (check == CrcCheck::writer && static_cast<std::uint32_t>(crcSoFar) != crc))
        return error("the bytes given for " + name + " are not the ones asked for");
    // Even an empty member needs this call: it writes the closing block, so 0 bytes of data become
    // 2 bytes of deflate output.
    pump(nullptr, 0, Z_FINISH);
    if (m_failed) return error(std::string("cannot be written: ") + std::strerror(errno));
    return end(compressed);
}

Status TorrentZipWriter::addDeflated(const std::string& name, std::uint64_t size, std::uint32_t crc, std::uint64_t compressedSize,
                                     const MemberFeed& deflated) {
    if (const Status begun = begin(name, size, crc); !begun) return begun;
    std::uint64_t given = 0;
    const Status fed = deflated([&](std::span<const std::uint8_t> bytes) {
        if (m_failed || bytes.size() > compressedSize - given) {
            given = compressedSize + 1;
            return;
        }
        given += bytes.size();
        write(bytes.data(), bytes.size());
    });
    if (!fed) return fed.error();
    if (m_failed) return error(std::string("cannot be written: ") + std::strerror(errno));
    // Only the count is checked; `size` and `crc` go into the headers as the caller gave them.
    if (given != compressedSize) return error("the deflated bytes given for " + name + " are not the ones asked for");
    return end(compressedSize);
}

Status TorrentZipWriter::finish() {
    std::string directory;
    for (const Entry& e : m_entries) {
        const bool bigSize = e.size >= kFull32, bigCompressed = e.compressedSize >= kFull32, bigOffset = e.offset >= kFull32;
        std::string extra;
        // Unlike the local header, the directory's zip64 field holds just the values that do not
        // fit, in this fixed order. A small member at offset 5 GiB gets 8 bytes of data, an extra
        // length of 12, and the marker in its offset field alone.
        if (bigSize) put64(extra, e.size);
        if (bigCompressed) put64(extra, e.compressedSize);
        if (bigOffset) put64(extra, e.offset);
        put32(directory, kCentralSignature);
        put16(directory, 0);
        put16(directory, extra.empty() ? kVersion : kVersionZip64);
        put16(directory, e.stored.utf8 ? kMaxCompression | kZipUtf8Flag : kMaxCompression);
        put16(directory, 8);
        put16(directory, kDosTime);
        put16(directory, kDosDate);
        put32(directory, e.crc);
        put32(directory, bigCompressed ? kFull32 : e.compressedSize);
        put32(directory, bigSize ? kFull32 : e.size);
        put16(directory, e.stored.bytes.size());
        put16(directory, extra.empty() ? 0 : extra.size() + 4);
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, bigOffset ? kFull32 : e.offset);
        directory += e.stored.bytes;
        if (!extra.empty()) {
            put16(directory, 1);
            put16(directory, extra.size());
            directory += extra;
        }
    }
    const std::uint64_t start = m_offset, count = m_entries.size(), length = directory.size();
    // Covers the directory's bytes alone, so it can be computed before the end records that carry
    // it in the comment are built.
    const auto crc = static_cast<std::uint32_t>(::crc32_z(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(directory.data()),
                                                          directory.size()));
    std::string end;
    const bool zip64 = count >= 0xffff || length >= kFull32 || start >= kFull32;
    if (zip64) {
        // The zip64 end record comes straight after the directory, and the locator below has to
        // point at it.
        const std::uint64_t end64At = start + length;
        put32(end, kEnd64Signature);
        // The record's length without its own first 12 bytes (signature and this field): 56 - 12 =
        // 44.
        put64(end, 44);
        put16(end, 0);
        put16(end, kVersionZip64);
        put32(end, 0);
        put32(end, 0);
        put64(end, count);
        put64(end, count);
        put64(end, length);
        put64(end, start);
        put32(end, kLocator64Signature);
        put32(end, 0);
        put64(end, end64At);
        put32(end, 1);
    }
    char comment[32];
    std::snprintf(comment, sizeof comment, "TORRENTZIPPED-%08X", static_cast<unsigned>(crc));
    put32(end, kEndSignature);
    put16(end, 0);
    put16(end, 0);
    // The classic end record is always written; a value that does not fit is replaced by all ones,
    // which sends readers to the zip64 record. These limits must match those in `zip64` above, or
    // a marker would have no record behind it.
    put16(end, count >= 0xffff ? 0xffff : count);
    put16(end, count >= 0xffff ? 0xffff : count);
    put32(end, length >= kFull32 ? kFull32 : length);
    put32(end, start >= kFull32 ? kFull32 : start);
    put16(end, std::strlen(comment));
    end += comment;
    if (!write(directory.data(), directory.size()) || !write(end.data(), end.size()))
        return error(std::string("cannot be written: ") + std::strerror(errno));
    return success();
}

}  // namespace sw::audit
