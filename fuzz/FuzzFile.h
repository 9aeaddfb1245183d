// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/**
 * A scratch directory for one fuzzing process, and a file in it holding the input bytes. The
 * directory goes when the process exits, a run that ends at its time limit included.
 */
const std::filesystem::path& fuzzDir();
std::filesystem::path writeFuzzFile(const char* name, const std::uint8_t* data, std::size_t size);

/** The text cut at LF into lines, each at most `maxLine` bytes (so reference checks stay cheap). */
std::vector<std::string> fuzzLines(std::string_view text, std::size_t maxLine);
