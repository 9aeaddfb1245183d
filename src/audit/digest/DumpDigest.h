// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"
#include "dat/Digests.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

namespace sw::audit {

/** The size of the header that NES dumps may carry in front of the cartridge data. */
inline constexpr std::uint64_t kNesHeaderSize = 16;

/** True when the bytes begin with the NES header's signature "NES" 0x1A. */
bool startsWithNesHeader(std::span<const std::uint8_t> bytes);

/** The headers a system's dumps may carry in front of the data its DATs describe. */
enum class HeaderKind {
    none,
    /** iNES: 16 bytes starting "NES" 0x1A. */
    nes,
    /** A78: 128 bytes with "ATARI7800" at offset 1. */
    atari7800,
    /** LNX: 64 bytes starting "LYNX". */
    lynx,
    /**
     * A copier's 512 bytes, which carry no signature: asked for only for a dump 512 bytes
     * longer than some ROM, and the hashes decide.
     */
    copier,
};

/** The header's size in bytes. */
std::uint64_t headerSize(HeaderKind kind);

/** The header of that kind at the start of a dump of `totalSize` bytes beginning with `head`. */
bool hasHeader(HeaderKind kind, std::span<const std::uint8_t> head, std::uint64_t totalSize);

/** Size, CRC32 and, when asked, MD5, SHA-1 and SHA-256 of some bytes. */
struct Hashes {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::optional<dat::Md5Digest> md5;
    std::optional<dat::Sha1Digest> sha1;
    std::optional<dat::Sha256Digest> sha256;
};

/** What to compute in the one pass over a dump. */
struct DigestRequest {
    bool md5 = false;
    bool sha1 = false;
    /** The headers the dump may carry: the first found gives `DumpDigest::stripped`. */
    std::vector<HeaderKind> headers;
    /** A Nintendo 64 dump in .v64 or .n64 byte order also gets the hashes of its big-endian form. */
    bool n64ByteOrder = false;
    /** Header bytes (from the DAT) to hash in front of the dump, one `DumpDigest::prefixed` each. */
    std::vector<std::string> prefixes;
    /**
     * MD5 and SHA-1 (as asked) of the dump as it is; false when no ROM could be the whole dump,
     * which then gets its size and CRC32 only.
     */
    bool wholeHashes = true;
    /** SHA-256 too, in every form that gets MD5 and SHA-1. */
    bool sha256 = false;
};

/**
 * Everything one pass over one dump (a file, or a member of an archive) gives: the hashes of
 * its bytes as they are and of the forms it may match a DAT in. A pure function of the bytes
 * and the request, so it may be kept and reused while the bytes do not change.
 */
struct DumpDigest {
    Hashes whole;
    /** The header found, and the hashes of the bytes after it. */
    HeaderKind header = HeaderKind::none;
    std::optional<Hashes> stripped;
    /** The hashes of the big-endian form of a byte-swapped or little-endian N64 dump. */
    std::optional<Hashes> bigEndian;
    /** True for a .v64 (16-bit swapped) dump, false for .n64 (32-bit little-endian); with `bigEndian`. */
    bool byteSwapped = false;
    /** The hashes of prefix + dump, one for each of the request's prefixes, in order. */
    std::vector<Hashes> prefixed;
};

/** Feeds a dump's bytes in order, chunk by chunk, and gives its DumpDigest at the end. */
class DumpHasher {
public:
    /** `expectedSize`: the dump's size as far as it is known beforehand (the copier header needs it). */
    DumpHasher(const DigestRequest& request, std::uint64_t expectedSize);
    ~DumpHasher();
    DumpHasher(const DumpHasher&) = delete;
    DumpHasher& operator=(const DumpHasher&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    DumpDigest finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/** The DumpDigest of a file, read once. Errors name the file. */
Result<DumpDigest> digestFile(const std::filesystem::path& file, const DigestRequest& request);

/** An incremental SHA-1. */
class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    void update(std::span<const std::uint8_t> bytes);
    dat::Sha1Digest digest();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/** SHA-1 of bytes in memory. */
dat::Sha1Digest sha1Of(std::span<const std::uint8_t> bytes);

/** SHA-256 of bytes in memory. */
dat::Sha256Digest sha256Of(std::span<const std::uint8_t> bytes);

/** MD5 of bytes in memory. */
dat::Md5Digest md5Of(std::span<const std::uint8_t> bytes);

/** Reads up to a full buffer from the descriptor, retrying short and interrupted reads; -1 on error. */
ssize_t readFull(int fd, std::uint8_t* buffer, std::size_t size);

}  // namespace sw::audit
