#include "ZipWriter.h"

#include "apply/FileMover.h"

#include "core/FileHandle.h"
#include "core/TemporaryName.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// 24 December 1996, 23:32:00 in the zip format's own date and time words: one fixed time for
// every member, set as date and time words so that no time zone enters the bytes.
constexpr zip_uint16_t kDosDate = (16 << 9) | (12 << 5) | 24;
constexpr zip_uint16_t kDosTime = (23 << 11) | (32 << 5);
constexpr zip_uint32_t kUnixFileMode = 0100644;
constexpr std::string_view kTempMark = ".swtmp-";

struct ZipDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

std::string zipMessage(zip_t* za) { return zip_strerror(za); }

std::string codeMessage(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

Result<ZipPtr> openZip(const fs::path& file, int flags) {
    int code = 0;
    zip_t* za = zip_open(file.c_str(), flags, &code);
    if (!za) return Error{file.string() + ": " + codeMessage(code)};
    return ZipPtr(za);
}

void sortByName(std::vector<ZipWriterMember>& members) {
    std::sort(members.begin(), members.end(), [](const ZipWriterMember& a, const ZipWriterMember& b) { return a.name < b.name; });
}

void syncPath(const fs::path& path, int flags) {
    const FileHandle fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

Status fill(zip_t* out, const fs::path& temp, std::vector<ZipWriterMember>& members, std::map<fs::path, ZipPtr>& sources) {
    for (const ZipWriterMember& m : members) {
        zip_source_t* source = nullptr;
        if (!m.sourceZip.empty()) {
            auto& src = sources[m.sourceZip];
            if (!src) {
                auto opened = openZip(m.sourceZip, ZIP_RDONLY);
                if (!opened) return opened.error();
                src = std::move(*opened);
            }
            // Start 0 and length -1: the member's compressed bytes are copied as they are.
            source = zip_source_zip(out, src.get(), m.sourceIndex, 0, 0, -1);
        } else {
            source = zip_source_buffer(out, m.bytes.data(), m.bytes.size(), 0);
        }
        if (!source) return Error{temp.string() + ": cannot take " + m.name + ": " + zipMessage(out)};
        const zip_int64_t index = zip_file_add(out, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return Error{temp.string() + ": cannot add " + m.name + ": " + zipMessage(out)};
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_file_set_dostime(out, i, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(out, i, 0, ZIP_OPSYS_UNIX, kUnixFileMode << 16) != 0 ||
            (m.sourceZip.empty() && zip_set_file_compression(out, i, ZIP_CM_DEFLATE, 9) != 0))
            return Error{temp.string() + ": " + zipMessage(out)};
    }
    return success();
}

}  // namespace

bool ZipWriter::isTemporaryName(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with('.') && name.find(kTempMark) != std::string::npos;
}

Status ZipWriter::verify(const fs::path& archive, std::vector<ZipWriterMember> members) {
    sortByName(members);
    auto za = openZip(archive, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!za) return za.error();
    const auto fail = [&](const std::string& why) { return Error{archive.string() + ": the new archive " + why}; };
    if (zip_get_num_entries(za->get(), 0) != static_cast<zip_int64_t>(members.size())) return fail("has a wrong count of members");
    std::vector<std::uint8_t> buffer(1 << 16);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipWriterMember& m = members[i];
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za->get(), i, 0, &st) != 0 || !st.name || m.name != st.name || st.size != m.size || st.crc != m.crc)
            return fail("does not list " + m.name + " as asked");
        zip_file_t* file = zip_fopen_index(za->get(), i, 0);
        if (!file) return fail("cannot open " + m.name + ": " + zipMessage(za->get()));
        std::uint64_t size = 0;
        uLong crc = ::crc32(0, nullptr, 0);
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
            crc = ::crc32_z(crc, buffer.data(), static_cast<std::size_t>(n));
            size += static_cast<std::uint64_t>(n);
        }
        const std::string readError = n < 0 ? zip_strerror(za->get()) : "";
        zip_fclose(file);
        if (n < 0) return fail("cannot be read back at " + m.name + ": " + readError);
        if (size != m.size || static_cast<std::uint32_t>(crc) != m.crc) return fail("holds other bytes for " + m.name);
    }
    return success();
}

Result<fs::path> ZipWriter::writeChecked(const fs::path& target, std::vector<ZipWriterMember>& members,
                                         Durability durability) {
    sortByName(members);
    // A killed run's temporary for this target goes first; a live run's is left alone.
    sweepTemporaries(target, kTempMark);
    const fs::path temp = temporaryFor(target, kTempMark);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return Error{"cannot create " + target.parent_path().string() + ": " + ec.message()};
    {
        // The sources must stay open until the new archive is closed: it reads them then.
        std::map<fs::path, ZipPtr> sources;
        auto out = openZip(temp, ZIP_CREATE | ZIP_EXCL);
        if (!out) return out.error();
        const Status filled = fill(out->get(), temp, members, sources);
        if (!filled) return filled.error();
        zip_t* za = out->release();
        if (zip_close(za) != 0) {
            const std::string why = zipMessage(za);
            zip_discard(za);
            fs::remove(temp, ec);
            return Error{temp.string() + ": cannot be written: " + why};
        }
    }
    const Status checked = verify(temp, members);
    if (!checked) {
        fs::remove(temp, ec);
        return checked.error();
    }
    if (durability == Durability::now) syncPath(temp, O_RDONLY);
    return temp;
}

Status ZipWriter::syncFileSystem(const fs::path& folder) {
    const FileHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // syncfs also reports the file system's write errors of the data it had still to write.
    if (!fd.valid() || ::syncfs(fd.get()) != 0)
        return Error{folder.string() + ": what was written cannot be made durable: " + std::strerror(errno)};
    return success();
}

Result<RebuildOutcome> ZipWriter::writeNew(const fs::path& target, std::vector<ZipWriterMember> members,
                                           Durability durability) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) return RebuildOutcome::clash;
    auto temp = writeChecked(target, members, durability);
    if (!temp) return temp.error();
    const MoveResult moved = moveNoReplace(*temp, target);
    if (moved.outcome != MoveOutcome::moved) fs::remove(*temp, ec);
    if (moved.outcome == MoveOutcome::clash) return RebuildOutcome::clash;
    if (moved.outcome == MoveOutcome::failed) return Error{target.string() + ": cannot be put in place: " + moved.reason};
    if (durability == Durability::now) syncPath(target.parent_path(), O_RDONLY | O_DIRECTORY);
    return RebuildOutcome::written;
}

Status ZipWriter::rewrite(const fs::path& archive, std::vector<ZipWriterMember> members) {
    if (members.empty()) return Error{archive.string() + ": an archive with nothing left in it is removed, not rewritten"};
    auto temp = writeChecked(archive, members, Durability::now);
    if (!temp) return temp.error();
    if (std::rename(temp->c_str(), archive.c_str()) != 0) {
        const Error e{archive.string() + ": cannot be replaced: " + std::strerror(errno)};
        std::error_code ec;
        fs::remove(*temp, ec);
        return e;
    }
    syncPath(archive.parent_path(), O_RDONLY | O_DIRECTORY);
    return success();
}

}  // namespace sw::audit
