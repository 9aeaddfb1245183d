// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collection/Collection.h"
#include "model/Audit.h"
#include "model/Plan.h"
#include "model/Selection.h"
#include "plan/Naming.h"

#include "dat/Dat.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace sw::audit {

/** The form the games of a set for a device take. */
enum class SetForm {
    /** As in the collection: a loose dump loose, a game from an archive or over several files as a zip. */
    asHeld,
    /** Every game a TorrentZip zip. */
    zipped,
    /** Every game loose, a game of several files in a folder named after it. */
    loose,
};

struct SetRules {
    /** The device's folder. */
    std::filesystem::path to;
    /** The names a file gets (the DAT's, no folder of the tool's), and a zip's members. */
    const Naming* naming = nullptr;
    SetForm form = SetForm::asHeld;
    /** Loose files hard-linked or cloned where the folders allow, else copied. */
    bool link = false;
    /** The folder keeps names a FAT, exFAT or NTFS file system takes (fatName). */
    bool fatNames = false;
    /** What an earlier copy wrote there, by path below it: only those are ever replaced or removed. */
    std::set<std::string> written;
};

struct SetPlan {
    Plan plan;
    /** Every file the set is made of, by path below the folder: the list kept there for the next run. */
    std::vector<std::string> files;
    /** Files an earlier copy wrote that the set no longer holds: removed once the plan is done. */
    std::vector<std::string> stale;
    /** Files of the set that are right already and stay untouched. */
    std::size_t right = 0;
    /** Files an earlier copy wrote that are not right: removed before the plan writes them again. */
    std::vector<Location> rewrite;
};

/** A name mapped for FAT, exFAT and NTFS: each of <>:"/\|?* and each control character "_", trailing dots and blanks dropped. */
std::string fatName(std::string_view name);

/**
 * The plan of writing the chosen version of every group had (`listed.had`) into the device's
 * folder, under the DAT's names, in the form asked. A name the folder holds already is left
 * untouched when it is right (its bytes, or a zip's members, are the set's); a file an earlier
 * copy wrote that is not right is written again; any other file under a name the set needs is
 * the user's: refused, never replaced.
 */
SetPlan makeSetPlan(const dat::Dat& dat, const Audit& audit, const ListedGames& listed, const Collection& disk, const SetRules& rules);

}  // namespace sw::audit
