#include "CopyNeeded.h"

#include "FileHandle.h"

#include "TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

namespace {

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

/** True when a category directory stays below the base directory: relative and without "..". */
bool staysInside(std::string_view directory) {
    const fs::path sub{std::string(directory)};
    if (sub.has_root_path()) return false;
    return std::none_of(sub.begin(), sub.end(), [](const fs::path& part) { return part == ".."; });
}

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

/** Moves a finished temporary file to `dest` unless something already lies there. */
bool publishNoReplace(const fs::path& temp, const fs::path& dest) {
    if (::link(temp.c_str(), dest.c_str()) == 0) {
        ::unlink(temp.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // File systems without hard links.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dest, ec))) return false;
    return std::rename(temp.c_str(), dest.c_str()) == 0;
}

/**
 * Copies a file to a path that must not exist yet. The bytes go to a temporary file beside the
 * destination first, so a failed copy leaves nothing, and an existing file is never replaced,
 * even one that appears while the copy runs. Mode bits (less the umask) and times are kept.
 */
bool copyNoReplace(const fs::path& source, const fs::path& dest) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dest, ec))) return false;
    FileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const fs::path dir = dest.has_parent_path() ? dest.parent_path() : fs::path(".");
    fs::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = dir / ("." + dest.filename().string() + ".part-" + randomSuffix());
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
        if (raw < 0 && errno != EEXIST) return false;
    }
    if (raw < 0) return false;
    FileHandle out(raw);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    bool ok = copyBytes(in.get(), out.get()) && ::futimens(out.get(), times) == 0 && ::fsync(out.get()) == 0;
    ok = ::close(out.release()) == 0 && ok;
    if (ok && publishNoReplace(temp, dest)) return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::vector<std::string> copyneeded(const std::vector<std::string>& names, const CopyOptions& options,
                                    const Progress& progress) {
    std::vector<std::string> log;
    std::vector<std::pair<fs::path, fs::path>> copies;
    std::optional<CategoryMatcher> matcher;
    if (options.categories) matcher.emplace(*options.categories);
    std::map<std::string, DirIndex> listings;

    for (const std::string& original : names) {
        std::string name = original;
        if (options.sep != 0) replacechar(name, ' ', options.sep);
        if (!isPlainFileName(name)) {
            log.push_back(std::string(kUnsafeName) + original);
            continue;
        }
        std::string d;
        if (matcher) {
            const std::string_view found = matcher->categoryof(name);
            if (found != kNoCategory) d = found;
        }
        if (!staysInside(d)) {
            log.push_back(std::string(kUnsafeName) + original);
            continue;
        }
        const fs::path dir = d.empty() ? options.from : options.from / d;
        auto listing = listings.find(d);
        if (listing == listings.end()) listing = listings.emplace(d, DirIndex(dir)).first;
        const auto file = listing->second.find(name);
        if (!file) {
            log.push_back(std::string(kCouldntFind) + (options.from / (d + name + ".*")).string());
            continue;
        }
        copies.emplace_back(dir / *file, options.to / *file);
    }

    ProgressThrottle ticks(progress, copies.size());
    for (const auto& [source, dest] : copies) {
        if (!copyNoReplace(source, dest)) log.push_back(std::string(kAlreadyExist) + dest.string());
        ticks.step();
    }
    ticks.finish();
    if (log.empty()) log.emplace_back(kNoError);
    return log;
}

std::vector<std::string> copyneeded(const curator& state, const std::vector<std::string>& names,
                                    const Progress& progress) {
    CopyOptions options;
    options.from = state.copyfrom;
    options.to = state.copyto;
    options.sep = state.copysep;
    options.categories = state.copydirs ? &state.categories : nullptr;
    return copyneeded(names, options, progress);
}

}  // namespace sw
