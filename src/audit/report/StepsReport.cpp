// SPDX-License-Identifier: GPL-3.0-or-later
#include "StepsReport.h"

namespace sw::audit {

// Translates the log entries a plan expects into the steps a report shows, each with a kind, the
// system, both paths and a reason. The entry's kind decides the wording; the action matters only
// for moved entries, which may be shown as archives written, rewrites, copies or plain moves. An
// unchanged entry gives no step.
std::optional<PlanStep> planStepOf(Step::Action action, const LogEntry& entry, std::string_view system) {
    PlanStep step{{}, std::string(system), entry.from, entry.to, {}};
    switch (entry.kind) {
    case LogEntry::Kind::unchanged:
        return std::nullopt;
    case LogEntry::Kind::moved:
        if (action == Step::Action::writeArchive) step.kind = "archive written";
        else if (action == Step::Action::rewriteArchive) step.kind = "rewritten";
        // A file brought in from outside the collection stays where it was: it is copied (or linked) in.
        else if (action == Step::Action::bring) step.kind = "copy";
        else step.kind = "move";
        break;
    case LogEntry::Kind::copied:
        step.kind = "copy";
        break;
    case LogEntry::Kind::removed:
        step.kind = "original removed";
        // The original goes away, so no target is shown even if the entry names one.
        step.to.clear();
        break;
    case LogEntry::Kind::rewritten:
        step.kind = "rewritten";
        // The archive keeps its place, so both paths are the old one.
        step.to = entry.from;
        break;
    case LogEntry::Kind::clash:
        step.kind = "refused";
        // A clash always carries a reason, with "name taken" as the fallback.
        step.reason = entry.reason.empty() ? "name taken" : entry.reason;
        break;
    case LogEntry::Kind::failed:
    case LogEntry::Kind::unsafe:
        step.kind = "refused";
        step.reason = entry.reason;
        break;
    }
    return step;
}

PlanStep notedStep(const std::string& text, std::string_view system) { return PlanStep{"noted", std::string(system), {}, {}, text}; }

// Keeps the plan's order and puts a step's notes before the step itself. Notes are shown even when
// the step has no expected entry or an unchanged one, so a plan step may yield notes alone or
// nothing.
std::vector<PlanStep> plannedSteps(const Plan& plan, std::string_view system) {
    std::vector<PlanStep> steps;
    for (const Step& step : plan.steps) {
        for (const std::string& text : step.notes) steps.push_back(notedStep(text, system));
        if (!step.nameNote.empty()) steps.push_back(notedStep(step.nameNote, system));
        if (step.expected)
            if (auto shown = planStepOf(step.action, *step.expected, system)) steps.push_back(std::move(*shown));
    }
    return steps;
}

}  // namespace sw::audit
