// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Held on the heap and freed by the exit handler itself: a static path would be destroyed
// before a handler registered while it was being built runs, and the directory would stay.
std::filesystem::path* g_dir = nullptr;

void removeFuzzDir() {
    if (!g_dir) return;
    std::error_code ec;
    std::filesystem::remove_all(*g_dir, ec);
    delete g_dir;
    g_dir = nullptr;
}

}  // namespace

const std::filesystem::path& fuzzDir() {
    if (!g_dir) {
        g_dir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                          ("shelfwarden-fuzz-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*g_dir);
        std::atexit(removeFuzzDir);
    }
    return *g_dir;
}

std::filesystem::path writeFuzzFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const auto file = fuzzDir() / name;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return file;
}

std::vector<std::string> fuzzLines(std::string_view text, std::size_t maxLine) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(pos, std::min(end - pos, maxLine)));
        pos = end + 1;
    }
    return lines;
}
