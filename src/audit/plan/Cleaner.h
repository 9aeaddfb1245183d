// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collection/Collection.h"
#include "model/Audit.h"
#include "model/Plan.h"

#include <cstddef>
#include <filesystem>
#include <functional>

namespace sw::audit {

/** What the plan of a clean depends on besides the audit. */
struct CleanRules {
    /** The collector's folder the files no DAT knows go to, each under its path in the collection. */
    std::filesystem::path to;
    /** The tool's own files (reports, DATs, the category file, fixdats): never moved. */
    std::function<bool(const CollectionFile&)> ownFile;
};

/**
 * The plan of a clean: every file of the audit that no DAT knows (no dump of it matches a ROM,
 * or it cannot be read) moved to the same path below `to`; every such member of a zip that
 * also holds known dumps written out as a loose file below `to`, in a folder named as the zip
 * without ".zip", and the zip then rewritten with the rest. A zip with a prefix or a comment
 * of its own, and a 7z or RAR archive, that hold both stay whole, with a remark. A member name
 * that cannot be a path below that folder ("..", an empty part) is refused. Symbolic links and
 * the tool's own files stay. Asks the collection which names are taken and which folders are
 * links, and changes nothing.
 */
Plan makeCleanPlan(const Audit& audit, const Collection& collection, const CleanRules& rules);

}  // namespace sw::audit
