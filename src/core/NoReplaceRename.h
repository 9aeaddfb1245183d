// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <filesystem>

namespace sw {

/**
 * Moves a file to a new name in the same file system, failing when the new name is taken: the
 * file there is never replaced. The error names both files.
 */
Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace sw
