// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ArgumentParser.h"
#include "AuditRun.h"
#include "AuditSystem.h"

namespace sw::audit {

/**
 * The verb "patch": applies each IPS, BPS or UPS patch of `options.patches` (a file, or a zip
 * holding one patch) to the dump of the collection it is for and writes the result into
 * SHORTPatched/ under the patch's name with the source's extension, zipped (TorrentZip) when
 * the source was a zip's member. A BPS or UPS patch finds its source by the CRC32 it holds,
 * against every form of each dump (as it is, and without each header the system's dumps may
 * carry); an IPS patch by name (chooseByName), applied to the dump as it is stored. A name
 * taken is never replaced; a patch that cannot be applied is refused with a message naming it.
 * Each file is written under a temporary name and moved in without replacing; each is in the
 * Log the moment it is written. The exit statuses are those of runAudit.
 */
int runPatch(const AuditOptions& options, const AuditSystem& system, const RunContext& context);

}  // namespace sw::audit
