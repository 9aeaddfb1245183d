// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collection/Collection.h"
#include "model/Audit.h"
#include "model/Plan.h"
#include "plan/Naming.h"

#include "dat/Dat.h"

#include <cstddef>
#include <filesystem>

namespace sw::audit {

/** What the plan of bringing new downloads into one system's collection depends on. */
struct AddRules {
    /** The system's ROM folder, which the games come into. */
    std::filesystem::path root;
    /** The names "rename" gives ("SHORTRen/..."), and those "renamebad" gives hacked dumps ("SHORTChk/..."). */
    const Naming* renamed = nullptr;
    const Naming* checked = nullptr;
    /** Every game as a zip, loose dumps too. */
    bool zipAll = false;
    /** Loose dumps that stay loose are linked in (a hard link, else a clone, else a copy). */
    bool link = false;
};

struct AddPlan {
    Plan plan;
    /** Games complete among the downloads that the collection has already. */
    std::size_t alreadyHad = 0;
    /** The game (DAT entry) each step brings in. */
    std::vector<std::uint32_t> gameOfStep;
};

/**
 * The plan of bringing into a system's collection every game that the downloads hold whole
 * (`incoming`, matched against the system's DAT) and that the collection lacks (`collection`,
 * its own audit: a game it has in any form counts as had). A game of loose dumps is copied
 * dump by dump under the names "rename" gives them, unless every game is to be a zip; a game
 * with a dump in an archive, or spread over several files, becomes a zip of its own taking each
 * dump from wherever it is. Hacked dumps take the names "renamebad" gives. A name already taken
 * in the collection is never replaced: the step expects a clash. Asks the collection which names
 * are taken and which folders are links, and changes nothing; the downloads are only read.
 */
AddPlan makeAddPlan(const dat::Dat& dat, const Audit& incoming, const Audit& collection, const Collection& disk,
                    const AddRules& rules);

}  // namespace sw::audit
