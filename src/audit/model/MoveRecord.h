// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sw::audit {

/**
 * A move to another file system is a copy, then the removal of the source: between the two a
 * hidden record beside the target (".NAME" + this mark + the writer's id) names both ends, so
 * that a run killed there is finished by the next one.
 */
inline constexpr std::string_view kMoveRecordMark = ".swmove-";

/** True for the name of such a record. */
inline bool isMoveRecordName(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with('.') && name.find(kMoveRecordMark) != std::string::npos;
}

/**
 * True for the hidden name of a temporary file of a run: an archive or a copy being written
 * (".NAME.swtmp-" + the writer's id, start time and a random part) or a member spilled for an
 * archive (".swspill-"). The sweep removes those whose writer is gone.
 */
inline bool isRunTemporaryName(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with('.') && (name.find(".swtmp-") != std::string::npos || name.find(".swspill-") != std::string::npos);
}

}  // namespace sw::audit
