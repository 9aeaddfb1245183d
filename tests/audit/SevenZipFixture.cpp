// SPDX-License-Identifier: GPL-3.0-or-later
#include "SevenZipFixture.h"

#include <archive.h>
#include <archive_entry.h>

#include <zip.h>

#include <stdexcept>

namespace sw::audit::test {

std::vector<std::pair<std::string, std::string>> zipMembers(const std::filesystem::path& archive) {
    std::vector<std::pair<std::string, std::string>> out;
    int error = 0;
    // ZIP_CHECKCONS has libzip apply stricter consistency checks on opening, so a zip that fails
    // them gives an empty list.
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) return out;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        zip_file_t* file = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        std::string bytes;
        char buffer[65536];
        // Declared outside the loop because its last value matters: 0 is the end of the data, a
        // negative number a read error.
        zip_int64_t n = 0;
        while (file && (n = zip_fread(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        // A bad member keeps its place in the list, and bytes read before the error are thrown
        // away, so a comparison with the expected content fails visibly.
        if (!file || n < 0) bytes = "<unreadable>";
        if (file) zip_fclose(file);
        out.emplace_back(name ? name : "", bytes);
    }
    // Closes the archive without writing anything back.
    zip_discard(za);
    return out;
}

void write7z(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& members) {
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    if (archive_write_open_filename(a, file.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        throw std::runtime_error("cannot create test 7z " + file.string());
    }
    for (const auto& [name, bytes] : members) {
        archive_entry* entry = archive_entry_new();
        const bool folder = name.ends_with('/');
        // The slash only marks a folder and is cut off: "maps/" is stored as folder "maps".
        archive_entry_set_pathname(entry, folder ? name.substr(0, name.size() - 1).c_str() : name.c_str());
        archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, folder ? 0755 : 0644);
        // Must be set before the header is written, since libarchive accepts no more data for an
        // entry than its declared size.
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_write_header(a, entry);
        if (!bytes.empty()) archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    // The 7z index is written on closing, so this result decides whether the file is complete. It
    // is kept so that the handle can be freed before the throw.
    const bool ok = archive_write_close(a) == ARCHIVE_OK;
    archive_write_free(a);
    if (!ok) throw std::runtime_error("cannot write test 7z " + file.string());
}

}  // namespace sw::audit::test
