// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

#include <unistd.h>

namespace sw {

/** An open file descriptor, closed when it goes. */
class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    /** Hands the descriptor over, e.g. to close it and see the result. */
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

/** Eight random letters and digits, for the name of a temporary file beside its target. */
std::string randomSuffix();

}  // namespace sw
