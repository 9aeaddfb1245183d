// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collection/Collection.h"
#include "model/Location.h"
#include "model/LogEntry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace sw::audit {

/**
 * An original (an archive or a loose file) whose content a run wrote to its new places and
 * that waits for them to be durable before it is removed or rewritten: what the run's journal
 * keeps of it, so that a run after a kill or a stop can settle it as this one would have.
 */
struct WaitingOriginal {
    /** One member gone to its new place (for a loose file, the file itself: no member name). */
    struct Part {
        std::string member;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        /** The zip that holds it now, or the loose file it was written out as. */
        Location target;
    };
    Location original;
    std::vector<Part> parts;
    /** Every member of it is in its new place: a 7z or RAR archive, or a loose file, may then go. */
    bool whole = false;
    /** The file as it was when its content was written out: another file under its name is never touched. */
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
};

/** The record of `original` as the journal keeps it; nothing when the file cannot be looked at. */
std::optional<std::string> waitingRecord(WaitingOriginal original);

/** The records a journal file holds, in order; a record cut short by a kill is left out. */
std::vector<WaitingOriginal> readWaitingRecords(const std::string& text);

/** What settling the originals a killed or stopped run left did. */
struct FinishedSettles {
    /** "a.zip -> (removed)", "a.zip -> a.zip (rewritten)", as the Log tells a settle. */
    std::vector<LogEntry> log;
    /** One line for each original that stays although it was to be settled, and why. */
    std::vector<std::string> notes;
};

/**
 * Settles the originals of `records` (from the journal of a run that did not end): each only
 * when it is still the very file the record names (same file, size and time), and each part
 * is still in it and also in its new place, read back there in full now and made durable
 * first. A zip is rewritten without the parts (removed when nothing is left), a 7z or RAR
 * archive or a loose file removed when all of it went. Anything else stays as it is: a file
 * no record names, such as a duplicate of the user's own, is never touched. Files below
 * `home` are named by their path below it.
 */
FinishedSettles finishInterruptedSettles(Collection& collection, std::vector<WaitingOriginal> records,
                                         const std::filesystem::path& home);

}  // namespace sw::audit
