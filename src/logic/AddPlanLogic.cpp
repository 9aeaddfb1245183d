// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddPlanLogic.h"

namespace sw {

namespace {

// Turns a parsed plan into the captions, system rows and step lines of a dialog, then records how
// that dialog was closed. FormShow rebuilds all of this and clears the last answer, so one object
// can serve many openings; the result counts once `shown` is false again.
std::string_view verbOf(AddMode mode) {
    switch (mode) {
    case AddMode::move: return "moved";
    case AddMode::link: return "linked";
    case AddMode::copy: break;
    }
    return "copied";
}

}  // namespace

void AddPlanLogic::FormShow(const AddPlan& plan, const std::filesystem::path& folder, AddMode mode,
                            std::string_view messages) {
    shown = true;
    m_applied = false;
    Label1.caption = "Dumps from " + folder.string() + ", " + std::string(verbOf(mode)) +
                     " into each system's ROM folder. Nothing has been changed yet.";
    systems = plan.systems;
    totallb.caption = plan.totalLine;
    messageslb.caption = messages.empty() ? std::string() : "The audit tool said:\n" + std::string(messages);
    messageslb.visible = !messages.empty();

    steplines.clear();
    for (const AddSteps& group : plan.steps) {
        if (!group.shortname.empty()) {
            std::string heading = "[" + group.shortname + "]";
            for (const AddSystemSummary& s : plan.systems)
                if (s.shortname == group.shortname && s.displayname != s.shortname) heading += " " + s.displayname;
            // A system whose names differ gets both, the short name in brackets and then the
            // display name; otherwise the brackets stand alone.
            steplines.push_back(std::move(heading));
        }
        for (const std::string& line : group.lines) steplines.push_back("    " + line);
    }
    const std::size_t count = plan.stepCount();
    showsteps.caption = "Show all &steps (" + std::to_string(count) + ")";
    showsteps.enabled = count > 0;
    // Must follow the line that sets `enabled`, because setShowsteps reads it: a plan without
    // steps can never show the list.
    setShowsteps(false);

    // A plan that adds nothing has nothing to apply; its refusals are still worth reading.
    Button1.enabled = plan.total.added > 0;
    Button1.hint = Button1.enabled ? "" : "Nothing would be added.";
}

void AddPlanLogic::setShowsteps(bool checked) {
    showsteps.checked = checked && showsteps.enabled;
    stepsview.visible = showsteps.checked;
}

void AddPlanLogic::Button1Click() {
    if (!Button1.enabled) return;
    m_applied = true;
    shown = false;
}

void AddPlanLogic::Button2Click() {
    m_applied = false;
    shown = false;
}

void AddPlanLogic::FormClose() {
    // Apply and Cancel clear `shown` first, so a close that follows Apply does not turn it into
    // Cancel.
    if (shown) Button2Click();
}

}  // namespace sw
