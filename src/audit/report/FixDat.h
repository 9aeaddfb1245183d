#pragma once

#include "dat/Dat.h"

#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/** The header's author of every fixdat this tool writes: how it knows its own. */
inline constexpr std::string_view kFixdatAuthor = "shelfwarden-audit";

/**
 * A Logiqx XML DAT of the games not had (`have[g]` false for every entry of the name), each
 * entry with all its ROMs and every hash and header the DAT gives for them, in the DAT's
 * order: a list to hand to another collector or tool. The header names it "NAME (fixdat)"
 * with the source's version; the same DAT and collection give the same text. Lines end with LF.
 */
std::string fixdatText(const dat::Dat& dat, const std::vector<bool>& have, std::string_view datName);

/** True for the text of a fixdat this tool wrote: a file it may replace. */
bool isOwnFixdat(std::string_view text);

}  // namespace sw::audit
