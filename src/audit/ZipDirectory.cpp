/*
 * Lists the files of a zip archive and inflates single members through libzip. Both public readers
 * open the archive anew with openArchive and close it on return, so no handle is shared between
 * calls or threads. The index stored by readZipDirectory is what readZipMember takes to find the
 * member again.
 */
#include "ZipDirectory.h"

#include "LineReader.h"
#include "TextUtil.h"

#include <zip.h>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

struct ArchiveCloser {
    // Discarding closes the archive without writing anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct MemberCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

Error zipError(const fs::path& archive, zip_error_t* error) {
    return Error{archive.string() + ": not a readable zip archive: " + zip_error_strerror(error)};
}

Result<Archive> openArchive(const fs::path& archive) {
    // Opened here and handed over, which spares libzip a look-up of the path by name.
    const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return openError(archive);
    int code = 0;
    // On success the archive owns the descriptor and closes it; on failure it is still ours and is
    // closed below.
    zip_t* za = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!za) {
        ::close(fd);
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        Error e = zipError(archive, &error);
        zip_error_fini(&error);
        return e;
    }
    return Archive(za);
}

}  // namespace

bool isZipName(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.size() > 4 && equalsIgnoreCase(std::string_view(name).substr(name.size() - 4), ".zip");
}

Result<std::vector<ZipMember>> readZipDirectory(const fs::path& archive) {
    auto za = openArchive(archive);
    if (!za) return za.error();
    const zip_int64_t count = zip_get_num_entries(za->get(), 0);
    std::vector<ZipMember> members;
    // A negative count would become a huge size when cast, so it is raised to 0.
    members.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za->get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            return zipError(archive, zip_get_error(za->get()));
        const std::string_view name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        // Skipped entries still use up an index: for "a/" and "a/b.nes" the list has one member,
        // with index 1.
        if (name.empty() || name.back() == '/') continue;
        if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_CRC))
            return Error{archive.string() + ": the archive directory gives no size or CRC for " + std::string(name)};
        members.push_back(ZipMember{std::string(name), st.size, st.crc, static_cast<std::uint64_t>(i)});
    }
    return members;
}

Status readZipMember(const fs::path& archive, std::uint64_t index,
                     const std::function<void(std::span<const std::uint8_t>)>& sink) {
    auto za = openArchive(archive);
    if (!za) return za.error();
    // Declared after the archive, so it is closed before it.
    std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(za->get(), index, 0));
    if (!member) return zipError(archive, zip_get_error(za->get()));
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const zip_int64_t n = zip_fread(member.get(), buffer.data(), buffer.size());
        if (n < 0) return zipError(archive, zip_file_get_error(member.get()));
        if (n == 0) break;
        // The span is valid only during the call, as the next read overwrites the buffer. A later
        // chunk can still fail, so the caller must drop what it gathered when the status is an
        // error.
        sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    }
    return success();
}

}  // namespace sw::audit
