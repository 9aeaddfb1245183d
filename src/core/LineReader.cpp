// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineReader.h"

#include "TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

namespace {
// Reads lists as lines ended by LF, CR LF or a lone CR, under a limit on their length, and finds
// files whatever the case of their names. Opening goes through openRegularDescriptor, which leaves
// its reason in errno; openError must run before another call changes it. LineReader::next scans
// the unread bytes from m_pos to m_end and calls refill when they hold no complete line. It
// returns false at the end, on a read error and on an overlong line alike, so callers ask tooLong
// and failed afterwards.
constexpr std::size_t kChunk = 1 << 16;
}  // namespace

int openRegularDescriptor(const fs::path& file) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the flag is
    // taken off again below once the file proves regular.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (!S_ISREG(st.st_mode)) err = EINVAL;  // told as "not a regular file" by openError
    const int flags = err == 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (err == 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) err = errno;
    if (err == 0) return fd;
    ::close(fd);
    errno = err;
    return -1;
}

std::FILE* openRegularFile(const fs::path& file) {
    const int fd = openRegularDescriptor(file);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        // On success the stream owns fd and fclose closes it. Here it must be closed by hand, and
        // close could overwrite the errno of fdopen.
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

Error openError(const fs::path& file, std::string_view verb) {
    const int err = errno;
    std::string text = std::string(verb) + " " + file.string();
    struct stat st {};
    if (err == EINVAL && ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) text += ": not a regular file (a FIFO or a device?)";
    else if (err != 0) text += std::string(": ") + std::strerror(err);
    return Error{text};
}

LineReader::LineReader(fs::path file, std::FILE* f, std::size_t maxLine)
    : m_path(std::move(file)), m_file(f), m_buffer(kChunk), m_limit(maxLine) {}

Result<LineReader> LineReader::open(const fs::path& file, std::size_t maxLine) {
    // Cleared so that openError does not report the reason of some earlier call.
    errno = 0;
    std::FILE* f = openRegularFile(file);
    if (!f) return openError(file);
    return LineReader(file, f, maxLine);
}

Error lineTooLongError(const fs::path& file, std::size_t number, std::size_t limit) {
    std::string size = std::to_string(limit) + " bytes";
    if (limit % 1024 == 0) size = std::to_string(limit / 1024) + " KiB";
    return Error{file.string() + ": line " + std::to_string(number) + " is longer than " + size + "; no list has such lines"};
}

Error LineReader::tooLongError() const { return lineTooLongError(m_path, m_lineNumber, m_limit); }

// Counts the line before judging it, so tooLongError names the overlong line itself. A line of
// exactly m_limit bytes passes.
bool LineReader::take(std::size_t length) {
    ++m_lineNumber;
    if (length <= m_limit) return true;
    m_tooLong = true;
    // Nothing more is read: the rest of the line is never held.
    m_eof = true;
    m_pos = m_end = 0;
    return false;
}

bool LineReader::refill() {
    if (m_eof) return false;
    // Unread bytes move to the front and the buffer may then be reallocated: offsets counted from
    // m_pos stay good across a refill, pointers into the buffer do not.
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file.get());
    m_end += got;
    if (got == 0) {
        m_eof = true;
        // fread gives 0 both at the end of the file and on an error; ferror tells which.
        m_failed = std::ferror(m_file.get()) != 0;
        return false;
    }
    return true;
}

bool LineReader::next(std::string& line) {
    std::size_t scanned = m_pos;
    for (;;) {
        const char* begin = m_buffer.data();
        const std::size_t avail = m_end - scanned;
        const auto* lf = static_cast<const char*>(std::memchr(begin + scanned, '\n', avail));
        const std::size_t upto = lf ? static_cast<std::size_t>(lf - (begin + scanned)) : avail;
        const auto* cr = static_cast<const char*>(std::memchr(begin + scanned, '\r', upto));
        if (cr) {
            std::size_t stop = static_cast<std::size_t>(cr - begin);
            if (stop + 1 == m_end && !m_eof) {
                // Whether this CR ends the line alone or starts a CR LF, the next byte tells.
                const std::size_t offset = stop - m_pos;
                if (refill()) {
                    scanned = m_pos + offset;
                    continue;
                }
                // refill may have shifted the bytes even though it read nothing, so begin and stop
                // are worked out anew.
                begin = m_buffer.data();
                stop = m_pos + offset;
            }
            if (!take(stop - m_pos)) return false;
            line.assign(begin + m_pos, stop - m_pos);
            m_pos = stop + 1;
            // "a\r\nb" gives "a" and "b"; without skipping the LF here, an empty line would come
            // between them.
            if (m_pos < m_end && begin[m_pos] == '\n') ++m_pos;
            return true;
        }
        if (lf) {
            const auto stop = static_cast<std::size_t>(lf - begin);
            if (!take(stop - m_pos)) return false;
            line.assign(begin + m_pos, stop - m_pos);
            m_pos = stop + 1;
            return true;
        }
        const std::size_t pending = m_end - m_pos;
        // A line already over the limit is not read on: the buffer never grows past it.
        if (pending > m_limit) return take(pending);
        if (!refill()) {
            if (m_end == m_pos) return false;
            if (!take(m_end - m_pos)) return false;
            line.assign(m_buffer.data() + m_pos, m_end - m_pos);
            m_pos = m_end;
            return true;
        }
        // The pending bytes held no line end, so the search resumes at the new ones.
        scanned = m_pos + pending;
    }
}

Result<std::vector<std::string>> readLines(const fs::path& file, std::size_t maxLine) {
    auto reader = LineReader::open(file, maxLine);
    if (!reader) return reader.error();
    std::vector<std::string> lines;
    std::string line;
    while (reader->next(line)) lines.push_back(line);
    // After a read error, next still hands out the bytes left over as a last line, so the lines
    // are good only when neither flag is set.
    if (reader->tooLong()) return reader->tooLongError();
    if (reader->failed()) return openError(file, "cannot read");
    return lines;
}

Result<std::string> readFirstLine(const fs::path& file, std::size_t limit) {
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(openRegularFile(file), &std::fclose);
    if (!f) return openError(file);
    // limit bytes, then room for the CR LF that may end a line of exactly that length.
    std::string chunk(limit + 2, '\0');
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), f.get());
    if (got < chunk.size() && std::ferror(f.get())) return openError(file, "cannot read");
    chunk.resize(got);
    const auto end = chunk.find_first_of("\r\n");
    if (end != std::string::npos) chunk.resize(end);
    // With a limit of 5, "abcdefgh" is read as "abcdefg" and cut to "abcde"; unlike in LineReader,
    // a long line is no error.
    if (chunk.size() > limit) chunk.resize(limit);
    return chunk;
}

std::optional<fs::path> findFileIgnoreCase(const fs::path& dir, std::string_view name) {
    std::error_code ec;
    const fs::path exact = dir / fs::path(std::string(name));
    if (fs::exists(exact, ec)) return exact;
    std::optional<fs::path> found;
    // An empty dir, as parent_path gives for a bare name, is searched as ".", but the result is
    // joined to dir itself and so stays bare.
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // Directory order is not fixed, so the smallest name by bytes wins: "LIST.txt" before
        // "list.txt".
        if (equalsIgnoreCase(entry, name) && (!found || entry < found->filename().string()))
            found = dir / it->path().filename();
    }
    return found;
}

std::optional<fs::path> findFileIgnoreCase(const fs::path& file) {
    return findFileIgnoreCase(file.parent_path(), file.filename().string());
}

}  // namespace sw
