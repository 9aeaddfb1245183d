#include "FuzzFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

const std::filesystem::path& fuzzDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("shelfwarden-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(fuzzDir(), ec); });
        return d;
    }();
    return dir;
}

std::filesystem::path writeFuzzFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const auto file = fuzzDir() / name;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return file;
}
