// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sw::audit {

/** Which entries of the DAT a run files: the planner plans only the games chosen. */
struct Selection {
    /** One flag per entry of the DAT, in DAT order. */
    std::vector<bool> chosen;

    bool isChosen(std::uint32_t game) const { return game < chosen.size() && chosen[game]; }
};

/**
 * What the Have and Miss lists name when games are counted by groups (one game, one ROM) or
 * left out by filters: DAT entries, the first of each name.
 */
struct ListedGames {
    /** The chosen version of each group had, in DAT order. */
    std::vector<std::uint32_t> had;
    /** The preferred version of each group not had, in DAT order. */
    std::vector<std::uint32_t> missing;
    /** The groups (or games) the filters leave. */
    std::size_t known = 0;
    /** Each group had whose preferred version is not owned: the version owned, and the preferred one. */
    std::vector<std::pair<std::uint32_t, std::uint32_t>> better;
    /** What the lists' first lines end with: the choice, " (one game, one ROM: USA,WORLD,EUR,JPN; En)". */
    std::string choice;
};

}  // namespace sw::audit
