// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Location.h"
#include "model/LogEntry.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sw::audit {

/** One member of an archive of the collection, as the audit found it: where a new member's bytes come from. */
struct MemberSource {
    /** The archive; or a loose file, whose bytes are the member's. */
    Location archive;
    /** The member's name there (empty for a loose file) and its place among the archive's members, in the archive's order. */
    std::string member;
    std::size_t position = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

/** A member of an archive to write: its name there and where its bytes come from. */
struct PlannedMember {
    std::string name;
    MemberSource source;
    /**
     * The source's bytes stand for this ROM only because another game's ROM has the same bytes:
     * the member is copied, and the source keeps it for its own game.
     */
    bool lent = false;
};

/**
 * One step of a plan: what becomes of a file or an archive of the collection, with the Log
 * entry it is expected to give. Only the steps `move`, `copy`, `extract`, `bring`,
 * `writeArchive`, `rewriteArchive` and `settleOriginal` change the collection, and only the executor carries them out. Each
 * path is a Location: its own root and its path below it.
 */
struct Step {
    enum class Action {
        /** Already where and as it should be. */
        keep,
        /** Stays, for the reason given. */
        refuse,
        /** Nothing to do; only its notes are told. */
        remark,
        /** The file `from` renamed or moved to `to`. */
        move,
        /**
         * A new zip `to` of `members`, taken from the archive `from`, or for a game spread over
         * several files, from each of `sources` (archives or loose files).
         */
        writeArchive,
        /** The zip `from` rewritten under its own name as `members`. */
        rewriteArchive,
        /**
         * The archive or loose file `from` once the steps `writes` are done: removed when all of
         * it was written out; else a zip is rewritten with what was not, and a 7z or RAR
         * archive or a loose file stays.
         */
        settleOriginal,
        /** The loose file `from` copied to `to`, for a second game its bytes belong to. */
        copy,
        /**
         * The member `members` names of the zip `from` written out as the loose file `to`; the
         * zip's settleOriginal step then takes it out.
         */
        extract,
        /**
         * The file `from`, from outside the collection (a folder of new downloads), copied into
         * it as `to`; its Log line is that of any file that came in, "from -> to".
         */
        bring,
    };
    Action action = Action::remark;
    Location from;
    Location to;
    std::vector<PlannedMember> members;
    /** writeArchive from several files: each of them, as the Log names them ("a.zip + b.nes"). */
    std::vector<Location> sources;
    /** settleOriginal: the writeArchive steps that take members of the archive, by index in the plan. */
    std::vector<std::size_t> writes;
    /** refuse: why the file stays. */
    std::string reason;
    /**
     * settleOriginal: what stays in the archive is what belongs there (the known dumps a clean
     * leaves), not leftovers of games written out: no note names it.
     */
    bool keepsRest = false;
    /**
     * bring: a hard link to the file where both lie on one file system, else a clone of its
     * blocks where the file system can, else a copy.
     */
    bool link = false;
    /** A remark on the name chosen, told as the step is carried out ("note: ..."). */
    std::string nameNote;
    /** Notes for standard error and the reports, told before the step. */
    std::vector<std::string> notes;
    /**
     * The Log entry the step gives when the collection is as it was read (none for a remark,
     * or an original that stays); the executor gives the real one.
     */
    std::optional<LogEntry> expected;
};

/** A step with its action and paths; the rest is filled in by its planner. */
inline Step stepOf(Step::Action action, Location from, Location to = {}) {
    Step step;
    step.action = action;
    step.from = std::move(from);
    step.to = std::move(to);
    return step;
}

/**
 * What a run of "rename" or "move" is to do with the collection, decided from the DAT, the
 * listing and the matches without changing anything: the steps in the order they are carried
 * out, and the members of every archive a step takes members from, in the archive's order.
 */
struct Plan {
    std::vector<Step> steps;
    std::map<Location, std::vector<MemberSource>> archives;
    /** The entries the steps are expected to give, in order: what a dry run shows. */
    std::vector<LogEntry> expectedLog() const;
};

}  // namespace sw::audit
