// SPDX-License-Identifier: GPL-3.0-or-later
#include "MoveJournal.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::audit {

// Keeps two append-only files while a run goes on: the Log, opened by the first append(), and a
// hidden file of waiting originals, opened by awaitSettle(). Each has its own descriptor, where -1
// means not open, and both report through m_error. discard() puts the Log back as it was and
// endWaiting() deletes the hidden file, while destruction alone closes the descriptors and leaves
// both files on disk.
MoveJournal::MoveJournal(std::filesystem::path log) : m_log(std::move(log)) {}

MoveJournal::~MoveJournal() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_waitingFd >= 0) ::close(m_waitingFd);
}

std::filesystem::path MoveJournal::waitingFile(const std::filesystem::path& log) {
    // For a Log at "/a/Log.txt" this gives "/a/.Log.txt.waiting".
    return log.parent_path() / ("." + log.filename().string() + ".waiting");
}

bool MoveJournal::awaitSettle(const WaitingOriginal& original) {
    const auto record = waitingRecord(original);
    if (!record) return true;  // gone already: nothing to settle later
    const std::filesystem::path file = waitingFile(m_log);
    // A failed open leaves the descriptor at -1, so the next call tries again, unlike append(),
    // which tries to open the Log only once.
    if (m_waitingFd < 0) {
        // Appended to what a killed run left: its records stay true until the next run reads them.
        m_waitingFd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat st {};
        if (m_waitingFd >= 0 && (::fstat(m_waitingFd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_waitingFd);
            m_waitingFd = -1;
            // fstat() may have succeeded and close() may have changed errno, yet the message below
            // is built from it.
            errno = EINVAL;
        }
        if (m_waitingFd < 0) {
            m_error = std::string("cannot open ") + file.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    std::string_view left = *record;
    while (!left.empty()) {
        const ssize_t n = ::write(m_waitingFd, left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_error = std::string("cannot write ") + file.string() + ": " + std::strerror(errno);
            return false;
        }
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void MoveJournal::endWaiting() {
    if (m_waitingFd >= 0) ::close(m_waitingFd);
    m_waitingFd = -1;
    ::unlink(waitingFile(m_log).c_str());
}

bool MoveJournal::append(std::string_view line) {
    if (!m_opened) {
        m_opened = true;
        struct stat st {};
        // Taken before the open, because O_CREAT would make a new Log look like an old empty one:
        // discard() truncates an old Log of 0 bytes to 0 and keeps it, but unlinks a new one.
        if (::lstat(m_log.c_str(), &st) == 0 && S_ISREG(st.st_mode)) m_oldSize = st.st_size;
        // Non-blocking, and a regular file or nothing: a FIFO in the Log's place must not stop the run.
        m_fd = ::open(m_log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (m_fd < 0) {
            m_error = std::string("cannot open ") + m_log.string() + ": " + std::strerror(errno);
        } else if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            m_error = "cannot open " + m_log.string() + ": not a regular file";
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0) return false;
    while (!line.empty()) {
        const ssize_t n = ::write(m_fd, line.data(), line.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            m_error = std::string("cannot write ") + m_log.string() + ": " + std::strerror(errno);
            return false;
        }
        line.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Does nothing if the Log was never opened. m_opened stays true afterwards, so a later append()
// returns false instead of starting the Log again.
void MoveJournal::discard() {
    if (m_fd < 0) return;
    if (m_oldSize) { if (::ftruncate(m_fd, *m_oldSize) != 0) m_error = "cannot take the lines back from " + m_log.string() + ": " + std::strerror(errno); }
    else ::unlink(m_log.c_str());
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace sw::audit
