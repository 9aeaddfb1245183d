// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

/** How much of a Miss list's first line is looked at. */
inline constexpr std::size_t kMissHeaderLimit = 199;

/** The text every Miss list starts with, leading blank included. */
inline constexpr std::string_view kMissPrefix = " You are missing ";

/** The first line of a list, without its line end, cut to kMissHeaderLimit bytes. */
Result<std::string> readMissHeader(const std::filesystem::path& list);

/**
 * How a list counts games, as its first line ends: " (one game, one ROM: USA,EUR; En)", or a
 * filter alone (" (excluding beta)", " (only USA)"); empty for a list of every game.
 */
std::string missChoice(std::string_view header);

/** True when the header begins with " You are missing " (case significant). */
bool ismisslist(std::string_view header);

/** The run of digits that starts at the header's first digit; nothing when there is none or it exceeds 32 bits. */
std::optional<std::int32_t> missingCount(std::string_view header);

/**
 * The run of digits two characters after the header's first lower-case "f" (the "f" of " of ");
 * nothing when there is no such run or it exceeds 32 bits.
 */
std::optional<std::int32_t> knownCount(std::string_view header);

/**
 * The catalogue short name of the system named after the two numbers and " known ", or the
 * empty string. The last matching name of the table wins; the NES list gives "Nes".
 */
std::string misssystem(std::string_view header);

/** ismisslist of a file's first line. */
Result<bool> ismisslistFile(const std::filesystem::path& list);
/** missingCount of a file's first line; an error naming the file when it holds no usable number. */
Result<std::int32_t> missingCountFile(const std::filesystem::path& list);
/** knownCount of a file's first line; an error naming the file when it holds no usable number. */
Result<std::int32_t> knownCountFile(const std::filesystem::path& list);
/** misssystem of a file's first line. */
Result<std::string> misssystemFile(const std::filesystem::path& list);

/** The error for a first line without a usable count; `what` is "missing" or "known". */
Error countError(const std::filesystem::path& list, std::string_view what);

}  // namespace sw
