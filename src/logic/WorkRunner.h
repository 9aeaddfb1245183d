// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Progress.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace sw {

/** A progress bar as plain data. A maximum of 0 shows a bar that only says "busy". */
struct ProgressBarState {
    bool visible = false;
    std::size_t position = 0;
    std::size_t maximum = 100;
    /** Written on the bar ("1,234 of 2,916"); none when empty. */
    std::string text;
};

/**
 * Work that a handler hands to its window instead of doing it at once: reading, comparing,
 * writing or copying a list that may hold a million lines.
 */
struct LongWork {
    /** The work itself. It may run on another thread: it touches nothing of the window and
     *  tells how far it has come only through the Progress it is given. */
    std::function<void(const Progress&)> run;
    /** Shows how far the work has come; runs on the window's thread. May be empty. */
    std::function<void(std::size_t done, std::size_t total)> report;
    /** Takes the work's results into the window; runs on the window's thread after `run`. */
    std::function<void()> finish;
};

/**
 * Runs a handler's long work. The window's runner does it off the user-interface thread and
 * takes no input for the window until `finish` has run, so nothing the work reads can change
 * under it.
 */
class WorkRunner {
public:
    virtual ~WorkRunner() = default;
    /** Runs the work; may return before it ends. */
    virtual void start(LongWork work) = 0;
    /** Lets go of data the window no longer shows, such as a pane's million old lines, where
     *  freeing it holds up nothing; it may be freed on another thread. At once by default. */
    virtual void release(std::shared_ptr<void> data) { data.reset(); }
};

/** Runs the work at once on the calling thread: the window logic's default, and its tests'. */
class ImmediateRunner final : public WorkRunner {
public:
    void start(LongWork work) override;
};

/** The one ImmediateRunner every logic uses until its window gives it another. */
WorkRunner& immediateRunner();

}  // namespace sw
