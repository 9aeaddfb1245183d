// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collection/Collection.h"
#include "model/Audit.h"
#include "model/Plan.h"
#include "model/Selection.h"
#include "plan/Naming.h"

#include "dat/Dat.h"

#include <filesystem>

namespace sw::audit {

/** What the plan of a rename or move depends on besides the DAT and the matches. */
struct PlanRules {
    const ToolRequest* request = nullptr;
    const Naming* naming = nullptr;
    /** The folder files are filed in: the destinations Naming gives lie below it. */
    std::filesystem::path root;
    /** --torrentzip: a zip that is right in names and members but not a TorrentZip file is rewritten as one. */
    bool torrentzip = false;
};

/**
 * The plan of a rename or move: for each file of the audit in order, what becomes of it.
 * A loose dump or an archive of exactly one game is moved to its name (or kept, or refused);
 * with a renaming verb an archive of several games, or of a game and other files, is taken
 * apart: each game whose ROMs are all in it goes into a zip of its own under the DAT's member
 * names, and the original is then removed, or rewritten with what is left, when it is a zip;
 * a 7z or RAR archive stays as it is. Moves whose name is taken by a file that moves away
 * later are tried again at the end. Only the games `selection` chose are filed. Asks the
 * collection which names are taken, which folders are links and what a zip's end holds, and
 * never changes it; each step carries the Log entry it is expected to give.
 */
Plan makePlan(const dat::Dat& dat, const Audit& audit, const Selection& selection, const Collection& collection,
              const PlanRules& rules);

}  // namespace sw::audit
