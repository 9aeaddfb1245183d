// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Control.h"

#include "core/PlanSteps.h"
#include "core/Result.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** What a run did differently from the plan shown: the steps of each side the other lacks (notes left out). */
struct StepDifference {
    std::vector<PlanStep> shownNotDone;
    std::vector<PlanStep> doneNotShown;
    /** The steps both have. */
    std::size_t agreed = 0;

    bool agree() const { return shownNotDone.empty() && doneNotShown.empty(); }
};

/**
 * Compares the steps shown with the steps done as two multisets: order does not matter (a run
 * settles its originals in batches), a step shown twice must be done twice. Notes ("noted") are
 * left out: the run tells remarks the plan could not know.
 */
StepDifference compareSteps(const std::vector<PlanStep>& shown, const std::vector<PlanStep>& done);

/** One group of the window's list: a title, the steps it holds (by index in `PreviewLogic::steps()`) and how many the filter keeps. */
struct StepGroup {
    std::string kind;
    std::string title;
    std::vector<std::size_t> rows;
    std::size_t matching = 0;
};

/**
 * The preview of a run that changes files: the plan of a dry run, one row per step, grouped by
 * kind and counted, filterable by text, with Apply and Cancel. Apply hands over to the caller
 * (`apply`), which runs the tool for real and gives back what it did (`showDone`); the window
 * then says whether the run did what it showed, and lists the difference when not.
 */
class PreviewLogic {
public:
    static constexpr std::string_view caption = "Preview: what the run would change";

    enum class Stage { plan, applying, done };

    /** What the plan is of: the command and the folder. */
    Control Label1;
    /** "N steps: 3 move, 1 archive written..." or, after Apply, how the run compared. */
    Control countslb;
    /** Add ROMs: each system's counts and the total; hidden otherwise. */
    Control systemslb{true, false, false, "", ""};
    /** The tool's messages; hidden when it said nothing. */
    Control messageslb{true, false, false, "", ""};
    /** The text typed into the filter. */
    Control filter{true, false, true, "", "Shows only the steps whose paths, reason or kind hold this text"};
    Control Button1{true, false, true, "&Apply", "Carries the plan out: the same run without --dry-run"};
    Control Button2{true, false, true, "Cancel", "Changes nothing"};
    bool shown = false;

    /** Runs the plan for real; set by the window that opened the preview. It calls showDone when the run has ended. */
    std::function<void()> apply;
    /** Called when the logic changed on its own (a run ended): the window draws itself again. */
    std::function<void()> changed;

    /**
     * The preview opens on a dry run's steps. `what` says what it is of, `summary` is shown as
     * it is (Add ROMs: its systems' lines) and `messages` are what the tool said.
     */
    void FormShow(std::vector<PlanStep> steps, std::string what, std::string summary, std::string messages);
    /** The user typed into the filter. */
    void setFilter(std::string text);
    /** True when the step holds the filter's text (in its paths, reason, kind or system; letter case ignored). */
    bool matches(const PlanStep& step) const;
    /** Apply: the real run starts; the window stays open behind the busy window. */
    void Button1Click();
    /** Cancel (Close once the run is done): the window closes. */
    void Button2Click();
    /** The close box or Escape: Cancel, unless a run is under way. */
    void FormClose();
    /** The real run ended: its steps file, or why there is none, and how the run ended in words (empty when it went well). */
    void showDone(Result<StepsFile> done, std::string ending);

    Stage stage() const { return m_stage; }
    /** The last opening ended with Apply (the run started). */
    bool applied() const { return m_applied; }
    /** The rows of the list: the plan, or after a run that differed, the difference. */
    const std::vector<PlanStep>& steps() const { return m_steps; }
    const std::vector<StepGroup>& groups() const { return m_groups; }
    /** How many rows the filter keeps. */
    std::size_t matching() const { return m_matching; }
    /** Moves each time the rows change (a new plan, the difference after a run). */
    std::size_t revision() const { return m_revision; }
    /** The comparison after a run; empty before. */
    const StepDifference& difference() const { return m_difference; }
    /** The rows are the difference after a run: each says its kind, since its group does not. */
    bool showsKinds() const { return m_stage == Stage::done && !m_difference.agree(); }
    /** Several systems' steps: the list shows the system of each. */
    bool manySystems() const { return m_manySystems; }

private:
    void group();
    void count();
    std::string countsText() const;

    Stage m_stage = Stage::plan;
    bool m_applied = false;
    std::vector<PlanStep> m_plan;
    std::vector<PlanStep> m_steps;
    std::vector<StepGroup> m_groups;
    std::size_t m_matching = 0;
    std::size_t m_revision = 0;
    StepDifference m_difference;
    bool m_manySystems = false;
    /** The filter's text folded to lower case (ASCII letters). */
    std::string m_needle;
};

}  // namespace sw
