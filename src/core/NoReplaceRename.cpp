// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoReplaceRename.h"

#include "FileHandle.h"
#include "TemporaryName.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

namespace {

MoveResult moved() { return MoveResult{MoveOutcome::moved, {}}; }
MoveResult clash() { return MoveResult{MoveOutcome::clash, {}}; }
MoveResult failed(int err) {
    if (err == EXDEV) return MoveResult{MoveOutcome::otherFileSystem, std::strerror(err)};
    return MoveResult{MoveOutcome::failed, std::strerror(err)};
}
MoveResult failed(std::string why) { return MoveResult{MoveOutcome::failed, std::move(why)}; }

/** The errors of a call the file system does not offer (or a flag it does not know). */
bool refusedCall(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

/**
 * The devices seen to have neither a rename without replace nor hard links, where moves copy.
 * Learned once per device and process: asking again would cost two failed calls per file.
 */
class CopyOnlyDevices {
public:
    bool has(const fs::path& folder) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return false;
        const std::lock_guard lock(m_mutex);
        return m_devices.contains(st.st_dev);
    }
    void add(const fs::path& folder) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return;
        const std::lock_guard lock(m_mutex);
        m_devices.insert(st.st_dev);
    }

private:
    std::mutex m_mutex;
    std::set<dev_t> m_devices;
};

CopyOnlyDevices& copyOnlyDevices() {
    static CopyOnlyDevices devices;
    return devices;
}

void syncFolder(const fs::path& folder) {
    const FileHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

Status writeAll(int fd, const char* data, std::size_t size, const fs::path& file) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error{file.string() + ": cannot be written: " + std::strerror(n < 0 ? errno : ENOSPC)};
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return success();
}

/**
 * Writes a new file `to` holding the bytes of `from`: created only where no file has the
 * name (O_EXCL, so nothing is ever replaced), synced when `synced`, with the source's times
 * when `keepTimes`. Anything short of a whole copy is removed again.
 */
MoveResult copyExclusive(const fs::path& from, const fs::path& to, bool synced, bool keepTimes) {
    const FileHandle in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0) return failed(errno);
    FileHandle out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
    if (!out.valid()) {
        if (errno == EEXIST) return clash();
        return failed(errno);
    }
    Status written = success();
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) written = Error{from.string() + ": cannot be read: " + std::strerror(errno)};
        if (n <= 0) break;
        written = writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n), to);
        if (!written) break;
    }
    if (written && keepTimes) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
    }
    if (written && synced && ::fsync(out.get()) != 0)
        written = Error{to.string() + ": cannot be made durable: " + std::strerror(errno)};
    if (written && ::close(out.release()) != 0) written = Error{to.string() + ": cannot be written: " + std::strerror(errno)};
    if (!written) {
        if (out.valid()) ::close(out.release());
        ::unlink(to.c_str());
        return failed(written.error().message);
    }
    return moved();
}

/**
 * A move where the file system has no call that moves without replacing: a copy under the new
 * name, synced with its folder, read back and compared, and only then the source removed.
 */
MoveResult copyThenRemove(const fs::path& from, const fs::path& to) {
    MoveResult result = copyExclusive(from, to, true, true);
    if (result.outcome != MoveOutcome::moved) return result;
    syncFolder(folderOf(to));
    if (const Status same = compareFiles(from, to); !same) {
        ::unlink(to.c_str());
        return failed(same.error().message);
    }
    if (::unlink(from.c_str()) != 0) {
        const int err = errno;
        ::unlink(to.c_str());  // the source stays; a second file of the same bytes would be a duplicate
        return failed(err);
    }
    syncFolder(folderOf(from));
    return moved();
}

/** The move to a name no file has (as far as the file system tells), into a folder that exists. */
MoveResult placeNew(const fs::path& from, const fs::path& to, bool copyWhereRefused) {
    CopyOnlyDevices& copyOnly = copyOnlyDevices();
    if (!copyOnly.has(folderOf(to))) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return moved();
        if (errno == EEXIST) return clash();
        if (!refusedCall(errno)) return failed(errno);

        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) != 0) {
                const int err = errno;
                ::unlink(to.c_str());
                return failed(err);
            }
            return moved();
        }
        if (errno == EEXIST) return clash();
        if (!refusedCall(errno)) return failed(errno);
        // Both refused: the calls are missing (FAT or exFAT through FUSE), or the name is one
        // the file system refuses, which the copy's create tells.
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) return clash();
        if (!copyWhereRefused) {
            // A file created and removed again tells which: a refused name is not a missing call.
            const fs::path probe = temporaryFor(to, ".swtmp-");
            const FileHandle fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!fd.valid()) return failed(errno);
            ::unlink(probe.c_str());
            copyOnly.add(folderOf(to));
            return MoveResult{MoveOutcome::otherFileSystem, "the file system renames only by replacing"};
        }
    } else if (!copyWhereRefused) {
        return MoveResult{MoveOutcome::otherFileSystem, "the file system renames only by replacing"};
    }
    MoveResult result = copyThenRemove(from, to);
    // The copy's create took the name: the calls were missing, not the name refused.
    if (result.outcome == MoveOutcome::moved) copyOnly.add(folderOf(to));
    return result;
}

bool sameLettersIgnoringCase(const std::string& a, const std::string& b) {
    return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b), U_FOLD_CASE_DEFAULT) == 0;
}

/** A visible name beside `file` for a rename in two steps: found as a misnamed file should the second not come. */
fs::path respellingName(const fs::path& file) {
    return folderOf(file) / (file.stem().string() + " (renaming " + std::to_string(::getpid()) + ")" + file.extension().string());
}

/** A new spelling of the file's own name: through a name no file has, in two moves without replace. */
MoveResult respell(const fs::path& from, const fs::path& to) {
    const fs::path between = respellingName(to);
    MoveResult first = placeNew(from, between, true);
    if (first.outcome != MoveOutcome::moved) return first;
    MoveResult second = placeNew(between, to, true);
    if (second.outcome == MoveOutcome::moved) return second;
    if (placeNew(between, from, true).outcome == MoveOutcome::moved) return second;
    return failed("it was left as " + between.string() + " (" + (second.outcome == MoveOutcome::clash ? "the name is taken" : second.reason) +
                  ")");
}

/** The move itself, into a folder that exists. */
MoveResult place(const fs::path& from, const fs::path& to, bool copyWhereRefused) {
    if (isOtherSpelling(from, to)) return respell(from, to);
    return placeNew(from, to, copyWhereRefused);
}

MoveResult makeFolderOf(const fs::path& to) {
    std::error_code ec;
    if (to.has_parent_path()) {
        fs::create_directories(to.parent_path(), ec);
        if (ec) return MoveResult{MoveOutcome::failed, "cannot create " + to.parent_path().string() + ": " + ec.message()};
    }
    return moved();
}

}  // namespace

bool isOtherSpelling(const fs::path& file, const fs::path& name) {
    if (folderOf(file) != folderOf(name) || file.filename() == name.filename()) return false;
    if (!sameLettersIgnoringCase(file.filename().string(), name.filename().string())) return false;
    struct stat sf {}, sn {};
    if (::lstat(file.c_str(), &sf) != 0 || ::lstat(name.c_str(), &sn) != 0 || sf.st_dev != sn.st_dev) return false;
    if (sf.st_ino == sn.st_ino) return true;
    if (sf.st_mode != sn.st_mode || sf.st_size != sn.st_size || sf.st_mtim.tv_sec != sn.st_mtim.tv_sec ||
        sf.st_mtim.tv_nsec != sn.st_mtim.tv_nsec)
        return false;
    // FUSE numbers each looked-up name: the name is the file's own when no entry is spelled so.
    DIR* dir = ::opendir(folderOf(name).c_str());
    if (!dir) return false;
    bool spelled = false;
    const std::string wanted = name.filename().string();
    while (const dirent* entry = ::readdir(dir)) spelled = spelled || wanted == entry->d_name;
    ::closedir(dir);
    return !spelled;
}

Status compareFiles(const fs::path& a, const fs::path& b) {
    const FileHandle fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
    const FileHandle fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fa.valid() || !fb.valid()) return Error{(fa.valid() ? b : a).string() + ": cannot be read back: " + std::strerror(errno)};
    ::posix_fadvise(fb.get(), 0, 0, POSIX_FADV_DONTNEED);  // the copy's bytes from the disk, not the cache where possible
    std::array<char, 1 << 16> ba{}, bb{};
    for (;;) {
        const ssize_t na = ::read(fa.get(), ba.data(), ba.size());
        if (na < 0 && errno == EINTR) continue;
        if (na < 0) return Error{a.string() + ": cannot be read back: " + std::strerror(errno)};
        std::size_t got = 0;
        while (got < static_cast<std::size_t>(na)) {
            const ssize_t nb = ::read(fb.get(), bb.data() + got, static_cast<std::size_t>(na) - got);
            if (nb < 0 && errno == EINTR) continue;
            if (nb < 0) return Error{b.string() + ": cannot be read back: " + std::strerror(errno)};
            if (nb == 0) break;
            got += static_cast<std::size_t>(nb);
        }
        if (got != static_cast<std::size_t>(na) || std::memcmp(ba.data(), bb.data(), got) != 0)
            return Error{b.string() + ": the copy does not hold the bytes of " + a.string()};
        if (na == 0) {
            // The copy may be longer than the original.
            char extra = 0;
            ssize_t nb = 0;
            do nb = ::read(fb.get(), &extra, 1);
            while (nb < 0 && errno == EINTR);
            if (nb != 0) return Error{b.string() + ": the copy does not hold the bytes of " + a.string()};
            return success();
        }
    }
}

MoveResult moveNoReplace(const fs::path& from, const fs::path& to, bool copyWhereRefused) {
    if (MoveResult folder = makeFolderOf(to); folder.outcome != MoveOutcome::moved) return folder;
    return place(from, to, copyWhereRefused);
}

MoveResult copyNoReplace(const fs::path& from, const fs::path& to, bool synced) {
    if (MoveResult folder = makeFolderOf(to); folder.outcome != MoveOutcome::moved) return folder;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return clash();
    // Where a temporary could only be copied once more to its name, the copy takes the name itself.
    if (copyOnlyDevices().has(folderOf(to))) return copyExclusive(from, to, synced, false);
    const fs::path temporary = temporaryFor(to, ".swtmp-");
    std::error_code ec;
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return MoveResult{MoveOutcome::failed, "cannot copy: " + ec.message()};
    }
    int err = 0;
    if (synced) {
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) err = errno;
        if (fd >= 0) ::close(fd);
    }
    MoveResult result = err == 0 ? placeNew(temporary, to, true) : failed(err);
    if (result.outcome != MoveOutcome::moved) fs::remove(temporary, ec);
    return result;
}

Status renameNoReplace(const fs::path& from, const fs::path& to) {
    const MoveResult result = place(from, to, true);
    if (result.outcome == MoveOutcome::moved) return success();
    const std::string why = result.outcome == MoveOutcome::clash ? std::string("a file of that name is already there") : result.reason;
    return Error{"Cannot move " + from.string() + " to " + to.string() + ": " + why};
}

}  // namespace sw
