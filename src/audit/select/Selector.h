// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Audit.h"
#include "model/Selection.h"

#include "dat/Dat.h"

#include <string_view>

namespace sw::audit {

/** What decides which games a run files. */
struct SelectRules {
    /** The verb files hacked dumps only ("renamebad", into the checked folder). */
    bool hacksOnly = false;
    /** The system keeps hacked dumps apart under a verb of their own: the other verbs leave them. */
    bool hacksApart = false;
};

/**
 * The games a run files, chosen between matching and planning: every entry of the DAT, less
 * the hacked dumps a verb leaves to another (a verb for hacked dumps takes only those).
 */
Selection selectGames(const dat::Dat& dat, const Audit& audit, const SelectRules& rules);

/** True for the name of a hacked dump: it carries "[h". */
bool isHackName(std::string_view gameName);

}  // namespace sw::audit
