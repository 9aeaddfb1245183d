// SPDX-License-Identifier: GPL-3.0-or-later
#include "CopyNeeded.h"

#include "FileHandle.h"
#include "TemporaryName.h"

#include "TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartKind = ".part-";

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return asciiLower(c); });
    return out;
}

/** The regular files of one directory, by name in byte order and by ASCII-lowered name. */
struct DirIndex {
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> lowered;  // (lowered, name)

    explicit DirIndex(const fs::path& dir) {
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
        }
        std::sort(names.begin(), names.end());
        lowered.reserve(names.size());
        for (const std::string& n : names) lowered.emplace_back(asciiLower(n), n);
        std::sort(lowered.begin(), lowered.end());
    }

    /** The first file "stem.*" in byte order; else the first whose name matches ignoring ASCII case. */
    std::optional<std::string> find(std::string_view stem) const {
        const std::string prefix = std::string(stem) + '.';
        auto it = std::lower_bound(names.begin(), names.end(), prefix);
        if (it != names.end() && it->starts_with(prefix)) return *it;
        const std::string lowPrefix = asciiLower(prefix);
        std::optional<std::string> best;
        for (auto lt = std::lower_bound(lowered.begin(), lowered.end(), std::make_pair(lowPrefix, std::string()));
             lt != lowered.end() && lt->first.starts_with(lowPrefix); ++lt) {
            if (!best || lt->second < *best) best = lt->second;
        }
        return best;
    }
};

bool copyBytes(int in, int out) {
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buf.data(), buf.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(out, buf.data() + put, static_cast<std::size_t>(got - put));
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            put += n;
        }
    }
}

/** Moves a finished temporary file to `dest` unless something already lies there: 0, or the errno. */
int publishNoReplace(const fs::path& temp, const fs::path& dest) {
    if (::link(temp.c_str(), dest.c_str()) == 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // File systems without hard links.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dest, ec))) return EEXIST;
    return std::rename(temp.c_str(), dest.c_str()) == 0 ? 0 : errno;
}

/**
 * Copies a file to a path that must not exist yet. The bytes go to a temporary file beside the
 * destination first, so a failed copy leaves nothing, and an existing file is never replaced,
 * even one that appears while the copy runs. Mode bits (less the umask) and times are kept.
 * Gives 0, EEXIST when something lies at the destination, or the errno of the failure.
 */
int copyNoReplace(const fs::path& source, const fs::path& dest) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dest, ec))) return EEXIST;
    FileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    fs::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = temporaryFor(dest, kPartKind);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
        if (raw < 0 && errno != EEXIST) return errno;
    }
    if (raw < 0) return EEXIST;
    FileHandle out(raw);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    int err = 0;
    if (!copyBytes(in.get(), out.get()) || ::futimens(out.get(), times) != 0 || ::fsync(out.get()) != 0) err = errno ? errno : EIO;
    if (::close(out.release()) != 0 && err == 0) err = errno;
    if (err == 0) err = publishNoReplace(temp, dest);
    if (err != 0) ::unlink(temp.c_str());
    return err;
}

}  // namespace

CopyReport copyneeded(const std::vector<std::string>& names, const CopyOptions& options, const Progress& progress,
                      const std::atomic<bool>* stop) {
    CopyReport report;
    std::vector<std::string>& log = report.log;
    std::vector<std::pair<fs::path, fs::path>> copies;
    std::optional<CategoryMatcher> matcher;
    if (options.categories) matcher.emplace(*options.categories);
    std::map<std::string, DirIndex> listings;

    for (const std::string& original : names) {
        std::string name = original;
        replacechar(name, ' ', options.sep);
        const auto stem = isPlainFileName(name) ? fileNameOf(name) : std::nullopt;
        if (!stem) {
            log.push_back(std::string(kUnsafeName) + original);
            continue;
        }
        std::optional<std::string> d = std::string();
        if (matcher) {
            const std::string_view found = matcher->categoryof(name);
            if (found != kNoCategory) d = folderNameOf(found);
        }
        if (!d) {
            log.push_back(std::string(kUnsafeName) + original);
            continue;
        }
        const fs::path dir = d->empty() ? options.from : options.from / *d;
        auto listing = listings.find(*d);
        if (listing == listings.end()) listing = listings.emplace(*d, DirIndex(dir)).first;
        const auto file = listing->second.find(*stem);
        if (!file) {
            log.push_back(std::string(kCouldntFind) + (options.from / (*d + *stem + ".*")).string());
            continue;
        }
        copies.emplace_back(dir / *file, options.to / *file);
    }

    // Once for the whole destination, not once per file: what killed copies left there goes.
    if (!copies.empty()) sweepTemporariesIn(options.to, kPartKind);
    ProgressThrottle ticks(progress, copies.size());
    report.found = copies.size();
    for (const auto& [source, dest] : copies) {
        if (stop && stop->load()) {
            report.stopped = true;
            break;
        }
        const int err = copyNoReplace(source, dest);
        if (err == 0) ++report.copied;
        if (err == EEXIST) {
            log.push_back(std::string(kAlreadyExist) + dest.string());
        } else if (err != 0) {
            log.push_back(std::string(kCopyFailed) + dest.string() + " : " + std::strerror(err));
            ++report.failed;
        }
        ticks.step();
    }
    if (report.stopped) {
        log.push_back(std::string(kStoppedOnRequest) + groupedCount(report.copied) + " of " + groupedCount(report.found) +
                      " files copied, the others were not.");
        return report;
    }
    ticks.finish();
    if (log.empty()) log.emplace_back(kNoError);
    return report;
}

}  // namespace sw
