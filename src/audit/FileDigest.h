#pragma once

#include "Dat.h"
#include "Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace sw::audit {

/** The size of the header that NES dumps may carry in front of the cartridge data. */
inline constexpr std::uint64_t kNesHeaderSize = 16;

/** True when the bytes begin with the NES header's signature "NES" 0x1A. */
bool startsWithNesHeader(std::span<const std::uint8_t> bytes);

/** CRC32 of a file, and of the file without its NES header when it has one and it was asked for. */
struct FileDigest {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    /** CRC32 of the bytes after the 16-byte header; set only for a file with the header. */
    std::optional<std::uint32_t> headerlessCrc;
};

/**
 * Reads a file once and gives its CRC32 (zlib's) and size. With `nesHeader`, a file that
 * begins with the NES signature also gets the CRC32 of what follows its 16-byte header, from
 * the same pass. Errors name the file.
 */
Result<FileDigest> digestFile(const std::filesystem::path& file, bool nesHeader);

/** SHA-1 of a file from byte `offset` to its end. */
Result<Sha1Digest> sha1File(const std::filesystem::path& file, std::uint64_t offset = 0);

/** An incremental SHA-1. */
class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    void update(std::span<const std::uint8_t> bytes);
    Sha1Digest digest();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/** SHA-1 of bytes in memory. */
Sha1Digest sha1Of(std::span<const std::uint8_t> bytes);

}  // namespace sw::audit
