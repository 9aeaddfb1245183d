// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileNames.h"

#include <optional>
#include <string>
#include <string_view>

namespace sw::audit {

using sw::kMaxNameBytes;

/**
 * A name from a DAT made fit to be one file name inside the target folder (fileNameOf, the
 * mapping copy and export use to find the file): "/", "\", control characters and a leading
 * "." become "_", so a name can never reach outside the folder nor hide the file. Nothing
 * when the name is empty or longer than a file name may be.
 */
std::optional<std::string> safeFileName(std::string_view name);

/**
 * A category folder from the category file made safe to join under the target folder
 * (folderNameOf): split at "/", empty and "." parts dropped, each part mapped as a file name.
 * Nothing when a part is "..", so a category can never lead outside the folder. An empty
 * folder gives the empty string.
 */
std::optional<std::string> safeSubdirectory(std::string_view directory);

/** The part of a ROM name after its last "/" or "\": DATs may give ROMs a folder. */
std::string_view lastComponent(std::string_view romName);

/** The name with every blank replaced by the separator (one UTF-8 character), when there is one. */
std::string withSeparator(std::string_view name, std::string_view separator);

/** A name made fit for one line of a report: line ends and other control characters become blanks. */
std::string reportLine(std::string_view name);

}  // namespace sw::audit
