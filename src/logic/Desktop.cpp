// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"

#include <cstdlib>

namespace sw {

std::filesystem::path Desktop::cacheDirectory() {
    // As the XDG base directories say: a relative XDG_CACHE_HOME is passed over.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "shelfwarden";
    return homeDirectory() / ".cache" / "shelfwarden";
}

}  // namespace sw
