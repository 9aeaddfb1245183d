#pragma once

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace sw::audit {

/** What reading an archive hands on, member by member, in the archive's order. */
struct ArchiveSink {
    /** A regular file begins: its name in the archive and the size its header gives. */
    std::function<void(const std::string& name, std::uint64_t size)> begin;
    /** The member's bytes, chunk by chunk. */
    std::function<void(std::span<const std::uint8_t> bytes)> data;
    /** The member's bytes are all handed on. */
    std::function<void()> end;
};

/**
 * Reads a 7z or RAR archive (whatever libarchive reads of them) in one streamed pass:
 * nothing is held in memory beyond a buffer, and solid archives are unpacked once. Folders
 * and links inside are skipped. An error names the archive and the reason; an encrypted
 * member is one.
 */
Status readArchive(const std::filesystem::path& archive, const ArchiveSink& sink);

/** True for the names of archives read through readArchive: ".7z" and ".rar", case ignored. */
bool isOtherArchiveName(const std::filesystem::path& file);

}  // namespace sw::audit
