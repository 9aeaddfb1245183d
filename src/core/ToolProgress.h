// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

/**
 * The environment variable through which the main window asks the audit tool for progress: it
 * names a file descriptor, open for writing in the tool, that the window reads.
 */
inline constexpr const char* kProgressFdVariable = "SHELFWARDEN_PROGRESS_FD";

/** What a run is doing: reading the collection, deciding what to do, changing the collection. */
enum class ToolPhase { reading, planning, applying };

/** One progress report: files (or, while applying, steps) and bytes done of the totals. */
struct ToolProgress {
    ToolPhase phase = ToolPhase::reading;
    std::uint64_t filesDone = 0;
    std::uint64_t filesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    /** Seconds left at the rate so far; nothing while there is no rate yet. */
    std::optional<std::uint64_t> secondsLeft;

    bool operator==(const ToolProgress&) const = default;
};

std::string_view phaseName(ToolPhase phase);

/**
 * One line of the progress stream, ending in LF:
 * "progress PHASE FILESDONE FILESTOTAL BYTESDONE BYTESTOTAL SECONDSLEFT", the numbers in
 * decimal, "-" for a time left not known yet; e.g. "progress reading 12 4567 80100000 2900000000 33".
 */
std::string progressLine(const ToolProgress& progress);

/** The report a line of the stream gives (with or without its line end); nothing for any other line. */
std::optional<ToolProgress> parseProgressLine(std::string_view line);

/** "reading 12 of 4567 files, 80.1 of 2900.0 MB, 0:33 left": what the busy window shows. */
std::string progressText(const ToolProgress& progress);

}  // namespace sw
