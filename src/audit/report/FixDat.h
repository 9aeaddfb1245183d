#pragma once

#include "dat/Dat.h"

#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/**
 * A Logiqx XML DAT of the games not had (`have[g]` false), each with all its ROMs and the
 * hashes the DAT gives for them, in the DAT's order: a list to hand to another collector or
 * tool. `datName` is the header's name ("NAME (missing)"); the text ends lines with LF.
 */
std::string fixdatText(const dat::Dat& dat, const std::vector<bool>& have, std::string_view datName);

}  // namespace sw::audit
