// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamedArchive.h"

#include "core/LineReader.h"
#include "core/TextUtil.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// Recognises archives by their leading bytes and streams their regular files out through
// libarchive. StreamedCursor::open() enables format readers according to archiveKindOf(), then
// next() and pump() work in turn on the one libarchive handle the cursor owns; readArchive() is
// that loop run to the end for an ArchiveSink. Failures libarchive reports are turned into an
// Error by archiveError(), which takes the reason from the handle and so must run before the
// handle is freed.
struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

Error archiveError(const fs::path& file, const std::string& kind, archive* a) {
    const char* why = archive_error_string(a);
    return Error{file.string() + ": not a readable " + kind + " archive: " + (why ? why : "unknown error")};
}

}  // namespace

ArchiveKind archiveKindOf(const fs::path& file) {
    const int fd = openRegularDescriptor(file);
    if (fd < 0) return ArchiveKind::none;
    unsigned char head[8] = {};
    std::size_t have = 0;
    // A read may return fewer bytes than asked for, so it is repeated until 8 are in or the file
    // ends. A 3-byte file leaves `have` at 3, and the view below then matches none of the
    // signatures.
    while (have < sizeof head) {
        const ssize_t got = ::read(fd, head + have, sizeof head - have);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    const std::string_view bytes(reinterpret_cast<const char*>(head), have);
    if (bytes.starts_with("7z\xBC\xAF\x27\x1C")) return ArchiveKind::sevenZip;
    // The explicit length of 7 keeps the closing zero byte, at which a view made from the plain
    // literal would end.
    if (bytes.starts_with(std::string_view("Rar!\x1A\x07\x00", 7)) || bytes.starts_with("Rar!\x1A\x07\x01")) return ArchiveKind::rar;
    // A local header, or the end of an empty zip's directory.
    if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06")) return ArchiveKind::zip;
    return ArchiveKind::none;
}

std::string archiveKindName(ArchiveKind kind, const fs::path& file) {
    switch (kind) {
        case ArchiveKind::zip: return "zip";
        case ArchiveKind::sevenZip: return "7z";
        case ArchiveKind::rar: return "RAR";
        case ArchiveKind::none: break;
    }
    // The bytes told nothing, so the name decides what messages call the file: plain text in
    // "x.RAR" is reported as "RAR".
    const std::string ext = file.extension().string();
    if (equalsIgnoreCase(ext, ".7z")) return "7z";
    if (equalsIgnoreCase(ext, ".rar")) return "RAR";
    return "zip";
}

bool isOtherArchiveName(const fs::path& file) {
    const std::string ext = file.extension().string();
    return equalsIgnoreCase(ext, ".7z") || equalsIgnoreCase(ext, ".rar");
}

Result<std::unique_ptr<StreamedCursor>> StreamedCursor::open(const fs::path& file) {
    const ArchiveKind kind = archiveKindOf(file);
    const std::string kindName = archiveKindName(kind, file);
    std::unique_ptr<archive, ReadFree> a(archive_read_new());
    if (!a) return Error{file.string() + ": out of memory"};
    // Only the format its bytes name: a file of another kind, or of none, is told as not readable.
    if (kind == ArchiveKind::zip) {
        archive_read_support_format_zip(a.get());
    } else if (kind == ArchiveKind::rar) {
        archive_read_support_format_rar(a.get());
        archive_read_support_format_rar5(a.get());
    } else {
        archive_read_support_format_7zip(a.get());
        if (kind == ArchiveKind::none) {
            archive_read_support_format_rar(a.get());
            archive_read_support_format_rar5(a.get());
        }
    }
    if (archive_read_open_filename(a.get(), file.c_str(), 1 << 16) != ARCHIVE_OK) return archiveError(file, kindName, a.get());
    // Plain new, because the constructor is private to the class. release() passes the handle to
    // the cursor, whose destructor frees it from then on.
    return std::unique_ptr<StreamedCursor>(new StreamedCursor(file, a.release(), kindName));
}

StreamedCursor::~StreamedCursor() { archive_read_free(m_archive); }

Result<std::optional<std::pair<std::string, std::uint64_t>>> StreamedCursor::next() {
    for (;;) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(m_archive, &entry);
        if (rc == ARCHIVE_EOF) return std::optional<std::pair<std::string, std::uint64_t>>();
        // ARCHIVE_WARN lies above ARCHIVE_FAILED and ARCHIVE_FATAL, so an entry that only raised a
        // warning is still used.
        if (rc < ARCHIVE_WARN) return archiveError(m_path, m_kind, m_archive);
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        const char* name = archive_entry_pathname_utf8(entry);
        // libarchive gives no UTF-8 name when it cannot convert the stored one; the name as stored
        // is used then, so callers may receive one that is not UTF-8.
        if (!name) name = archive_entry_pathname(entry);
        if (archive_entry_is_encrypted(entry)) return Error{m_path.string() + ": " + (name ? name : "a member") + " is encrypted"};
        // A size of 0 can therefore mean that the header gave none, not only that the member is
        // empty.
        const std::uint64_t size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
        return std::optional(std::pair<std::string, std::uint64_t>(name ? name : "", size));
    }
}

// The span points into a buffer the next read overwrites, so a sink must copy what it wants to
// keep. With an empty sink the data is still read through, so damage in it is still reported.
Status StreamedCursor::pump(const std::function<void(std::span<const std::uint8_t>)>& sink) {
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const la_ssize_t n = archive_read_data(m_archive, buffer.data(), buffer.size());
        if (n < 0) return archiveError(m_path, m_kind, m_archive);
        if (n == 0) return success();
        if (sink) sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    }
}

Status readArchive(const fs::path& file, const ArchiveSink& sink) {
    auto cursor = StreamedCursor::open(file);
    if (!cursor) return cursor.error();
    for (;;) {
        auto member = (*cursor)->next();
        if (!member) return member.error();
        if (!*member) return success();
        if (sink.begin) sink.begin((*member)->first, (*member)->second);
        // A member that fails midway has had begin() but never gets end(), so a sink may take a
        // member as complete only at end().
        if (const Status pumped = (*cursor)->pump(sink.data); !pumped) return pumped;
        if (sink.end) sink.end();
    }
}

}  // namespace sw::audit
