// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddRomsPlan.h"
#include "Control.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/**
 * The plan of File > "Add ROMs from a Folder…" before anything is changed: what each system
 * would receive, already has and refuses, the total, the tool's messages and, on request, every
 * step. Apply closes it with `applied()` true; Cancel and the close box leave everything as it was.
 */
class AddPlanLogic {
public:
    static constexpr std::string_view caption = "Add ROMs: the plan";

    /** What the plan is of: the folder and the mode. */
    Control Label1;
    /** One line per system with the plan's counts, in the tool's order. */
    std::vector<AddSystemSummary> systems;
    /** The tool's total line. */
    Control totallb;
    /** The tool's messages (systems passed over and why); hidden when it said nothing. */
    Control messageslb{true, false, false, "", ""};
    Control showsteps{true, false, true, "Show all &steps", ""};
    /** Every step, under a line naming its system; shown while `showsteps` is checked. */
    Control stepsview{true, false, false, "", ""};
    std::vector<std::string> steplines;
    Control Button1{true, false, true, "&Apply", ""};
    Control Button2{true, false, true, "Cancel", ""};
    bool shown = false;

    /** The dialog opens on a dry run's plan and what the tool said on its error output. */
    void FormShow(const AddPlan& plan, const std::filesystem::path& folder, AddMode mode, std::string_view messages);
    /** The user changes "Show all steps". */
    void setShowsteps(bool checked);
    /** Apply: the plan is to be carried out; the dialog closes. */
    void Button1Click();
    /** Cancel: nothing is done; the dialog closes. */
    void Button2Click();
    /** The close box or Escape: the same as Cancel. */
    void FormClose();

    /** The last opening ended with Apply. */
    bool applied() const { return m_applied; }

private:
    bool m_applied = false;
};

}  // namespace sw
