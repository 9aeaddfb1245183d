// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dat/Dat.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw::dat {

/** One ROM's fields as a DAT spells them, before they are checked. */
struct RomFields {
    std::string_view name, size, crc, md5, sha1, status, header, sha256 = {};
};

/**
 * The ROM the fields describe, or nothing for one the audit cannot match (a "nodump", or no
 * CRC). A field that is not of its form gives the reason in `problem`.
 */
std::optional<DatRom> romOf(const RomFields& fields, std::string& problem);

/** "FILE:LINE: what", the line being the one of `offset` in the text; no line for a negative offset. */
Error datError(const std::filesystem::path& file, std::string_view text, std::ptrdiff_t offset, std::string_view what);

/** Reads Logiqx XML (a <datafile> or <mame> root); ends early with stoppedError() once `stop` is set. */
Result<DatContent> readXmlDat(const std::string& text, const std::filesystem::path& file, const std::atomic<bool>* stop = nullptr);

/** Reads the clrmamepro text format; ends early with stoppedError() once `stop` is set. */
Result<DatContent> readTextDat(std::string_view text, const std::filesystem::path& file, const std::atomic<bool>* stop = nullptr);

/** True every few thousand games when `stop` is set: the readers look at the flag that often. */
inline bool stopSeen(const std::atomic<bool>* stop, std::size_t games) {
    return stop && games % 1024 == 0 && stop->load(std::memory_order_relaxed);
}

/** True for a flag attribute or token that says yes. */
bool isYes(std::string_view value);

}  // namespace sw::dat
