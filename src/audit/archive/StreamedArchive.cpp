// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamedArchive.h"

#include "core/TextUtil.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <vector>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// Wraps a libarchive read handle as a cursor over the regular files of a 7z or RAR archive, and
// drives that cursor with callbacks. The order is open, then next, then an optional pump, until
// next gives an empty optional. The handle is freed by a smart pointer while it is being opened
// and by the cursor afterwards.
struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Needs a live handle, since the message belongs to it; the text is copied into the Error before
// the handle can go. libarchive may have no message, hence the fallback.
Error archiveError(const fs::path& file, archive* a) {
    const char* why = archive_error_string(a);
    return Error{file.string() + ": not a readable archive: " + (why ? why : "unknown error")};
}

}  // namespace

bool isOtherArchiveName(const fs::path& file) {
    const std::string ext = file.extension().string();
    return equalsIgnoreCase(ext, ".7z") || equalsIgnoreCase(ext, ".rar");
}

Result<std::unique_ptr<StreamedCursor>> StreamedCursor::open(const fs::path& file) {
    std::unique_ptr<archive, ReadFree> a(archive_read_new());
    if (!a) return Error{file.string() + ": out of memory"};
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_filename(a.get(), file.c_str(), 1 << 16) != ARCHIVE_OK) return archiveError(file, a.get());
    // The constructor is private, so make_unique cannot reach it. From here the cursor's
    // destructor frees the handle.
    return std::unique_ptr<StreamedCursor>(new StreamedCursor(file, a.release()));
}

StreamedCursor::~StreamedCursor() { archive_read_free(m_archive); }

Result<std::optional<std::pair<std::string, std::uint64_t>>> StreamedCursor::next() {
    for (;;) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(m_archive, &entry);
        if (rc == ARCHIVE_EOF) return std::optional<std::pair<std::string, std::uint64_t>>();
        // libarchive's codes fall as they get worse: a warning still gives a usable entry, while
        // failed and fatal lie below it and end the reading.
        if (rc < ARCHIVE_WARN) return archiveError(m_path, m_archive);
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        // The UTF-8 form is null when the stored name cannot be converted; then the name is taken
        // as stored, and if that is null too, it is handed on empty.
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        if (archive_entry_is_encrypted(entry)) return Error{m_path.string() + ": " + (name ? name : "a member") + " is encrypted"};
        // A size of 0 can also mean that the header gives none, so it does not prove that the
        // member is empty.
        const std::uint64_t size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
        return std::optional(std::pair<std::string, std::uint64_t>(name ? name : "", size));
    }
}

Status StreamedCursor::pump(const std::function<void(std::span<const std::uint8_t>)>& sink) {
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const la_ssize_t n = archive_read_data(m_archive, buffer.data(), buffer.size());
        if (n < 0) return archiveError(m_path, m_archive);
        if (n == 0) return success();
        // Without a sink the data is still read to its end and dropped. An empty member never
        // reaches this line.
        if (sink) sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    }
}

Status readArchive(const fs::path& file, const ArchiveSink& sink) {
    auto cursor = StreamedCursor::open(file);
    if (!cursor) return cursor.error();
    for (;;) {
        auto member = (*cursor)->next();
        if (!member) return member.error();
        // Two levels: a failed Result is an error, while a good Result holding an empty optional
        // is the normal end.
        if (!*member) return success();
        if (sink.begin) sink.begin((*member)->first, (*member)->second);
        // A failure here returns before end is called, so a begin without its end marks a member
        // that was not read in full.
        if (const Status pumped = (*cursor)->pump(sink.data); !pumped) return pumped;
        if (sink.end) sink.end();
    }
}

}  // namespace sw::audit
