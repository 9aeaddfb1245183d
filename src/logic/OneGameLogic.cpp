// SPDX-License-Identifier: GPL-3.0-or-later
#include "OneGameLogic.h"

#include <algorithm>
#include <utility>

namespace sw {

namespace {

/** The chosen codes first, in their order and checked, then the other known codes unchecked. */
std::vector<OrderEntry> entriesFor(std::span<const std::string_view> known, const std::vector<std::string>& chosen) {
    std::vector<OrderEntry> entries;
    for (const std::string& code : chosen) entries.push_back({code, true});
    for (std::string_view code : known)
        if (std::find(chosen.begin(), chosen.end(), code) == chosen.end()) entries.push_back({std::string(code), false});
    return entries;
}

bool validRow(const OrderList& list, int row) { return row >= 0 && static_cast<std::size_t>(row) < list.entries.size(); }

}  // namespace

std::vector<std::string> OrderList::order() const {
    std::vector<std::string> codes;
    for (const OrderEntry& e : entries)
        if (e.checked) codes.push_back(e.code);
    return codes;
}

OneGameLogic::OneGameLogic(Desktop& desktop) : m_desktop(desktop) {
    for (std::string_view kind : oneGameKindWords()) exclude.push_back({true, false, true, std::string(kind), ""});
}

void OneGameLogic::FormShow(const OneGamePreferences& preferences, std::string_view foreignTool) {
    // The preferences may be the last choice itself, which the reset below ends.
    const OneGamePreferences p = preferences;
    m_choice.reset();
    onegamecheck.checked = p.onegame;
    regions.entries = entriesFor(oneGameRegionCodes(), p.regions);
    languages.entries = entriesFor(oneGameLanguageCodes(), p.languages);
    regions.current = 0;
    languages.current = 0;
    const auto kinds = oneGameKindWords();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        exclude[i].checked = std::find(p.exclude.begin(), p.exclude.end(), kinds[i]) != p.exclude.end();
    toolnote.visible = !foreignTool.empty();
    toolnote.caption = foreignTool.empty() ? std::string()
                                           : "The current system's tool, " + std::string(foreignTool) +
                                                 ", is not Shelfwarden's audit tool: it gets none of these options.";
    applyenabled();
    shown = true;
}

void OneGameLogic::setOnegame(bool checked) {
    onegamecheck.checked = checked;
    applyenabled();
}

void OneGameLogic::selectRow(OrderList& list, int row) {
    if (!validRow(list, row)) return;
    list.current = row;
    applyupdown(list, onegamecheck.checked);
}

void OneGameLogic::checkRow(OrderList& list, int row, bool checked) {
    if (!validRow(list, row) || !onegamecheck.checked) return;
    list.entries[static_cast<std::size_t>(row)].checked = checked;
    list.current = row;
    applyupdown(list, true);
}

void OneGameLogic::upClick(OrderList& list) {
    if (!list.up.enabled || !validRow(list, list.current) || list.current == 0) return;
    const auto i = static_cast<std::size_t>(list.current);
    std::swap(list.entries[i], list.entries[i - 1]);
    --list.current;
    applyupdown(list, true);
}

void OneGameLogic::downClick(OrderList& list) {
    if (!list.down.enabled || !validRow(list, list.current + 1)) return;
    const auto i = static_cast<std::size_t>(list.current);
    std::swap(list.entries[i], list.entries[i + 1]);
    ++list.current;
    applyupdown(list, true);
}

void OneGameLogic::setExclude(std::size_t kind, bool checked) {
    if (kind < exclude.size() && exclude[kind].enabled) exclude[kind].checked = checked;
}

OneGamePreferences OneGameLogic::preferences() const {
    OneGamePreferences p;
    p.onegame = onegamecheck.checked;
    p.regions = regions.order();
    p.languages = languages.order();
    for (const Control& k : exclude)
        if (k.checked) p.exclude.push_back(k.caption);
    return p;
}

void OneGameLogic::Button1Click() {
    OneGamePreferences p = preferences();
    if (p.onegame && p.regions.empty()) {
        m_desktop.message("Check at least one region: the tool needs an order of regions to pick one version of each game.");
        return;
    }
    // Switched off, the lists are kept as they stand for the next time it is switched on.
    if (p.regions.empty()) p.regions.assign(defaultRegionOrder().begin(), defaultRegionOrder().end());
    m_choice = std::move(p);
    shown = false;
}

void OneGameLogic::Button2Click() {
    m_choice.reset();
    shown = false;
}

void OneGameLogic::FormClose() { Button2Click(); }

void OneGameLogic::applyenabled() {
    const bool on = onegamecheck.checked;
    regions.label.enabled = languages.label.enabled = excludegroup.enabled = on;
    for (Control& k : exclude) k.enabled = on;
    applyupdown(regions, on);
    applyupdown(languages, on);
}

void OneGameLogic::applyupdown(OrderList& list, bool enabled) {
    const int last = static_cast<int>(list.entries.size()) - 1;
    list.up.enabled = enabled && list.current > 0 && list.current <= last;
    list.down.enabled = enabled && list.current >= 0 && list.current < last;
}

}  // namespace sw
