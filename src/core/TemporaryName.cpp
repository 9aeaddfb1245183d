// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryName.h"

#include "FileHandle.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

namespace {

std::string prefixOf(const fs::path& target, std::string_view kind) {
    return "." + target.filename().string() + std::string(kind);
}

fs::path directoryOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

/** Reads "PID-START-" at the front of the text; nothing when it is not there. */
std::optional<std::pair<pid_t, unsigned long long>> writerOf(std::string_view rest) {
    long long pid = 0;
    unsigned long long start = 0;
    const char* p = rest.data();
    const char* end = rest.data() + rest.size();
    auto r = std::from_chars(p, end, pid);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-' || pid <= 0) return std::nullopt;
    r = std::from_chars(r.ptr + 1, end, start);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-') return std::nullopt;
    return std::make_pair(static_cast<pid_t>(pid), start);
}

}  // namespace

std::optional<unsigned long long> processStartTime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat)) return std::nullopt;
    // The command name sits in parentheses and may hold blanks or ")": the fields after the
    // last ")" are fixed, and the start time is the 20th of them.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    unsigned long long start = 0;
    const auto r = std::from_chars(field.data(), field.data() + field.size(), start);
    if (r.ec != std::errc() || field.empty()) return std::nullopt;
    return start;
}

fs::path temporaryFor(const fs::path& target, std::string_view kind) {
    static const unsigned long long ownStart = processStartTime(::getpid()).value_or(0);
    return directoryOf(target) / (prefixOf(target, kind) + std::to_string(::getpid()) + "-" + std::to_string(ownStart) +
                                  "-" + randomSuffix());
}

namespace {

/** Sweeps the names in `dir` that start with "." and hold `kind` after `prefix` (any target when empty). */
void sweep(const fs::path& dir, std::string_view kind, const std::string& prefix) {
    // Without /proc no writer can be told alive: better keep every temporary.
    if (!processStartTime(::getpid())) return;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::size_t at = std::string::npos;
        if (!prefix.empty()) {
            if (name.starts_with(prefix)) at = prefix.size();
        } else if (name.starts_with('.')) {
            const auto k = name.rfind(kind);
            if (k != std::string::npos && k > 0) at = k + kind.size();
        }
        if (at == std::string::npos) continue;
        const auto writer = writerOf(std::string_view(name).substr(at));
        if (!writer) continue;
        const auto [pid, start] = *writer;
        const auto running = processStartTime(pid);
        if (running && *running == start) continue;
        std::error_code removeError;
        if (it->is_regular_file(removeError) && !it->is_symlink(removeError)) fs::remove(it->path(), removeError);
    }
}

}  // namespace

void sweepTemporaries(const fs::path& target, std::string_view kind) { sweep(directoryOf(target), kind, prefixOf(target, kind)); }

void sweepTemporariesIn(const fs::path& dir, std::string_view kind) { sweep(dir, kind, std::string()); }

}  // namespace sw
