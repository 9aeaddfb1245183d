// SPDX-License-Identifier: GPL-3.0-or-later
#include "TorrentZipCheck.h"

#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace sw::audit::test {

namespace {

// Reads zip files as raw bytes, with no zip library, so that an archive writer can be judged
// independently of its own reader. The checker starts from the end record, finds the central
// directory through it, then walks the central entries while following the local entries and their
// data in step. Names are decoded to UTF-8 for sorting and messages, and each member is inflated
// and deflated again to compare the bytes. Two further helpers patch an existing archive and renew
// its mark, which has to come last because it covers the directory's bytes.
std::uint64_t le(std::string_view s, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    // Goes from the last byte to the first, so the bytes 50 4B 05 06 give 0x06054b50. The index is
    // not checked, so the range must lie within s.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::string lower(std::string s) {
    // Only ASCII letters change; the bytes of a multi-byte UTF-8 character are all 0x80 or above
    // and pass through untouched.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

/** `text` converted by iconv from one code set to another; nothing when a character has no place in the other. */
bool converted(const char* to, const char* from, std::string_view text, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in(text);
    // Four bytes for each input byte cover the longest UTF-8 character, so running out of room is
    // not a cause of failure here.
    out.assign(text.size() * 4 + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const bool whole = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    // After a failure this leaves the part converted so far, so out is only meaningful when the
    // result is true.
    out.resize(out.size() - outLeft);
    return whole;
}

bool isAscii(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

/**
 * What an entry's stored name reads as in UTF-8, by the format: code page 437 without bit 11,
 * UTF-8 with it, and whether the flags are the ones the format gives the name: 2 for an ASCII
 * name and for one code page 437 spells, 0x802 for any other. Bit 11 is also taken for a name
 * whose code page 437 bytes are themselves UTF-8 of another name (which a reader taking such
 * bytes for UTF-8 would misread): that name is kept in UTF-8 too.
 */
std::string readName(std::string_view stored, std::uint64_t flags, bool& flagsRight) {
    std::string name;
    if (flags & 0x800) {
        std::string cp437;
        // Converting UTF-8 to itself serves as a validity check, because iconv stops at a
        // malformed sequence.
        const bool valid = converted("UTF-8", "UTF-8", stored, name);
        const bool spelled = converted("CP437", "UTF-8", stored, cp437);
        std::string back;
        // Bit 11 is right for a non-ASCII name that code page 437 lacks, or whose code page 437
        // bytes happen to be valid UTF-8. For example, ├⌐ would be stored as C3 A9, which reads as
        // é, so it stays in UTF-8; é alone would be 82, which is not UTF-8, so the bit is wrong
        // there.
        flagsRight = valid && !isAscii(stored) && (!spelled || converted("UTF-8", "UTF-8", cp437, back));
        if (!valid) name = std::string(stored);
        return name;
    }
    flagsRight = true;
    if (!converted("UTF-8", "CP437", stored, name)) name = std::string(stored);
    return name;
}

/** Raw deflate of all of `data` at level 9, window 15, memory level 8, default strategy, in one call. */
std::string deflated(const std::string& data) {
    z_stream z{};
    // A negative window size makes zlib leave out its header and trailer, as zip members hold bare
    // deflate data.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Even empty input deflates to two bytes, so an empty result marks a failure and cannot match
    // a real stream.
    out.resize(rc == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

/** Raw inflate of `data`; nothing when it is not a whole deflate stream of at most `limit` bytes. */
bool inflated(std::string_view data, std::uint64_t limit, std::string& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    // The spare byte lets a stream that is one byte too long show up as a wrong size in the
    // caller, and keeps the buffer from being empty for an empty member.
    out.assign(limit + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // Input left over after the end of the stream counts as a failure too.
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    return whole;
}

// One central entry's sizes and offset, first as its 32-bit fields give them, then widened from
// the extra field where they read 0xffffffff. present records that the entry has an extra field.
struct Zip64 {
    std::uint64_t size, compressed, offset;
    bool present = false;
};

}  // namespace

// Broken rules are collected so that one call reports them together, but damage that leaves the
// next offsets unusable ends the check at once.
std::vector<std::string> torrentZipProblems(std::string_view zip) {
    std::vector<std::string> problems;
    const auto fail = [&](std::string text) { problems.push_back(std::move(text)); };
    // The end record sits at the very end with its comment of 22 bytes.
    if (zip.size() < 44 || le(zip, zip.size() - 44, 4) != 0x06054b50) {
        fail("no end record with a 22-byte comment at the end");
        return problems;
    }
    // 44 is the 22-byte end record plus its 22-byte comment: 14 characters of "TORRENTZIPPED-" and
    // 8 hex digits.
    const std::size_t end = zip.size() - 44;
    if (le(zip, end + 20, 2) != 22) fail("the comment length is not 22");
    std::uint64_t entries = le(zip, end + 10, 2), cdSize = le(zip, end + 12, 4), cdOffset = le(zip, end + 16, 4);
    if (le(zip, end + 4, 2) != 0 || le(zip, end + 6, 2) != 0 || le(zip, end + 8, 2) != entries) fail("disk numbers in the end record");
    std::size_t cdEnd = end;
    // A field at its maximum means "see zip64", so exactly 65535 entries already need the larger
    // records.
    const bool needs64 = entries == 0xffff || cdSize == 0xffffffff || cdOffset == 0xffffffff;
    // 76 is the 56-byte zip64 end record plus the 20-byte locator that stands between it and the
    // end record.
    if (end >= 76 && le(zip, end - 20, 4) == 0x07064b50) {
        if (!needs64) fail("zip64 end records where the end record holds every value");
        const std::uint64_t at = le(zip, end - 20 + 8, 8);
        // Comparing at with end - 76 comes first, as the reads after it rely on that position. The
        // record's own size field leaves out its first 12 bytes, hence 44 for 56.
        if (at != end - 76 || le(zip, at, 4) != 0x06064b50 || le(zip, at + 4, 8) != 44) {
            fail("a damaged zip64 end record");
            return problems;
        }
        entries = le(zip, at + 32, 8);
        cdSize = le(zip, at + 40, 8);
        cdOffset = le(zip, at + 48, 8);
        cdEnd = at;
    } else if (needs64) {
        fail("no zip64 end records though the end record cannot hold a value");
        return problems;
    }
    if (cdOffset + cdSize != cdEnd) {
        fail("the central directory does not end where the end records begin");
        return problems;
    }
    char mark[32];
    const std::string_view directory = zip.substr(cdOffset, cdSize);
    std::snprintf(mark, sizeof mark, "TORRENTZIPPED-%08X",
                  static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(directory.data()), static_cast<uInt>(directory.size()))));
    // The digits must be upper case and zero-padded to eight, as the comparison is by exact text.
    if (zip.substr(end + 22) != mark) fail("the comment is not " + std::string(mark));

    // pos steps through the central entries and expectedLocal through the local ones. The latter
    // starts at 0, so nothing may precede the first member.
    std::size_t pos = cdOffset;
    std::uint64_t expectedLocal = 0;
    std::string previous;
    for (std::uint64_t i = 0; i < entries; ++i) {
        if (pos + 46 > cdEnd || le(zip, pos, 4) != 0x02014b50) {
            fail("a damaged central entry");
            return problems;
        }
        const std::size_t nameLength = le(zip, pos + 28, 2), extraLength = le(zip, pos + 30, 2);
        // The raw bytes are kept beside the decoded name because the local entry must repeat them
        // exactly.
        const std::string stored(zip.substr(pos + 46, nameLength));
        bool flagsRight = false;
        const std::string name = readName(stored, le(zip, pos + 8, 2), flagsRight);
        const auto entryFail = [&](const std::string& text) { fail(name + ": " + text); };
        Zip64 big{le(zip, pos + 24, 4), le(zip, pos + 20, 4), le(zip, pos + 42, 4)};
        if (extraLength > 0) {
            // Only the zip64 field, holding exactly the values that do not fit, in the order of the format.
            std::size_t at = pos + 46 + nameLength;
            const std::size_t length = le(zip, at + 2, 2);
            std::size_t want = 0;
            // Only values at 0xffffffff take 8 bytes from the field. If the offset alone
            // overflows, want ends at 8 and the whole extra field is 12 bytes long.
            for (std::uint64_t* v : {&big.size, &big.compressed, &big.offset})
                if (*v == 0xffffffff) {
                    *v = le(zip, at + 4 + want, 8);
                    want += 8;
                }
            if (le(zip, at, 2) != 1 || length + 4 != extraLength || length != want || want == 0) entryFail("an extra field that is not just zip64's");
            big.present = true;
        }
        if (le(zip, pos + 4, 2) != 0) entryFail("version made by is not 0");
        if (le(zip, pos + 6, 2) != (big.present ? 45u : 20u)) entryFail("version needed is not 20 (45 with zip64)");
        const std::uint64_t flags = le(zip, pos + 8, 2);
        if ((flags & ~0x800u) != 2 || !flagsRight)
            entryFail("flags are not 2 (0x802 for a name code page 437 cannot spell, in UTF-8)");
        if (le(zip, pos + 10, 2) != 8) entryFail("not deflated");
        // Time: 23 << 11 | 32 << 5 is 0xbc00. Date: (1996 - 1980) << 9 | 12 << 5 | 24 is 0x2198.
        if (le(zip, pos + 12, 2) != 0xbc00 || le(zip, pos + 14, 2) != 0x2198) entryFail("not dated 1996-12-24 23:32:00");
        if (le(zip, pos + 32, 2) != 0) entryFail("an entry comment");
        if (le(zip, pos + 34, 2) != 0) entryFail("a disk number");
        // The order is strict, so two members of the same name fail as well. Names equal but for
        // case fall back to their bytes: EMPTY.BIN, Empty.bin, empty.bin. Byte order in UTF-8 is
        // also the order of Unicode values, which does not hold for the stored code page 437
        // bytes.
        if (i > 0 && !(lower(previous) < lower(name) || (lower(previous) == lower(name) && previous < name)))
            entryFail("not sorted by lower-cased name after " + previous);
        previous = name;
        const std::uint64_t crc = le(zip, pos + 16, 4);
        // Moved on before the local entry is checked, so the continue after failed data still
        // reaches the next central entry.
        pos += 46 + nameLength + extraLength;

        // The local entry: right after the one before, agreeing with the central one, then its data.
        const std::uint64_t local = big.offset;
        if (local != expectedLocal) entryFail("its local entry is not where the one before ends");
        if (local + 30 > cdOffset || le(zip, local, 4) != 0x04034b50) {
            entryFail("no local entry");
            return problems;
        }
        const std::size_t localName = le(zip, local + 26, 2), localExtra = le(zip, local + 28, 2);
        // A local entry has no offset field, so only the size counts here: a small member beyond 4
        // GiB has version 45 in its central entry and 20 in its local one.
        const bool local64 = big.size >= 0xffffffff;
        if (zip.substr(local + 30, localName) != stored) entryFail("the local entry has another name");
        if (le(zip, local + 4, 2) != (local64 ? 45u : 20u) || le(zip, local + 6, 2) != flags ||
            le(zip, local + 8, 2) != 8 || le(zip, local + 10, 2) != 0xbc00 || le(zip, local + 12, 2) != 0x2198 || le(zip, local + 14, 4) != crc)
            entryFail("the local entry's fields differ from the central entry's");
        std::uint64_t localSize = le(zip, local + 22, 4), localCompressed = le(zip, local + 18, 4);
        if (local64) {
            // 20 bytes are the 4-byte field header and two 8-byte sizes, the inflated size first.
            if (localExtra != 20 || le(zip, local + 30 + localName, 2) != 1 || le(zip, local + 32 + localName, 2) != 16)
                entryFail("the local entry lacks its zip64 sizes");
            else if (localSize != 0xffffffff || localCompressed != 0xffffffff)
                entryFail("the local entry's sizes are not left to zip64");
            localSize = le(zip, local + 34 + localName, 8);
            localCompressed = le(zip, local + 42 + localName, 8);
        } else if (localExtra != 0) {
            entryFail("the local entry has an extra field");
        }
        if (localSize != big.size || localCompressed != big.compressed) entryFail("the local entry's sizes differ");
        const std::uint64_t data = local + 30 + localName + localExtra;
        if (data + big.compressed > cdOffset) {
            entryFail("its data runs into the central directory");
            return problems;
        }
        // Set before the data is inflated, so one bad member does not make the next one look
        // misplaced.
        expectedLocal = data + big.compressed;
        std::string bytes;
        if (!inflated(zip.substr(data, big.compressed), big.size, bytes) || bytes.size() != big.size) {
            entryFail("its data does not inflate to its size");
            continue;
        }
        if (crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) != crc) entryFail("a wrong CRC32");
        // Level 9 alone does not fix the bytes: another deflate implementation may choose other
        // matches, so this holds the data to zlib's own output.
        if (deflated(bytes) != zip.substr(data, big.compressed)) entryFail("its data is not what level 9 deflate makes");
    }
    // Catches directory bytes that the end record's count of entries leaves out.
    if (pos != cdEnd) fail("the central directory holds more than its entries");
    if (expectedLocal != cdOffset) fail("bytes between the last member's data and the central directory");
    return problems;
}

std::string withTorrentZipMark(std::string zip) {
    if (zip.size() < 44 || le(zip, zip.size() - 44, 4) != 0x06054b50) return {};
    // Everything from the directory's offset up to the end record is hashed as the directory, so
    // the archive must have no zip64 end records.
    const std::size_t end = zip.size() - 44, cdOffset = le(zip, end + 16, 4);
    char mark[32];
    std::snprintf(mark, sizeof mark, "TORRENTZIPPED-%08X",
                  static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(zip.data() + cdOffset), static_cast<uInt>(end - cdOffset))));
    // The comment lies outside the hashed bytes and keeps its length, so writing it changes
    // neither the CRC32 nor any offset.
    zip.replace(end + 22, 22, mark);
    return zip;
}

std::string withUtf8FlaggedName(std::string zip, std::string_view placeholder, std::string_view utf8Name) {
    // Equal lengths keep every offset and length field valid; XY, for instance, makes room for the
    // two bytes of é.
    if (zip.size() < 44 || placeholder.size() != utf8Name.size()) return {};
    const std::size_t cdOffset = le(zip, zip.size() - 44 + 16, 4);
    // The only local entry starts at byte 0 and the only central entry at cdOffset; the name and
    // flags sit at different distances in the two.
    for (const std::size_t header : {std::size_t{0}, cdOffset}) {
        const std::size_t flags = header == 0 ? 6 : 8, name = header == 0 ? 30 : 46;
        if (zip.compare(header + name, placeholder.size(), placeholder) != 0) return {};
        zip.replace(header + name, utf8Name.size(), utf8Name);
        // This is the high byte of the little-endian flags, so a low byte of 02 stays and the
        // field becomes 0x802.
        zip[header + flags + 1] = 0x08;
    }
    return withTorrentZipMark(std::move(zip));
}

}  // namespace sw::audit::test
