// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkRunner.h"

namespace sw {

// Runs the work on the calling thread, so start returns only after finish has run; callbacks left
// empty are skipped.
void ImmediateRunner::start(LongWork work) {
    const Progress progress = [&work](std::size_t done, std::size_t total) {
        if (work.report) work.report(done, total);
    };
    if (work.run) work.run(progress);
    if (work.finish) work.finish();
}

WorkRunner& immediateRunner() {
    static ImmediateRunner runner;
    return runner;
}

}  // namespace sw
