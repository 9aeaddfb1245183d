// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreviewLogic.h"

#include <algorithm>
#include <map>

namespace sw {

namespace {

constexpr std::string_view kNoted = "noted";
constexpr std::string_view kShownNotDone = "shown, not done";
constexpr std::string_view kDoneNotShown = "done, not shown";

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string loweredText(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowered);
    return out;
}

bool holds(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return lowered(a) == b; }) != haystack.end();
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

bool changesFiles(const PlanStep& step) { return step.kind != "refused" && step.kind != kNoted; }

}  // namespace

StepDifference compareSteps(const std::vector<PlanStep>& shown, const std::vector<PlanStep>& done) {
    std::map<PlanStep, long> balance;
    for (const PlanStep& s : shown)
        if (s.kind != kNoted) ++balance[s];
    for (const PlanStep& s : done)
        if (s.kind != kNoted) --balance[s];
    StepDifference difference;
    for (const PlanStep& s : shown) {
        if (s.kind == kNoted) continue;
        long& left = balance[s];
        if (left > 0) {
            difference.shownNotDone.push_back(s);
            --left;
        } else {
            ++difference.agreed;
        }
    }
    for (const PlanStep& s : done) {
        if (s.kind == kNoted) continue;
        long& left = balance[s];
        if (left < 0) {
            difference.doneNotShown.push_back(s);
            ++left;
        }
    }
    return difference;
}

void PreviewLogic::FormShow(std::vector<PlanStep> steps, std::string what, std::string summary, std::string messages) {
    shown = true;
    m_applied = false;
    m_stage = Stage::plan;
    m_difference = {};
    m_plan = std::move(steps);
    m_steps = m_plan;
    Label1.caption = std::move(what);
    systemslb.caption = std::move(summary);
    systemslb.visible = !systemslb.caption.empty();
    messageslb.caption = messages.empty() ? std::string() : "The audit tool said:\n" + messages;
    messageslb.visible = !messages.empty();
    filter.caption.clear();
    m_needle.clear();
    m_manySystems = false;
    for (const PlanStep& s : m_plan)
        if (s.system != m_plan.front().system) m_manySystems = true;
    group();
    const bool anyChange = std::any_of(m_plan.begin(), m_plan.end(), changesFiles);
    Button1.visible = true;
    Button1.enabled = anyChange;
    Button1.hint = anyChange ? "Carries the plan out: the same run without --dry-run" : "Nothing would change.";
    Button2.caption = "Cancel";
    Button2.hint = "Changes nothing";
    countslb.caption = countsText();
}

void PreviewLogic::group() {
    m_groups.clear();
    ++m_revision;
    std::map<std::string, std::size_t> index;
    const auto add = [&](const std::string& kind, std::size_t row) {
        auto [it, added] = index.try_emplace(kind, m_groups.size());
        if (added) m_groups.push_back(StepGroup{kind, {}, {}, 0});
        m_groups[it->second].rows.push_back(row);
    };
    if (m_stage == Stage::done && !m_difference.agree()) {
        // The rows are the difference: what was shown and not done, then what was done and not shown.
        m_steps = m_difference.shownNotDone;
        m_steps.insert(m_steps.end(), m_difference.doneNotShown.begin(), m_difference.doneNotShown.end());
        for (std::size_t i = 0; i < m_steps.size(); ++i)
            add(std::string(i < m_difference.shownNotDone.size() ? kShownNotDone : kDoneNotShown), i);
    } else {
        for (std::size_t i = 0; i < m_steps.size(); ++i) add(m_steps[i].kind, i);
        // In the order the steps file names the kinds, whatever order the steps came in.
        const auto rank = [](const StepGroup& g) {
            return std::find(kStepKinds.begin(), kStepKinds.end(), g.kind) - kStepKinds.begin();
        };
        std::stable_sort(m_groups.begin(), m_groups.end(), [&](const StepGroup& a, const StepGroup& b) { return rank(a) < rank(b); });
    }
    count();
}

void PreviewLogic::count() {
    m_matching = 0;
    for (StepGroup& g : m_groups) {
        g.matching = m_needle.empty() ? g.rows.size()
                                      : static_cast<std::size_t>(std::count_if(g.rows.begin(), g.rows.end(),
                                                                               [&](std::size_t r) { return matches(m_steps[r]); }));
        m_matching += g.matching;
        g.title = g.kind + " (" + (g.matching == g.rows.size() ? std::to_string(g.rows.size())
                                                               : std::to_string(g.matching) + " of " + std::to_string(g.rows.size())) +
                  ")";
    }
}

std::string PreviewLogic::countsText() const {
    if (m_plan.empty()) return "Nothing would change: the run has no step to carry out.";
    std::string text = plural(m_plan.size(), "step", "steps") + ":";
    bool first = true;
    for (const StepGroup& g : m_groups) {
        text += std::string(first ? " " : ", ") + std::to_string(g.rows.size()) + " " + g.kind;
        first = false;
    }
    return text + ". Nothing has been changed yet.";
}

void PreviewLogic::setFilter(std::string text) {
    filter.caption = std::move(text);
    m_needle = loweredText(filter.caption);
    count();
}

bool PreviewLogic::matches(const PlanStep& step) const {
    return holds(step.from, m_needle) || holds(step.to, m_needle) || holds(step.reason, m_needle) || holds(step.kind, m_needle) ||
           (m_manySystems && holds(step.system, m_needle));
}

void PreviewLogic::Button1Click() {
    if (m_stage != Stage::plan || !Button1.enabled) return;
    m_applied = true;
    m_stage = Stage::applying;
    Button1.enabled = false;
    Button2.enabled = false;
    countslb.caption = "Carrying the plan out…";
    if (apply) apply();
}

void PreviewLogic::Button2Click() {
    if (m_stage == Stage::applying) return;
    shown = false;
}

void PreviewLogic::FormClose() {
    if (shown) Button2Click();
}

void PreviewLogic::showDone(Result<StepsFile> done, std::string ending) {
    m_stage = Stage::done;
    Button1.visible = false;
    Button2.enabled = true;
    Button2.caption = "&Close";
    Button2.hint = "";
    const std::string end = ending.empty() ? std::string() : " " + ending;
    if (!done) {
        m_difference = {};
        countslb.caption = "The run ended, but what it did cannot be read: " + done.error().message + end;
    } else {
        m_difference = compareSteps(m_plan, done->steps);
        if (m_difference.agree()) {
            countslb.caption = "Done as shown: the run carried out the " + plural(m_difference.agreed, "step", "steps") +
                               " the preview showed." + end;
        } else {
            countslb.caption = "The run did not do what the preview showed: " +
                               plural(m_difference.shownNotDone.size(), "step shown was", "steps shown were") + " not done, " +
                               plural(m_difference.doneNotShown.size(), "step done was", "steps done were") + " not shown; " +
                               plural(m_difference.agreed, "step agrees", "steps agree") + ". The list shows the difference." + end;
        }
        group();
    }
    if (changed) changed();
}

}  // namespace sw
