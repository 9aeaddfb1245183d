// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace sw {

/**
 * The name of a temporary file beside `target`: "." + the target's name + `kind` (".tmp-",
 * ".part-") + the writing process's id, its start time and a random part, so that a later
 * write can tell a temporary whose writer is gone from one still being written.
 */
std::filesystem::path temporaryFor(const std::filesystem::path& target, std::string_view kind);

/**
 * Removes the temporaries of `target` and `kind` (as temporaryFor names them) whose writing
 * process has ended: no process with that id, or one that started at another time. A
 * temporary of a live process, a concurrent run's, is never touched, nor any file whose name
 * does not carry an id and a start time.
 */
void sweepTemporaries(const std::filesystem::path& target, std::string_view kind);

/** sweepTemporaries for every target in `dir` at once: for a job that writes many files there. */
void sweepTemporariesIn(const std::filesystem::path& dir, std::string_view kind);

/** The start time of a running process (clock ticks after boot), or nothing when there is none. */
std::optional<unsigned long long> processStartTime(pid_t pid);

}  // namespace sw
