// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace sw {

/**
 * The folder an install puts the audit tool names in for a program binary at `binary`:
 * PREFIX/lib/shelfwarden/tools for PREFIX/bin/program. Empty when that folder does not exist
 * (a program started from its build tree).
 */
std::filesystem::path toolsFolderBeside(const std::filesystem::path& binary);

/** The same folder for the running program. */
std::filesystem::path installedToolsFolder();

}  // namespace sw
