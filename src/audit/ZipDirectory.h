#pragma once

#include "Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace sw::audit {

/** A file inside a zip archive as its central directory describes it. */
struct ZipMember {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint64_t index = 0;
};

/**
 * The files of a zip archive (directory entries left out), from the archive's central
 * directory alone: nothing is inflated. An error names the archive and says why it cannot be
 * read (not a zip, damaged, unreadable).
 */
Result<std::vector<ZipMember>> readZipDirectory(const std::filesystem::path& archive);

/** Inflates one member and hands its bytes to `sink` in order, chunk by chunk. */
Status readZipMember(const std::filesystem::path& archive, std::uint64_t index,
                     const std::function<void(std::span<const std::uint8_t>)>& sink);

/** True when the file name ends with ".zip", case ignored. */
bool isZipName(const std::filesystem::path& file);

}  // namespace sw::audit
