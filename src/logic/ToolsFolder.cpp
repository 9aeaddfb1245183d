// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolsFolder.h"

#ifndef SW_TOOLSDIR
// Finds the tools folder from the program's own location; this relative path applies unless the
// build defines another.
#define SW_TOOLSDIR "lib/shelfwarden/tools"
#endif

namespace sw {

namespace fs = std::filesystem;

fs::path toolsFolderBeside(const fs::path& binary) {
    if (binary.empty()) return {};
    // Two steps up lead to the prefix: /usr/bin/program gives /usr/bin, then /usr.
    const fs::path folder = (binary.parent_path().parent_path() / SW_TOOLSDIR).lexically_normal();
    std::error_code ec;
    return fs::is_directory(folder, ec) ? folder : fs::path();
}

fs::path installedToolsFolder() {
    std::error_code ec;
    const fs::path binary = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : toolsFolderBeside(binary);
}

}  // namespace sw
