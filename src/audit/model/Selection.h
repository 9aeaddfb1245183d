// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace sw::audit {

/** Which entries of the DAT a run files: the planner plans only the games chosen. */
struct Selection {
    /** One flag per entry of the DAT, in DAT order. */
    std::vector<bool> chosen;

    bool isChosen(std::uint32_t game) const { return game < chosen.size() && chosen[game]; }
};

}  // namespace sw::audit
