// SPDX-License-Identifier: GPL-3.0-or-later
#include "DumpDigest.h"

#include "core/FileHandle.h"
#include "core/LineReader.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace sw::audit {

using namespace sw::dat;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 1 << 20;
/** Enough of a dump's first bytes to recognise every header and byte order. */
constexpr std::size_t kHeadNeeded = 10;

// One buffer for each thread, allocated at its first use and then reused for every file. Its
// contents last only until the next digestFile() on the same thread.
std::vector<std::uint8_t>& threadBuffer() {
    static thread_local std::vector<std::uint8_t> buffer(kChunk);
    return buffer;
}

/** The running hashes of one form of a dump. */
class HashState {
public:
    HashState(bool md5, bool sha1, bool sha256) : m_md5(md5), m_sha1(sha1), m_sha256(sha256) {
        // Only the contexts asked for are started. update() and finish() test the same flags, so
        // these must not change once set.
        if (m_md5) md5_init(&m_md5ctx);
        if (m_sha1) sha1_init(&m_sha1ctx);
        if (m_sha256) sha256_init(&m_sha256ctx);
    }
    /** The digests a request asks of every form; `whole` for the dump as it is. */
    HashState(const DigestRequest& r, bool whole)
        : HashState(r.md5 && (!whole || r.wholeHashes), r.sha1 && (!whole || r.wholeHashes), r.sha256 && (!whole || r.wholeHashes)) {}
    void update(std::span<const std::uint8_t> bytes) {
        m_hashes.size += bytes.size();
        // The running CRC starts at 0, zlib's initial value, and is carried from chunk to chunk.
        // crc32_z takes a size_t length, which the plain crc32 does not.
        m_hashes.crc = static_cast<std::uint32_t>(::crc32_z(m_hashes.crc, bytes.data(), bytes.size()));
        if (m_md5) md5_update(&m_md5ctx, bytes.size(), bytes.data());
        if (m_sha1) sha1_update(&m_sha1ctx, bytes.size(), bytes.data());
        if (m_sha256) sha256_update(&m_sha256ctx, bytes.size(), bytes.data());
    }
    // Call once for each state: nettle resets a context when it gives its digest, so a second call
    // would pair the old size and CRC32 with hashes of no bytes.
    Hashes finish() {
        if (m_md5) {
            Md5Digest d{};
            md5_digest(&m_md5ctx, d.size(), d.data());
            m_hashes.md5 = d;
        }
        if (m_sha1) {
            Sha1Digest d{};
            sha1_digest(&m_sha1ctx, d.size(), d.data());
            m_hashes.sha1 = d;
        }
        if (m_sha256) {
            Sha256Digest d{};
            sha256_digest(&m_sha256ctx, d.size(), d.data());
            m_hashes.sha256 = d;
        }
        return m_hashes;
    }

private:
    bool m_md5, m_sha1, m_sha256;
    md5_ctx m_md5ctx{};
    sha1_ctx m_sha1ctx{};
    sha256_ctx m_sha256ctx{};
    Hashes m_hashes;
};

// A view, not a copy: the string must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

bool startsWithNesHeader(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 'N' && bytes[1] == 'E' && bytes[2] == 'S' && bytes[3] == 0x1A;
}

std::uint64_t headerSize(HeaderKind kind) {
    switch (kind) {
        case HeaderKind::nes: return 16;
        case HeaderKind::atari7800: return 128;
        case HeaderKind::lynx: return 64;
        case HeaderKind::copier: return 512;
        case HeaderKind::none: break;
    }
    return 0;
}

bool hasHeader(HeaderKind kind, std::span<const std::uint8_t> head, std::uint64_t totalSize) {
    // The dump must be longer than the header, so that at least one byte is left after it: 16
    // bytes are never a headered NES dump, 17 may be.
    if (kind == HeaderKind::none || totalSize <= headerSize(kind)) return false;
    switch (kind) {
        case HeaderKind::nes: return startsWithNesHeader(head);
        // The signature ends at byte 10 (offset 1 plus 9 characters), which is why kHeadNeeded may
        // not be smaller.
        case HeaderKind::atari7800: return head.size() >= 10 && std::memcmp(head.data() + 1, "ATARI7800", 9) == 0;
        case HeaderKind::lynx: return head.size() >= 4 && std::memcmp(head.data(), "LYNX", 4) == 0;
        // With no signature to test, any dump over 512 bytes passes. As decide() takes the first
        // kind that fits, a request that lists this one before others hides them.
        case HeaderKind::copier: return true;
        case HeaderKind::none: break;
    }
    return false;
}

// `whole` and `prefixed` take every chunk directly. `stripped` and `bigEndian` exist only once
// decide() has seen the first bytes, which wait in `head` until then.
struct DumpHasher::State {
    DigestRequest request;
    std::uint64_t expectedSize;
    HashState whole;
    std::vector<HashState> prefixed;
    std::vector<std::uint8_t> head;
    bool decided = false;
    HeaderKind header = HeaderKind::none;
    std::optional<HashState> stripped;
    // Header bytes still to be left out, counted down across chunks.
    std::uint64_t skipLeft = 0;
    /** 2 for .v64 (swap each pair), 4 for .n64 (reverse each word), 0 for neither. */
    std::size_t unit = 0;
    std::optional<HashState> bigEndian;
    // The bytes of a swap unit that a chunk boundary has cut, kept for the next chunk.
    std::uint8_t carry[4]{};
    std::size_t carried = 0;
    std::vector<std::uint8_t> swapped;

    State(const DigestRequest& r, std::uint64_t size)
        : request(r), expectedSize(size), whole(r, true) {
        // Each prefix is hashed before any byte of the dump, and counts in the size: 16 bytes
        // before a dump of 40960 give 40976.
        for (const std::string& prefix : request.prefixes) {
            prefixed.emplace_back(r, false);
            prefixed.back().update(bytesOf(prefix));
        }
    }

    // Runs once, from update() when enough bytes are there or from finish() for a shorter dump. It
    // chooses the extra forms and then feeds them the bytes held back.
    void decide() {
        decided = true;
        for (HeaderKind kind : request.headers)
            if (hasHeader(kind, head, expectedSize)) {
                header = kind;
                stripped.emplace(request, false);
                skipLeft = headerSize(kind);
                break;
            }
        if (request.n64ByteOrder && head.size() >= 4) {
            // Both orders lead to the same big-endian start: 37 80 40 12 swapped in pairs, and 40
            // 12 37 80 reversed as one word, each become 80 37 12 40.
            static constexpr std::uint8_t kV64[4] = {0x37, 0x80, 0x40, 0x12}, kN64[4] = {0x40, 0x12, 0x37, 0x80};
            if (std::memcmp(head.data(), kV64, 4) == 0) unit = 2;
            if (std::memcmp(head.data(), kN64, 4) == 0) unit = 4;
            if (unit) bigEndian.emplace(request, false);
        }
        // The held bytes have reached only `whole` and `prefixed`, so they are replayed here,
        // ahead of the rest of the chunk.
        const std::vector<std::uint8_t> pending = std::move(head);
        head.clear();
        feedForms(pending);
    }

    void feedForms(std::span<const std::uint8_t> bytes) {
        if (stripped) {
            // A header may span several calls: for 16 bytes, the 10 held ones are skipped first,
            // and 6 more come off the next chunk.
            const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(skipLeft, bytes.size()));
            skipLeft -= skip;
            stripped->update(bytes.subspan(skip));
        }
        if (bigEndian) {
            swapped.clear();
            for (const std::uint8_t b : bytes) {
                carry[carried++] = b;
                if (carried == unit) {
                    // Writing the unit backwards serves both cases: two bytes are swapped, four
                    // are reversed.
                    for (std::size_t i = unit; i-- > 0;) swapped.push_back(carry[i]);
                    carried = 0;
                }
            }
            bigEndian->update(swapped);
        }
    }
};

DumpHasher::DumpHasher(const DigestRequest& request, std::uint64_t expectedSize)
    : m_state(std::make_unique<State>(request, expectedSize)) {}
DumpHasher::~DumpHasher() = default;

void DumpHasher::update(std::span<const std::uint8_t> bytes) {
    State& s = *m_state;
    // These take the chunk before `bytes` is cut down below, since they need all of it.
    s.whole.update(bytes);
    for (HashState& p : s.prefixed) p.update(bytes);
    if (!s.decided) {
        // With chunks of 4 and then 20 bytes, the first only fills `head`; the second gives 6
        // more, decide() feeds those 10, and the other 14 go on to feedForms().
        const std::size_t take = std::min(kHeadNeeded - s.head.size(), bytes.size());
        s.head.insert(s.head.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (s.head.size() < kHeadNeeded) return;
        s.decide();
    }
    s.feedForms(bytes);
}

DumpDigest DumpHasher::finish() {
    State& s = *m_state;
    // A dump of fewer than 10 bytes never reached the decision in update(), so it is made with
    // what there is.
    if (!s.decided) s.decide();
    DumpDigest digest;
    digest.whole = s.whole.finish();
    for (HashState& p : s.prefixed) digest.prefixed.push_back(p.finish());
    // A header the size promised but the bytes did not hold is no header.
    if (s.stripped && digest.whole.size > headerSize(s.header)) {
        digest.header = s.header;
        digest.stripped = s.stripped->finish();
    }
    // Left-over bytes mean the length is no multiple of the unit, and the form is not given: 4098
    // bytes in units of 4 leave 2.
    if (s.bigEndian && s.carried == 0) {
        digest.bigEndian = s.bigEndian->finish();
        digest.byteSwapped = s.unit == 2;
    }
    return digest;
}

Result<DumpDigest> digestFile(const fs::path& file, const DigestRequest& request) {
    const FileHandle fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return openError(file);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // The hasher needs the size beforehand to judge headers. Seeking also turns away what has no
    // position, such as a pipe, and the offset must be back at 0 before reading.
    const off_t size = ::lseek(fd.get(), 0, SEEK_END);
    if (size < 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) return openError(file, "cannot read");
    DumpHasher hasher(request, static_cast<std::uint64_t>(size));
    std::vector<std::uint8_t>& buffer = threadBuffer();
    for (;;) {
        const ssize_t n = readFull(fd.get(), buffer.data(), buffer.size());
        if (n < 0) return openError(file, "cannot read");
        // Zero comes only at the end of the file; a short last chunk is hashed and followed by one
        // more read. The digest's size counts the bytes read, not the size found above.
        if (n == 0) break;
        hasher.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    }
    return hasher.finish();
}

struct Sha1::State {
    sha1_ctx ctx;
};

Sha1::Sha1() : m_state(std::make_unique<State>()) { sha1_init(&m_state->ctx); }
// Defined here because unique_ptr needs the complete State to destroy it, and the header only
// declares it.
Sha1::~Sha1() = default;

void Sha1::update(std::span<const std::uint8_t> bytes) { sha1_update(&m_state->ctx, bytes.size(), bytes.data()); }

// nettle resets the context here, so later updates start a new SHA-1.
Sha1Digest Sha1::digest() {
    Sha1Digest d{};
    sha1_digest(&m_state->ctx, d.size(), d.data());
    return d;
}

Sha1Digest sha1Of(std::span<const std::uint8_t> bytes) {
    Sha1 sha;
    sha.update(bytes);
    return sha.digest();
}

Sha256Digest sha256Of(std::span<const std::uint8_t> bytes) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), bytes.data());
    Sha256Digest d{};
    sha256_digest(&ctx, d.size(), d.data());
    return d;
}

Md5Digest md5Of(std::span<const std::uint8_t> bytes) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes.size(), bytes.data());
    Md5Digest d{};
    md5_digest(&ctx, d.size(), d.data());
    return d;
}

// Fewer bytes than asked means the end of the file, not an interruption. An error after some bytes
// were read still gives -1, and those bytes are not reported.
ssize_t readFull(int fd, std::uint8_t* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace sw::audit
