#include "StreamedArchive.h"

#include "core/TextUtil.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <vector>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

Error archiveError(const fs::path& file, archive* a) {
    const char* why = archive_error_string(a);
    return Error{file.string() + ": not a readable archive: " + (why ? why : "unknown error")};
}

}  // namespace

bool isOtherArchiveName(const fs::path& file) {
    const std::string ext = file.extension().string();
    return equalsIgnoreCase(ext, ".7z") || equalsIgnoreCase(ext, ".rar");
}

Status readArchive(const fs::path& file, const ArchiveSink& sink) {
    std::unique_ptr<archive, ReadFree> a(archive_read_new());
    if (!a) return Error{file.string() + ": out of memory"};
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_filename(a.get(), file.c_str(), 1 << 16) != ARCHIVE_OK) return archiveError(file, a.get());
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) return archiveError(file, a.get());
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        if (archive_entry_is_encrypted(entry))
            return Error{file.string() + ": " + (name ? name : "a member") + " is encrypted"};
        const std::uint64_t size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
        if (sink.begin) sink.begin(name ? name : "", size);
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
            if (n < 0) return archiveError(file, a.get());
            if (n == 0) break;
            if (sink.data) sink.data(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
        }
        if (sink.end) sink.end();
    }
    return success();
}

}  // namespace sw::audit
