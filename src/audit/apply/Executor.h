// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "apply/InterruptedSettles.h"
#include "collection/Collection.h"
#include "model/LogEntry.h"
#include "model/Plan.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw::audit {

/** What the executor tells as it goes. */
struct ExecutionHooks {
    /** A step that changed the collection, the moment it is done: the journal's line. */
    std::function<void(const LogEntry&)> changed;
    /** A note for standard error and the reports. */
    std::function<void(const std::string&)> note;
    /** A file moved to its new place. */
    std::function<void(const Location& from, const Location& to)> moved;
    /** A step that failed and was left as it was without a Log entry of its own (an original archive that stays whole); its note tells why. */
    std::function<void()> stepFailed;
    /** A remark on a name chosen ("note: ..." on standard error). */
    std::function<void(const std::string&)> nameNote;
    /**
     * Asked before each step and while one is under way: true ends the run there; what the
     * steps before did stays done, the step under way is undone, and the originals waiting for
     * their batch's sync are left whole for the next run.
     */
    std::function<bool()> stop;
    /**
     * An original whose content is now in its new places too: it waits for them to be durable
     * before it is settled. The journal keeps it, for a run after a kill or a stop to settle.
     */
    std::function<void(const WaitingOriginal& original)> waiting;
    /** After each step carried out: how many steps are done, of how many. */
    std::function<void(std::size_t done, std::size_t total)> progress;
    /** Each step once carried out, with its Log entry (none for a remark, or an original that stays). */
    std::function<void(std::size_t step, const std::optional<LogEntry>& entry)> done;
};

/**
 * Carries out a plan step by step on `collection`, each path joined from its step's own root:
 * the only code that creates, renames, rewrites or removes anything in the collection. A file is moved without ever replacing another; a
 * new archive is written under a temporary name, read back in full and moved in without
 * replacing; new archives are made durable in batches, by one sync of the files written each,
 * and an original archive is removed or rewritten only after the batch holding what left it
 * is durable, and stays whole when anything went wrong. The Log's entries and the notes come
 * in the plan's order; the journal gets each change the moment it is made.
 * Nothing is moved, copied or written through a folder that is a symbolic link. A move to
 * another file system is a copy, synced, read back and compared, then the removal of the
 * source, with a record beside the target between the two (finishInterruptedMoves). Gives the
 * Log's entries, in the plan's order.
 */
std::vector<LogEntry> executePlan(const Plan& plan, Collection& collection, const ExecutionHooks& hooks);

}  // namespace sw::audit
