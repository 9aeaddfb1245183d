/*
 * Reads files in 1 MiB chunks and computes their CRC32, size and SHA-1. The two file functions
 * work alike: open the file, fill the calling thread's buffer with readFull until it gives 0, and
 * feed each chunk to the hash. They share that one buffer, so a chunk must be used up before the
 * next read on the same thread. Sha1 wraps nettle's context and serves both files and bytes in
 * memory.
 */
#include "FileDigest.h"

#include "FileHandle.h"
#include "LineReader.h"

#include <nettle/sha1.h>
#include <zlib.h>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 1 << 20;

std::uint32_t crcUpdate(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(::crc32_z(crc, bytes.data(), bytes.size()));
}

/** Reads up to a full buffer, retrying short reads; -1 on error. */
ssize_t readFull(int fd, std::uint8_t* buffer, std::size_t size) {
    // Because short reads are joined here, a result smaller than the buffer means the end of the
    // file was reached. digestFile depends on this: it looks for the header in the first chunk
    // only, and a first read of 10 bytes would hide it.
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

// Allocated on a thread's first call and kept until the thread ends, so hashing many files does
// not allocate each time.
std::vector<std::uint8_t>& threadBuffer() {
    static thread_local std::vector<std::uint8_t> buffer(kChunk);
    return buffer;
}

}  // namespace

bool startsWithNesHeader(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 'N' && bytes[1] == 'E' && bytes[2] == 'S' && bytes[3] == 0x1A;
}

Result<FileDigest> digestFile(const fs::path& file, bool nesHeader) {
    const FileHandle fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return openError(file);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<std::uint8_t>& buffer = threadBuffer();
    FileDigest digest;
    std::uint32_t headCrc = 0, tailCrc = 0;
    bool first = true, headered = false;
    for (;;) {
        const ssize_t n = readFull(fd.get(), buffer.data(), buffer.size());
        if (n < 0) return openError(file, "cannot read");
        if (n == 0) break;
        std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(n));
        if (first) {
            first = false;
            // The header's CRC and the rest's are kept apart and joined at the end, so the
            // file is read once for both answers.
            headered = nesHeader && bytes.size() > kNesHeaderSize && startsWithNesHeader(bytes);
            // A file of exactly 16 bytes does not count as headered, so the part after the header
            // is never empty.
            if (headered) {
                headCrc = crcUpdate(0, bytes.first(kNesHeaderSize));
                bytes = bytes.subspan(kNesHeaderSize);
            }
        }
        tailCrc = crcUpdate(tailCrc, bytes);
        // Counts n and not bytes.size(), which is 16 short for the first chunk of a headered file.
        digest.size += static_cast<std::uint64_t>(n);
    }
    if (headered) {
        digest.headerlessCrc = tailCrc;
        // crc32_combine needs the length of the second part: 40960 for a headered file of 40976
        // bytes.
        digest.crc = static_cast<std::uint32_t>(
            ::crc32_combine(headCrc, tailCrc, static_cast<z_off_t>(digest.size - kNesHeaderSize)));
    } else {
        digest.crc = tailCrc;
    }
    return digest;
}

struct Sha1::State {
    sha1_ctx ctx;
};

Sha1::Sha1() : m_state(std::make_unique<State>()) { sha1_init(&m_state->ctx); }
Sha1::~Sha1() = default;

void Sha1::update(std::span<const std::uint8_t> bytes) { sha1_update(&m_state->ctx, bytes.size(), bytes.data()); }

Sha1Digest Sha1::digest() {
    Sha1Digest d{};
    // nettle resets the context here, so a later update starts a new hash.
    sha1_digest(&m_state->ctx, d.size(), d.data());
    return d;
}

Sha1Digest sha1Of(std::span<const std::uint8_t> bytes) {
    Sha1 sha;
    sha.update(bytes);
    return sha.digest();
}

Result<Sha1Digest> sha1File(const fs::path& file, std::uint64_t offset) {
    const FileHandle fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return openError(file);
    // Seeking past the end succeeds; the first read then gives 0 and the result is the SHA-1 of no
    // bytes.
    if (offset > 0 && ::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return openError(file, "cannot read");
    std::vector<std::uint8_t>& buffer = threadBuffer();
    Sha1 sha;
    for (;;) {
        const ssize_t n = readFull(fd.get(), buffer.data(), buffer.size());
        if (n < 0) return openError(file, "cannot read");
        if (n == 0) break;
        sha.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    }
    return sha.digest();
}

}  // namespace sw::audit
