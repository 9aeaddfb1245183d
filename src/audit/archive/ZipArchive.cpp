// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipArchive.h"

#include "archive/ZipNames.h"

#include "core/LineReader.h"
#include "core/TextUtil.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// Reads a zip from a file or from memory and hands out its members' data. Both ways of opening end
// in readDirectory(), which finds the end record, loads the central directory, checks it and fills
// the member list; an object reaches a caller only when that succeeded. Reading a member then goes
// through dataOffset(), which checks the local header, and on to the sink in chunks of at most 64
// KiB. The bytes come through readAt(), which hides whether a descriptor or a string lies behind
// the archive. The mark check compares the directory's CRC32 with the comment, while the level 9
// check deflates the members again.
constexpr std::uint32_t kEndSignature = 0x06054b50, kEnd64Signature = 0x06064b50, kLocator64Signature = 0x07064b50,
                        kCentralSignature = 0x02014b50, kLocalSignature = 0x04034b50;
// Sizes of the fixed parts only: names, extra fields and comments follow them and are counted
// separately.
constexpr std::size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30;
constexpr std::size_t kChunk = 1 << 16;

// Zip numbers are little-endian: the bytes 0x34 0x12 give 0x1234, whatever the machine's own byte
// order. The caller must have checked that the bytes are there.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift, because p[3] << 24 done as an int could reach the sign
// bit.
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t u64(const std::uint8_t* p) { return u32(p) | static_cast<std::uint64_t>(u32(p + 4)) << 32; }

/** Fills the fields the zip64 extra field stands in for, in the order the format gives them. */
bool applyZip64(std::span<const std::uint8_t> extra, ZipMember& member, bool sizeMissing, bool compressedMissing,
                bool offsetMissing) {
    // Walks the extra blocks, each a 2-byte id and a 2-byte length before its data. A tail of
    // fewer than 4 bytes cannot hold a block and ends the walk.
    while (extra.size() >= 4) {
        const std::uint16_t id = u16(extra.data()), length = u16(extra.data() + 2);
        // The loop condition keeps this subtraction from wrapping below zero.
        if (length > extra.size() - 4) return false;
        if (id == 0x0001) {
            std::span<const std::uint8_t> field = extra.subspan(4, length);
            // The block holds 8-byte values only for the fields that were saturated, so their
            // positions shift. With only the offset missing, the first 8 bytes are the offset;
            // with size and offset missing, the offset is the second value.
            for (auto [missing, target] : {std::pair{sizeMissing, &member.size}, std::pair{compressedMissing, &member.compressedSize},
                                           std::pair{offsetMissing, &member.headerOffset}}) {
                if (!missing) continue;
                if (field.size() < 8) return false;
                *target = u64(field.data());
                field = field.subspan(8);
            }
            return true;
        }
        extra = extra.subspan(4 + length);
    }
    // Without a zip64 block the entry is fine only if no field was waiting for one.
    return !sizeMissing && !compressedMissing && !offsetMissing;
}

}  // namespace

// The name must be longer than the suffix, so a file called just ".zip" does not count, while
// "a.ZIP" does.
bool isZipName(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.size() > 4 && equalsIgnoreCase(std::string_view(name).substr(name.size() - 4), ".zip");
}

Error ZipArchive::error(std::string_view reason) const {
    return Error{m_path.string() + ": not a readable zip archive: " + std::string(reason)};
}

// Fills the whole buffer or fails; there is no partial success. The range is checked against
// m_size by subtraction, since offset + count could wrap around with offsets taken from a damaged
// archive.
bool ZipArchive::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const {
    if (offset > m_size || count > m_size - offset) return false;
    // An empty range inside the archive succeeds without touching `into`. The level 9 comparison
    // relies on this when deflate has put out nothing yet.
    if (count == 0) return true;
    if (!m_fd) {
        std::memcpy(into, m_bytes.data() + offset, count);
        return true;
    }
    std::size_t got = 0;
    while (got < count) {
        // pread takes its own offset and leaves the descriptor's position alone, so objects
        // sharing m_fd do not disturb one another.
        const ssize_t n = ::pread(m_fd->get(), into + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before the size measured at opening, so it has shrunk since
        // and counts as a failure.
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

Result<ZipArchive> ZipArchive::open(const fs::path& archive) {
    auto fd = std::make_shared<FileHandle>(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd->valid()) return openError(archive);
    struct stat st {};
    if (::fstat(fd->get(), &st) != 0) return openError(archive, "cannot read");
    // The size is taken once here, and the later bounds checks are made against it.
    ZipArchive zip(archive, std::move(fd), {}, static_cast<std::uint64_t>(st.st_size));
    if (Status read = zip.readDirectory(); !read) return read.error();
    return zip;
}

Result<ZipArchive> ZipArchive::fromBytes(std::string bytes, const fs::path& name) {
    // The size is read before the string is moved away, as a moved-from string no longer has a
    // dependable length.
    const std::uint64_t size = bytes.size();
    ZipArchive zip(name, nullptr, std::move(bytes), size);
    if (Status read = zip.readDirectory(); !read) return read.error();
    return zip;
}

// Works from the back of the file: end record, zip64 records if needed, directory, then the
// entries. Each size and offset is checked before it is used to allocate or read, so a false value
// ends in an error and not in a huge buffer.
Status ZipArchive::readDirectory() {
    // The end record sits in the last 22 bytes plus a comment of up to 65535 bytes.
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(m_size, kEndSize + 0xffff));
    if (tailSize < kEndSize) return error("too short to be an archive");
    std::vector<std::uint8_t> tail(tailSize);
    const std::uint64_t tailStart = m_size - tailSize;
    if (!readAt(tailStart, tail.data(), tail.size())) return error("cannot read its end");
    // The search runs backwards from the last place a 22-byte record fits. The extra 1 is taken
    // off again by the loop's own decrement before the first look. A signature counts only if the
    // comment length it gives also fits in the tail, which passes over many chance matches inside
    // a comment.
    std::size_t at = tailSize - kEndSize + 1;
    bool found = false;
    while (at-- > 0)
        if (u32(&tail[at]) == kEndSignature && at + kEndSize + u16(&tail[at + 20]) <= tailSize) {
            found = true;
            break;
        }
    if (!found) return error("no end of central directory");
    const std::uint8_t* end = &tail[at];
    std::uint64_t entries = u16(end + 10), cdSize = u32(end + 12), cdOffset = u32(end + 16);
    if (u16(end + 4) != 0 || u16(end + 6) != 0) return error("archives split over several files are not read");
    // A saturated value says that the real one is in the zip64 record. One is enough to take all
    // three from there.
    if (entries == 0xffff || cdSize == 0xffffffff || cdOffset == 0xffffffff) {
        const std::uint64_t endAt = tailStart + at;
        std::uint8_t locator[20], end64[56];
        // The locator is looked for in the 20 bytes right before the end record; its value at byte
        // 8 is the zip64 record's offset.
        if (endAt < sizeof locator || !readAt(endAt - sizeof locator, locator, sizeof locator) ||
            u32(locator) != kLocator64Signature)
            return error("no zip64 end of central directory");
        if (!readAt(u64(locator + 8), end64, sizeof end64) || u32(end64) != kEnd64Signature)
            return error("damaged zip64 end of central directory");
        entries = u64(end64 + 32);
        cdSize = u64(end64 + 40);
        cdOffset = u64(end64 + 48);
    }
    if (cdOffset > m_size || cdSize > m_size - cdOffset) return error("the central directory lies outside the file");
    // An entry takes at least 46 bytes, so a directory of 100 bytes can hold no more than 2. This
    // also bounds the reserve() further down by the real size of the file.
    if (entries > cdSize / kCentralSize) return error("the central directory is too short for its entries");
    std::vector<std::uint8_t> cd(static_cast<std::size_t>(cdSize));
    if (!readAt(cdOffset, cd.data(), cd.size())) return error("cannot read the central directory");
    m_comment.assign(reinterpret_cast<const char*>(end + kEndSize), u16(end + 20));
    // Taken over the directory's raw bytes, since marked() compares it with the number in the
    // comment.
    m_directoryCrc = static_cast<std::uint32_t>(::crc32_z(::crc32(0, nullptr, 0), cd.data(), cd.size()));
    std::uint64_t firstHeader = cdOffset;

    std::size_t pos = 0;
    m_members.reserve(static_cast<std::size_t>(entries));
    for (std::uint64_t i = 0; i < entries; ++i) {
        // pos stays at or below cd.size(), so the subtraction cannot wrap. An entry's fixed part
        // must be there before its fields are read.
        if (cd.size() - pos < kCentralSize || u32(&cd[pos]) != kCentralSignature) return error("damaged central directory");
        const std::uint8_t* e = &cd[pos];
        const std::size_t nameLength = u16(e + 28), extraLength = u16(e + 30), commentLength = u16(e + 32);
        // The three lengths have 16 bits each, so their sum cannot overflow; the check covers
        // name, extra field and comment at once.
        if (cd.size() - pos - kCentralSize < nameLength + extraLength + commentLength) return error("damaged central directory");
        ZipMember member;
        // Counts folder entries too, so it can be larger than the member's place in m_members.
        // ZipWriter finds its source members by this number.
        member.index = i;
        member.flags = u16(e + 8);
        member.method = u16(e + 10);
        member.crc = u32(e + 16);
        member.compressedSize = u32(e + 20);
        member.size = u32(e + 24);
        member.headerOffset = u32(e + 42);
        // The one place a name is read from a directory: whatever reads a member takes it from here.
        const std::string_view stored(reinterpret_cast<const char*>(e + kCentralSize), nameLength);
        const bool utf8Flag = (member.flags & kZipUtf8Flag) != 0;
        member.name = decodedZipName(stored, utf8Flag);
        // One name stored otherwise settles the answer for the archive. The test comes before
        // folder entries are dropped, so their names count as well.
        if (m_namesAsWritten && !(storedZipName(member.name) == StoredZipName{std::string(stored), utf8Flag})) m_namesAsWritten = false;
        const std::span<const std::uint8_t> extra(e + kCentralSize + nameLength, extraLength);
        // The flags are worked out before the call and passed by value, so filling one field
        // cannot change whether another is seen as missing.
        if (!applyZip64(extra, member, member.size == 0xffffffff, member.compressedSize == 0xffffffff,
                        member.headerOffset == 0xffffffff))
            return error("damaged zip64 field of " + member.name);
        pos += kCentralSize + nameLength + extraLength + commentLength;
        // Folder entries take part here, so an archive that starts with a folder's header is not
        // mistaken for one with a prefix.
        firstHeader = std::min(firstHeader, member.headerOffset);
        // A folder entry is left out; an entry named like a folder that carries data is a member.
        if ((member.name.empty() || member.name.back() == '/') && member.size == 0) continue;
        m_members.push_back(std::move(member));
    }

    // The smallest header offset, or the directory's own offset if there are no entries. If it is
    // 512, then 512 bytes lie in front of the first header.
    m_prefixed = firstHeader > 0;

    // Each piece of data must fit before the next one and before the directory. Entries that
    // name the same local header are allowed: they are read once.
    const auto groups = distinctData(m_members);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const ZipMember& first = m_members[groups[g].front()];
        for (std::size_t alias : groups[g]) {
            // Entries sharing a header are read once for the whole group, which holds only if they
            // agree on method, sizes and CRC32.
            const ZipMember& other = m_members[alias];
            if (other.compressedSize != first.compressedSize || other.method != first.method || other.size != first.size ||
                other.crc != first.crc)
                return error("entries " + first.name + " and " + other.name + " share data but disagree about it");
        }
        // Groups come sorted by offset, so the next group's header is the end of this one's room.
        // With a header at 0 and 100 compressed bytes, the next header may start at 130 or later,
        // as the local header takes at least 30.
        const std::uint64_t limit = g + 1 < groups.size() ? m_members[groups[g + 1].front()].headerOffset : cdOffset;
        if (first.headerOffset > limit || first.compressedSize > limit - first.headerOffset ||
            limit - first.headerOffset - first.compressedSize < kLocalSize)
            return error("the data of " + first.name + " overlaps what follows it");
    }
    return success();
}

bool ZipArchive::marked() const {
    char expected[32];
    // Eight upper-case hex digits padded with zeros: a CRC of 0x1A2B gives
    // "TORRENTZIPPED-00001A2B". The 22 characters and the terminator fit in the buffer, and the
    // comment must match exactly.
    std::snprintf(expected, sizeof expected, "TORRENTZIPPED-%08X", static_cast<unsigned>(m_directoryCrc));
    return !m_prefixed && m_comment == expected;
}

bool ZipArchive::torrentZipped() const { return marked() && m_namesAsWritten; }

Error ZipArchive::memberError(const ZipMember& member, std::string_view reason) const {
    return Error{m_path.string() + ": cannot read " + member.name + " in the archive: " + std::string(reason)};
}

// The common gate before a member's data is touched: it refuses encrypted members (flag bit 0) and
// methods other than stored (0) and deflate (8).
Result<std::uint64_t> ZipArchive::dataOffset(const ZipMember& member) const {
    if (member.flags & 1) return memberError(member, "it is encrypted");
    if (member.method != 0 && member.method != 8)
        return memberError(member, "compression method " + std::to_string(member.method) + " is not read");
    std::uint8_t local[kLocalSize];
    if (!readAt(member.headerOffset, local, sizeof local) || u32(local) != kLocalSignature) return memberError(member, "no local header");
    // The name and extra lengths come from the local header, as its extra field may differ from
    // the directory's. A header at 100 with a 5-byte name and no extra field puts the data at 135.
    const std::uint64_t offset = member.headerOffset + kLocalSize + u16(local + 26) + u16(local + 28);
    if (offset > m_size || member.compressedSize > m_size - offset) return memberError(member, "its data lies outside the file");
    if (member.method == 0 && member.compressedSize != member.size) return memberError(member, "stored with two different sizes");
    return offset;
}

// Only the bounds are checked here, not the CRC32, and the sink may already hold some chunks when
// a later read fails.
Status ZipArchive::readDeflated(const ZipMember& member, const ChunkSink& sink) {
    const auto offset = dataOffset(member);
    if (!offset) return offset.error();
    if (member.method != 8) return memberError(member, "it is not deflated");
    std::vector<std::uint8_t> in(kChunk);
    for (std::uint64_t done = 0; done < member.compressedSize;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), member.compressedSize - done));
        if (!readAt(*offset + done, in.data(), n)) return memberError(member, "cannot read its data");
        sink(std::span<const std::uint8_t>(in.data(), n));
        done += n;
    }
    return success();
}

// The sink receives chunks before the CRC32 can be known, so what it got counts only once this
// returns success. Stored and deflated data go through the same emit step, which keeps the size
// and checksum.
Status ZipArchive::read(const ZipMember& member, const ChunkSink& sink) {
    const auto memberError = [&](std::string_view reason) { return this->memberError(member, reason); };
    const auto offset = dataOffset(member);
    if (!offset) return offset.error();
    const std::uint64_t dataOffset = *offset;
    // Counted once the member's header has passed, so stored members and reads that fail later are
    // included.
    ++m_inflations;

    std::vector<std::uint8_t> in(kChunk), out(kChunk);
    z_stream z{};
    // Negative window bits mean raw deflate without a zlib header or trailer, which is how zip
    // stores it.
    if (member.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) return memberError("out of memory");
    // Frees zlib's state on each way out of the function. For a stored member inflateInit2 was not
    // called, so there is nothing to end.
    struct Ender {
        z_stream* z;
        bool active;
        ~Ender() {
            if (active) inflateEnd(z);
        }
    } ender{&z, member.method == 8};

    std::uint64_t readSoFar = 0, produced = 0;
    std::uint32_t crc = 0;
    bool streamEnd = false;
    // With a size of 100 and 90 bytes already out, a piece of 20 is refused before the sink sees
    // it. As produced never passes member.size, the subtraction cannot wrap.
    const auto emit = [&](const std::uint8_t* bytes, std::size_t n) -> bool {
        // Never more than the directory promises: a member cannot inflate without bound.
        if (n > member.size - produced) return false;
        produced += n;
        crc = static_cast<std::uint32_t>(::crc32_z(crc, bytes, n));
        sink(std::span<const std::uint8_t>(bytes, n));
        return true;
    };
    while (readSoFar < member.compressedSize && !streamEnd) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), member.compressedSize - readSoFar));
        if (!readAt(dataOffset + readSoFar, in.data(), n)) return memberError("cannot read its data");
        readSoFar += n;
        if (member.method == 0) {
            if (!emit(in.data(), n)) return memberError("larger than the directory says");
            continue;
        }
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
        // One input chunk can expand to many output buffers, so inflate is called until the input
        // is used up or the stream ends.
        while (z.avail_in > 0 && !streamEnd) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = ::inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) streamEnd = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR) return memberError("damaged deflate data");
            const std::size_t got = out.size() - z.avail_out;
            if (!emit(out.data(), got)) return memberError("larger than the directory says");
            // No progress is possible with what is left, so the outer loop must bring more input.
            if (rc == Z_BUF_ERROR && got == 0) break;
        }
    }
    // The compressed bytes have run out without an end mark. inflate may still hold output because
    // the last buffer was full, so it is drained until the stream ends or nothing more comes.
    if (member.method == 8 && !streamEnd && member.compressedSize > 0) {
        // The last input may still hold output that did not fit.
        for (;;) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = ::inflate(&z, Z_FINISH);
            const std::size_t got = out.size() - z.avail_out;
            if (!emit(out.data(), got)) return memberError("larger than the directory says");
            if (rc == Z_STREAM_END) {
                streamEnd = true;
                break;
            }
            if (got == 0) break;
        }
        if (!streamEnd) return memberError("its deflate data ends too soon");
    }
    // Too many bytes were already refused by emit, so a difference here means too few.
    if (produced != member.size) return memberError("smaller than the directory says");
    if (crc != member.crc) return memberError("its CRC32 differs from the directory's (damaged)");
    return success();
}

// Inflates the member, deflates it again with fixed settings and compares the result with the
// stored data piece by piece. Neither form is held in memory whole. Errors simply give false.
bool ZipArchive::deflatedAtLevel9(const ZipMember& member) {
    const auto offset = dataOffset(member);
    if (!offset || member.method != 8) return false;
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    struct Ender {
        z_stream* z;
        ~Ender() { deflateEnd(z); }
    } ender{&z};
    std::vector<std::uint8_t> out(kChunk), stored(kChunk);
    std::uint64_t compared = 0;
    bool same = true;
    // Deflates the bytes and holds what comes out against the data in the file, as it comes.
    const auto pump = [&](const std::uint8_t* bytes, std::size_t n, int flush) {
        z.next_in = const_cast<std::uint8_t*>(bytes);
        z.avail_in = static_cast<uInt>(n);
        int rc = Z_OK;
        // A full output buffer means deflate may have more to give. When finishing, the loop goes
        // on until the stream has ended.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = ::deflate(&z, flush);
            const std::size_t produced = out.size() - z.avail_out;
            // Z_BUF_ERROR is not a failure here: it comes when the previous call filled the buffer
            // exactly and nothing is left. The length test comes before the read, so the
            // comparison stays within this member's data.
            if (rc == Z_STREAM_ERROR || produced > member.compressedSize - compared ||
                !readAt(*offset + compared, stored.data(), produced) || std::memcmp(out.data(), stored.data(), produced) != 0) {
                same = false;
                return;
            }
            compared += produced;
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    // The sink cannot stop the reader, so after a mismatch the remaining chunks are just ignored.
    const Status read = this->read(member, [&](std::span<const std::uint8_t> bytes) {
        if (same) pump(bytes.data(), bytes.size(), Z_NO_FLUSH);
    });
    if (!read || !same) return false;
    // deflate holds back data until it is told to finish, so the last piece can be compared only
    // now.
    pump(nullptr, 0, Z_FINISH);
    // The lengths must match too: extra stored bytes after a matching stream would otherwise go
    // unnoticed.
    return same && compared == member.compressedSize;
}

// Entries with the same header share their data, so testing the first of a group answers for the
// rest. An archive without members gives true.
bool ZipArchive::deflatedAsMarked() {
    for (const std::vector<std::size_t>& group : distinctData(m_members))
        if (!deflatedAtLevel9(m_members[group.front()])) return false;
    return true;
}

// The map sorts by offset, and indices are added in rising order. Offsets 90, 0, 90 give the
// groups {1} and {0, 2}.
std::vector<std::vector<std::size_t>> distinctData(const std::vector<ZipMember>& members) {
    std::map<std::uint64_t, std::vector<std::size_t>> byOffset;
    for (std::size_t i = 0; i < members.size(); ++i) byOffset[members[i].headerOffset].push_back(i);
    std::vector<std::vector<std::size_t>> groups;
    groups.reserve(byOffset.size());
    for (auto& [offset, entries] : byOffset) groups.push_back(std::move(entries));
    return groups;
}

Result<std::vector<ZipMember>> readZipDirectory(const fs::path& archive) {
    auto zip = ZipArchive::open(archive);
    if (!zip) return zip.error();
    // The list is returned as a copy, because the archive it belongs to ends with this function.
    return zip->members();
}

}  // namespace sw::audit
