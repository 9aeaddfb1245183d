// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Control.h"
#include "Desktop.h"

#include "core/Preferences.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** One code of an ordered list: checked ones are in the order, top first. */
struct OrderEntry {
    std::string code;
    bool checked = false;
    bool operator==(const OrderEntry&) const = default;
};

/** A checkable list whose entries move with Up and Down, and its caption. */
struct OrderList {
    Control label;
    std::vector<OrderEntry> entries;
    /** The current row; -1 for none. */
    int current = -1;
    Control up, down;

    /** The checked codes, top first. */
    std::vector<std::string> order() const;
};

/**
 * Settings > "One Game, One ROM…": whether our audit tool picks one version of each game, the
 * regions and languages it prefers, in order, and the kinds of dump it leaves out. When it
 * closes, `choice` holds the preferences chosen, or nothing after Cancel; the main window that
 * opened it saves them. Closing it with the close box counts as Cancel.
 */
class OneGameLogic {
public:
    explicit OneGameLogic(Desktop& desktop);

    static constexpr std::string_view caption = "One Game, One ROM";

    Control onegamecheck{true, false, true, "&One game, one ROM", "Keep one version of each game in the lists"};
    OrderList regions{{true, false, true, "&Regions, preferred first (checked ones count):", ""}, {}, -1,
                      {true, false, true, "&Up", ""}, {true, false, true, "&Down", ""}};
    OrderList languages{{true, false, true, "&Languages, preferred first (checked ones count):", ""}, {}, -1,
                        {true, false, true, "U&p", ""}, {true, false, true, "Dow&n", ""}};
    Control excludegroup{true, false, true, "Leave out these &kinds of dump", ""};
    /** One check box per word of oneGameKindWords, in that order. */
    std::vector<Control> exclude;
    /** Says that the current system's tool is not ours and gets none of these options; hidden otherwise. */
    Control toolnote{true, false, false, "", ""};
    Control Button1{true, false, true, "OK", ""};
    Control Button2{true, false, true, "Cancel", ""};
    /** True while the dialog is open; the handlers that close it clear it. */
    bool shown = false;

    /**
     * The dialog opens on the preferences as saved. `foreignTool` names the current system's
     * tool when it is not ours (the note says so); empty otherwise.
     */
    void FormShow(const OneGamePreferences& preferences, std::string_view foreignTool = {});

    /** The user checks or clears "One game, one ROM": the lists follow it. */
    void setOnegame(bool checked);
    /** The user moves to a row of a list. */
    void selectRow(OrderList& list, int row);
    /** The user checks or clears a row of a list (Space on the row, or its box). */
    void checkRow(OrderList& list, int row, bool checked);
    /** Up and Down: the current row changes place with its neighbour and stays current. */
    void upClick(OrderList& list);
    void downClick(OrderList& list);
    /** The user checks or clears a kind to leave out. */
    void setExclude(std::size_t kind, bool checked);

    /** The preferences as the controls show them. */
    OneGamePreferences preferences() const;

    /** OK: the preferences are the choice, and the dialog closes; with no region checked it says so and stays. */
    void Button1Click();
    /** Cancel: no choice, and the dialog closes. */
    void Button2Click();
    /** The window's close box or Escape: the same as Cancel. */
    void FormClose();

    const std::optional<OneGamePreferences>& choice() const { return m_choice; }

private:
    void applyenabled();
    static void applyupdown(OrderList& list, bool enabled);

    Desktop& m_desktop;
    std::optional<OneGamePreferences> m_choice;
};

}  // namespace sw
