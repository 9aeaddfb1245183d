// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/LogEntry.h"
#include "model/Plan.h"

#include "core/PlanSteps.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/**
 * The steps file's line for a step of the plan and the Log entry it gave (or is expected to
 * give): a file moved, a zip written, an original removed or rewritten, a copy, or a file left
 * in place with the reason ("refused"). Nothing for a file that was already right.
 */
std::optional<PlanStep> planStepOf(Step::Action action, const LogEntry& entry, std::string_view system);

/** A note told while the plan is carried out, as a step of kind "noted". */
PlanStep notedStep(const std::string& text, std::string_view system);

/**
 * What a dry run shows of the plan, step by step: each step's notes and the remark on its
 * name, then its expected entry; the same values the Log's lines of a dry run are made of.
 */
std::vector<PlanStep> plannedSteps(const Plan& plan, std::string_view system);

}  // namespace sw::audit
