// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace sw::audit {

/**
 * Makes SIGTERM and SIGINT (Ctrl+C) requests to stop: the handler only sets the flag that
 * `stopRequest()` gives, and the run looks at it where stopping is safe (between files while
 * reading, between steps while applying). Both are unblocked once the handler is in place, so
 * that a parent may hold them from the start; a SIGINT ignored from the start stays ignored.
 * Installed at the start of the program, before anything else runs.
 */
void installStopHandler();

/** The flag SIGTERM and SIGINT set. */
const std::atomic<bool>& stopRequest();

/** The exit status of a run stopped on request. */
inline constexpr int kStoppedOnRequest = 5;

}  // namespace sw::audit
