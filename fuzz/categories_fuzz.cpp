// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as a category file: the fast lookup must give what the plain one
// gives for every name, and every folder must stay inside the collection once mapped.
#include "core/Categories.h"
#include "core/FileNames.h"

#include "FuzzFile.h"

#include <string>

namespace {

/** True when a mapped folder is relative, visible and never steps up: parts joined by "/", ending with "/". */
bool staysInside(const std::string& folder) {
    if (folder.empty()) return true;
    if (folder.front() == '/' || folder.back() != '/') return false;
    std::size_t pos = 0;
    while (pos < folder.size()) {
        const std::size_t end = folder.find('/', pos);
        const std::string_view part = std::string_view(folder).substr(pos, end - pos);
        if (part.empty() || part.front() == '.' || part.find('\\') != std::string_view::npos) return false;
        for (const char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        pos = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = writeFuzzFile("Daviinfo.cfg", data, size);
    auto table = sw::readcategories(file, "[Nes]", "DaviNES.exe");
    if (!table) return 0;
    const sw::CategoryMatcher matcher(*table);
    std::vector<std::string> names = fuzzLines(std::string_view(reinterpret_cast<const char*>(data), size), 200);
    names.insert(names.end(), {"", "Blocky Quest (E) [!]", "a*b?c", "Race Day."});
    for (const std::string& name : names)
        if (matcher.categoryof(name) != sw::categoryof(*table, name)) __builtin_trap();
    for (const sw::CategorySlot& slot : *table) {
        if (slot.directory.find('\\') != std::string::npos) __builtin_trap();
        if (const auto folder = sw::folderNameOf(slot.directory); folder && !staysInside(*folder)) __builtin_trap();
    }
    return 0;
}
