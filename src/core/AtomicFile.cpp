// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"

#include "FileHandle.h"
#include "TemporaryName.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempKind = ".tmp-";

Error writeError(const fs::path& target, int err) {
    return Error{"cannot write " + target.string() + ": " + std::strerror(err)};
}

}  // namespace

AtomicWriter::AtomicWriter(fs::path target, fs::path real, fs::path temp, std::FILE* file)
    : m_target(std::move(target)), m_real(std::move(real)), m_temp(std::move(temp)), m_file(file) {}

AtomicWriter::AtomicWriter(AtomicWriter&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_real(std::move(other.m_real)),
      m_temp(std::move(other.m_temp)),
      m_file(other.m_file),
      m_errno(other.m_errno) {
    other.m_file = nullptr;
    other.m_temp.clear();
}

AtomicWriter::~AtomicWriter() { discard(); }

Result<AtomicWriter> AtomicWriter::create(const fs::path& target) {
    // Through a symbolic link (a chain of them included) to the file it names: replacing the
    // link itself by a regular file would cut it off from the file the user keeps elsewhere.
    fs::path real = target;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(real, ec))) break;
        const fs::path link = fs::read_symlink(real, ec);
        if (ec) return writeError(target, ec.value());
        real = link.is_absolute() ? link : (real.has_parent_path() ? real.parent_path() : fs::path(".")) / link;
    }
    sweepTemporaries(real, kTempKind);
    struct stat old {};
    const bool replacing = ::stat(real.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path temp = temporaryFor(real, kTempKind);
        // 0666 lets the umask decide the mode of a new file, as for any file the user creates.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return writeError(target, errno);
        }
        if (replacing) {
            // The file that is replaced keeps its owner (where we may give it) and its mode.
            // Where even the group cannot be given, the new file keeps ours: best effort.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            }
            (void)::fchmod(fd, old.st_mode & 07777);
        }
        std::FILE* f = ::fdopen(fd, "wb");
        if (!f) {
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return writeError(target, err);
        }
        return AtomicWriter(target, std::move(real), std::move(temp), f);
    }
    return writeError(target, EEXIST);
}

void AtomicWriter::write(std::string_view bytes) {
    if (!m_file || m_errno != 0 || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) m_errno = errno ? errno : EIO;
}

Status AtomicWriter::commit() {
    if (!m_file) return writeError(m_target, EBADF);
    if (m_errno == 0 && std::fflush(m_file) != 0) m_errno = errno;
    if (m_errno == 0 && ::fsync(::fileno(m_file)) != 0) m_errno = errno;
    if (std::fclose(m_file) != 0 && m_errno == 0) m_errno = errno;
    m_file = nullptr;
    if (m_errno == 0 && std::rename(m_temp.c_str(), m_real.c_str()) != 0) m_errno = errno;
    if (m_errno != 0) {
        const int err = m_errno;
        discard();
        return writeError(m_target, err);
    }
    m_temp.clear();
    return success();
}

void AtomicWriter::discard() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

Status writeFileAtomic(const fs::path& target, std::string_view bytes) {
    auto writer = AtomicWriter::create(target);
    if (!writer) return writer.error();
    writer->write(bytes);
    return writer->commit();
}

}  // namespace sw
