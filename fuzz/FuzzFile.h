#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

/** A scratch directory for one fuzzing process, and a file in it holding the input bytes. */
const std::filesystem::path& fuzzDir();
std::filesystem::path writeFuzzFile(const char* name, const std::uint8_t* data, std::size_t size);
