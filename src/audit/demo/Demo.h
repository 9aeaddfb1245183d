// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"

#include <filesystem>
#include <string>

namespace sw::audit {

/**
 * Makes a ready-to-try folder for the desktop program in `dir`: "tools" with a link for every
 * catalogue tool name pointing at `toolBinary` and made-up NES and SNES DATs beside them,
 * "roms/NES" and "roms/SNES" with generated dumps (named, misnamed, zipped, headered, hacked,
 * duplicated, unknown), the category file, another collector's NES Miss list in "friend", and
 * settings.ini and sw.dat with both tools located and the NES folder as the last directory.
 *
 * `dir` must not exist yet or be an empty folder: a folder with anything in it is refused, so
 * nothing of anyone's is overwritten. The demo is built in a hidden folder beside `dir` and
 * renamed into place at the end, so a failure leaves nothing half made. Gives the absolute
 * path of the demo; an error names the folder or file and the reason.
 */
Result<std::filesystem::path> makeDemo(const std::filesystem::path& dir, const std::filesystem::path& toolBinary);

/** What the demo holds and how to start the program in it, for the user who asked for it. */
std::string demoGuide(const std::filesystem::path& dir);

}  // namespace sw::audit
