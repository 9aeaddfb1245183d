// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoReplaceRename.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sw {

namespace {

Error renameError(const std::filesystem::path& from, const std::filesystem::path& to, int err) {
    return Error{"Cannot move " + from.string() + " to " + to.string() + ": " +
                 (err == EEXIST ? std::string("a file of that name is already there") : std::string(std::strerror(err)))};
}

}  // namespace

Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return success();
    if (errno != EINVAL && errno != ENOSYS) return renameError(from, to, errno);
#endif
    // Without the kernel's no-replace rename: a hard link fails on a taken name, then the old
    // name goes.
    if (::link(from.c_str(), to.c_str()) != 0) return renameError(from, to, errno);
    if (::unlink(from.c_str()) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        return renameError(from, to, err);
    }
    return success();
}

}  // namespace sw
