// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileLines.h"

#include "LineReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sw {

namespace fs = std::filesystem;

// Loads a file into one string and cuts it into line views without copying. read() gathers the
// bytes and passes them to fromText(), which puts the string on the heap before split() stores
// views into it; the text must not change after that.
Result<FileLines> FileLines::read(const fs::path& file) {
    std::error_code ec;
    errno = 0;
    if (fs::is_directory(file, ec)) {
        errno = EISDIR;
        return openError(file);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(openRegularFile(file), &std::fclose);
    if (!f) return openError(file);
    std::string text;
    // The size is a hint only: the file may grow or shrink while it is read.
    const auto size = fs::file_size(file, ec);
    // The extra byte leaves room to see the end: a 100-byte file gets 101, the first read takes
    // 100 and the second gives 0, with no doubling.
    text.resize(ec ? std::size_t{1} << 16 : static_cast<std::size_t>(size) + 1);
    std::size_t used = 0;
    for (;;) {
        // A full buffer would make fread ask for 0 bytes and return 0, which looks like the end.
        if (used == text.size()) text.resize(text.size() * 2);
        const std::size_t got = std::fread(text.data() + used, 1, text.size() - used, f.get());
        used += got;
        if (got == 0) break;
    }
    if (std::ferror(f.get())) return openError(file, "cannot read");
    text.resize(used);
    return fromText(std::move(text));
}

FileLines FileLines::fromText(std::string text) {
    FileLines lines;
    lines.m_text = std::make_unique<std::string>(std::move(text));
    lines.split();
    return lines;
}

void FileLines::split() {
    const char* const begin = m_text->data();
    const char* const end = begin + m_text->size();
    const char* start = begin;
    while (start < end) {
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
        const char* stop = lf ? lf : end;
        // Searches only up to the LF, so the earlier of the two ends the line.
        if (const auto* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(stop - start)))) stop = cr;
        // Reached only by a last line without an end; text ending in LF adds no empty line.
        if (stop == end) {
            m_lines.emplace_back(start, static_cast<std::size_t>(end - start));
            break;
        }
        m_lines.emplace_back(start, static_cast<std::size_t>(stop - start));
        start = stop + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
    }
}

}  // namespace sw
