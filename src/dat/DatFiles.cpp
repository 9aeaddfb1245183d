// SPDX-License-Identifier: GPL-3.0-or-later
#include "dat/DatFiles.h"

#include "core/LineReader.h"
#include "core/TextUtil.h"

#include <zip.h>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace sw::dat {

namespace fs = std::filesystem;

namespace {

/** No DAT comes near this; a larger member is a zip bomb or no DAT. */
constexpr zip_uint64_t kLargestDat = zip_uint64_t{1} << 30;

Result<std::string> readFile(const fs::path& file) {
    // Opened without blocking and checked to be a regular file: a FIFO or a device named as a
    // DAT is refused instead of waiting for ever or reading without end.
    std::FILE* f = openRegularFile(file);
    if (!f) return openError(file);
    std::string text;
    // Its size ahead, so that a big DAT is not copied again as the text grows.
    struct stat st {};
    // The size is only a hint for the allocation: if fstat fails, or the file grows meanwhile, the
    // loop below still reads to the end.
    if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // The error flag has to be read before fclose, which ends the stream's life.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return openError(file, "cannot read");
    return text;
}

bool looksLikeZip(std::string_view bytes) {
    // An archive without members begins with the second signature, so it too is treated as a zip
    // and not as a text of unknown format.
    return bytes.starts_with(std::string_view("PK\x03\x04", 4)) || bytes.starts_with(std::string_view("PK\x05\x06", 4));
}

Result<std::vector<DatText>> readZip(const fs::path& file, const std::string& bytes) {
    const std::string shown = file.string();
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It is used in place, so the caller's bytes must
    // outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        // An opened archive takes over the source; after a failed open it is still ours to free.
        if (source) zip_source_free(source);
        // Copied before zip_error_fini, because the message belongs to the error object.
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Error{shown + ": a damaged zip (" + why + ")"};
    }
    zip_error_fini(&error);
    // Closes the archive on every return below, without writing anything back.
    const std::unique_ptr<zip_t, decltype(&zip_discard)> owned(archive, zip_discard);
    std::vector<DatText> dats;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) continue;
        const std::string member = stat.name;
        // Only the part after the last slash is judged: "a/b/x.dat" gives "x.dat", and a folder
        // entry "a/" gives an empty name, which is passed over.
        const std::string name = member.substr(member.find_last_of('/') == std::string::npos ? 0 : member.find_last_of('/') + 1);
        if (!isDatFileName(name)) continue;
        // The stated size is checked before a buffer of that size is allocated. One member over
        // the limit fails the whole zip.
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kLargestDat)
            return Error{shown + ": " + member + " is too large to be a DAT"};
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!entry) return Error{shown + ": " + member + " cannot be read (" + zip_strerror(archive) + ")"};
        std::string text(static_cast<std::size_t>(stat.size), '\0');
        const zip_int64_t got = zip_fread(entry, text.data(), stat.size);
        zip_fclose(entry);
        // A member that yields fewer bytes than stated is an error, so no shortened DAT is passed
        // on.
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
            return Error{shown + ": " + member + " cannot be read (damaged)"};
        dats.push_back(DatText{name, std::move(text), file / member});
    }
    if (dats.empty()) return Error{shown + ": a zip that holds no DAT (no member named .dat or .xml)"};
    return dats;
}

}  // namespace

bool isDatFileName(std::string_view name) {
    // At least one character must precede the extension: "a.dat" passes, ".dat" alone does not.
    if (name.size() < 5) return false;
    const std::string_view extension = name.substr(name.size() - 4);
    return equalsIgnoreCase(extension, ".dat") || equalsIgnoreCase(extension, ".xml");
}

Result<std::vector<DatText>> readDatTexts(const fs::path& file) {
    auto bytes = readFile(file);
    if (!bytes) return bytes.error();
    if (looksLikeZip(*bytes)) return readZip(file, *bytes);
    std::vector<DatText> dats;
    dats.push_back(DatText{file.filename().string(), std::move(*bytes), file});
    return dats;
}

}  // namespace sw::dat
