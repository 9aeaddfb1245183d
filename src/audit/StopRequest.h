// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace sw::audit {

/**
 * Makes SIGTERM a request to stop: the handler only sets the flag that `stopRequest()` gives,
 * and the run looks at it where stopping is safe (between files while reading, between steps
 * while applying). Installed once, at the start of the program.
 */
void installStopHandler();

/** The flag SIGTERM sets. */
const std::atomic<bool>& stopRequest();

/** The exit status of a run stopped on request. */
inline constexpr int kStoppedOnRequest = 5;

}  // namespace sw::audit
