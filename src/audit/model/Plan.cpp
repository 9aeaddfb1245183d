// SPDX-License-Identifier: GPL-3.0-or-later
#include "Plan.h"

namespace sw::audit {

// Gathers the steps' expected Log entries in plan order, passing over steps without one.
std::vector<LogEntry> Plan::expectedLog() const {
    std::vector<LogEntry> log;
    for (const Step& step : steps)
        if (step.expected) log.push_back(*step.expected);
    return log;
}

}  // namespace sw::audit
