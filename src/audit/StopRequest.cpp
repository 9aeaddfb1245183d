// SPDX-License-Identifier: GPL-3.0-or-later
#include "StopRequest.h"

#include <csignal>

namespace sw::audit {

namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

extern "C" void onStopSignal(int) { g_stop.store(true); }

}  // namespace

void installStopHandler() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so a read or write under way when the request comes neither fails nor stops short.
    action.sa_flags = SA_RESTART;
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        // A SIGINT ignored from the start (a job a shell put in the background) stays ignored.
        if (signal == SIGINT && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
        sigaddset(&held, signal);
    }
    // Whoever started the program may have held them until now: one already sent arrives here.
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
}

const std::atomic<bool>& stopRequest() { return g_stop; }

}  // namespace sw::audit
