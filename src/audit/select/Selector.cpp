// SPDX-License-Identifier: GPL-3.0-or-later
#include "Selector.h"

namespace sw::audit {

bool isHackName(std::string_view gameName) { return gameName.find("[h") != std::string_view::npos; }

Selection selectGames(const dat::Dat& dat, const Audit& /*audit*/, const SelectRules& rules) {
    Selection selection;
    selection.chosen.reserve(dat.games().size());
    for (const dat::DatGame& game : dat.games()) {
        const bool hack = isHackName(game.name);
        // Where the system has no separate verb for hacked dumps, they are filed with the rest.
        selection.chosen.push_back(rules.hacksOnly ? hack : !hack || !rules.hacksApart);
    }
    return selection;
}

}  // namespace sw::audit
