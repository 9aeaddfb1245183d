// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoReplaceRename.h"

#include "TemporaryName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool sameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

/** The move itself, into a folder that exists. */
MoveResult place(const fs::path& from, const fs::path& to) {
    // On a file system that ignores case, a new spelling of the same name finds the file itself.
    if (sameFile(from, to)) return std::rename(from.c_str(), to.c_str()) == 0 ? moved() : failed(errno);

    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return moved();
    if (errno == EEXIST) return clash();
    if (!unsupported(errno)) return failed(errno);

    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) != 0) {
            const int err = errno;
            ::unlink(to.c_str());
            return failed(err);
        }
        return moved();
    }
    if (errno == EEXIST) return clash();
    if (!unsupported(errno)) return failed(errno);

    // A file system with neither (FAT): test, then move; nothing else should be renaming there
    // while the program runs.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return clash();
    return std::rename(from.c_str(), to.c_str()) == 0 ? moved() : failed(errno);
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

MoveResult moveNoReplace(const fs::path& from, const fs::path& to) {
    if (MoveResult folder = makeFolderOf(to); folder.outcome != MoveOutcome::moved) return folder;
    return place(from, to);
}

MoveResult copyNoReplace(const fs::path& from, const fs::path& to, bool synced) {
    if (MoveResult folder = makeFolderOf(to); folder.outcome != MoveOutcome::moved) return folder;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return clash();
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
    MoveResult result = err == 0 ? place(temporary, to) : failed(err);
    if (result.outcome != MoveOutcome::moved) fs::remove(temporary, ec);
    return result;
}

Status renameNoReplace(const fs::path& from, const fs::path& to) {
    const MoveResult result = place(from, to);
    if (result.outcome == MoveOutcome::moved) return success();
    const std::string why = result.outcome == MoveOutcome::clash ? std::string("a file of that name is already there") : result.reason;
    return Error{"Cannot move " + from.string() + " to " + to.string() + ": " + why};
}

}  // namespace sw
