// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <thread>

namespace sw {

/**
 * Runs `side` on a second thread while `here` runs on this one. Returns once both are done;
 * what either threw is thrown then (this thread's first), never lost and never ending the
 * program from the other thread.
 */
inline void runBeside(const std::function<void()>& side, const std::function<void()>& here) {
    std::exception_ptr sideError, hereError;
    {
        std::jthread helper([&side, &sideError] {
            try {
                side();
            } catch (...) {
                sideError = std::current_exception();
            }
        });
        try {
            here();
        } catch (...) {
            hereError = std::current_exception();
        }
    }
    if (hereError) std::rethrow_exception(hereError);
    if (sideError) std::rethrow_exception(sideError);
}

}  // namespace sw
