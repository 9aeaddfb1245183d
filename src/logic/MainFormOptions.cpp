// SPDX-License-Identifier: GPL-3.0-or-later
// The "Options" group: the operation radio buttons, the option check boxes, the separator
// field, and the tool request they compose.
#include "MainFormLogic.h"

#include "core/Catalogue.h"
#include "core/SeparatorRule.h"
#include "core/TextUtil.h"
#include "core/ToolCommand.h"

namespace sw {

// Keeps one operation chosen and lets it decide which options can be used, then turns the result
// into the tool's request. Checking an operation runs its click handler, which applies an
// OptionRow and then any narrower rule, such as the one that hides the separator panel. Boxes keep
// their check while disabled; toolrequest counts a box only when it is both checked and enabled,
// and takes the separator only while its panel is visible. A handler therefore has to apply its
// row before the narrower rules, which correct what the row has set.
Control& MainFormLogic::operationControl(Operation op) {
    switch (op) {
        case Operation::rename: return rename;
        case Operation::renamebad: return renamebad;
        case Operation::list: return list;
        case Operation::move: return move;
        case Operation::movebad: return movebad;
        case Operation::scan: return scan;
        case Operation::scannew: return scannew;
    }
    return rename;
}

std::optional<Operation> MainFormLogic::selectedOperation() const {
    // The index is cast back to Operation, so this order must match the enumerator values: with
    // list checked the loop stops at i == 2 and returns Operation(2).
    const Control* ops[] = {&rename, &renamebad, &list, &move, &movebad, &scan, &scannew};
    for (std::size_t i = 0; i < std::size(ops); ++i)
        if (ops[i]->checked) return static_cast<Operation>(i);
    return std::nullopt;
}

void MainFormLogic::checkOperation(Operation op) {
    Control& chosen = operationControl(op);
    if (chosen.checked) return;  // checking a checked button changes nothing and runs nothing
    // The bound must cover all operations: one left out would stay checked beside the new choice,
    // and selectedOperation returns the first it finds.
    for (int i = 0; i < 7; ++i) operationControl(static_cast<Operation>(i)).checked = false;
    chosen.checked = true;
    switch (op) {
        case Operation::rename: renameClick(); break;
        case Operation::renamebad: renamebadClick(); break;
        case Operation::list: listClick(); break;
        case Operation::move: moveClick(); break;
        case Operation::movebad: movebadClick(); break;
        case Operation::scan: scanClick(); break;
        case Operation::scannew: scannewClick(); break;
    }
}

// What an operation offers. The renaming flag drives Changes, Changes New and the separator panel
// together, and is a condition for Reverse.
struct OptionRow {
    bool dirs, recursive, renaming, deep;
};

namespace {

// Rename and Rename Bad offer Changes, Changes New and the separator panel (Reverse then
// follows the two boxes); List and the scans offer Recursive; the scans offer Deep; Move and
// Move Bad offer nothing.
constexpr OptionRow kRename{true, false, true, false};
constexpr OptionRow kRenamebad{false, false, true, false};
constexpr OptionRow kList{false, true, false, false};
constexpr OptionRow kMove{false, false, false, false};
constexpr OptionRow kScan{false, true, false, true};

}  // namespace

// Sets availability and leaves the checks alone, so a choice comes back when its operation does.
// The operation must already be checked, because refreshpreview reads it through
// selectedOperation.
void MainFormLogic::applyoperation(const OptionRow& row) {
    dirs.enabled = row.dirs;
    recursive.enabled = row.recursive;
    changes.enabled = row.renaming;
    changesnew.enabled = row.renaming;
    deep.enabled = row.deep;
    reverse.enabled = row.renaming && (changes.checked || changesnew.checked);
    spacepanel.visible = row.renaming;
    refreshpreview();
}

void MainFormLogic::renameClick() {
    applyoperation(kRename);
    applydirsrule();
    // Must follow applyoperation, which has just made the panel visible again.
    applyspacerule();
}

void MainFormLogic::renamebadClick() {
    applyoperation(kRenamebad);
    applyspacerule();
}

void MainFormLogic::listClick() { applyoperation(kList); }

void MainFormLogic::moveClick() { applyoperation(kMove); }

void MainFormLogic::movebadClick() { applyoperation(kMove); }

void MainFormLogic::scanClick() {
    applyoperation(kScan);
    applydeeprule();
}

void MainFormLogic::scannewClick() { scanClick(); }

void MainFormLogic::setChanges(bool checked) {
    // This guard ends the mutual calls between the two boxes. With Changes New on,
    // setChanges(true) reaches setChangesnew(false), whose handler finds Changes checked and does
    // nothing more.
    if (changes.checked == checked) return;
    changes.checked = checked;
    changesClick();
}

void MainFormLogic::setChangesnew(bool checked) {
    if (changesnew.checked == checked) return;
    changesnew.checked = checked;
    changesnewClick();
}

void MainFormLogic::changesClick() {
    if (changes.checked) {
        setChangesnew(false);
        reverse.enabled = true;
    } else if (!changesnew.checked) {
        // Reached when both boxes are off, since Reverse needs one of them.
        reverse.enabled = false;
    }
}

void MainFormLogic::changesnewClick() {
    if (changesnew.checked) {
        setChanges(false);
        reverse.enabled = true;
    } else if (!changes.checked) {
        reverse.enabled = false;
    }
}

// Works the same rules out afresh from the controls, but a checked operation that is disabled
// counts as not chosen. Dirs and Deep are left as they are.
void MainFormLogic::applyoptionrules() {
    if ((rename.enabled && rename.checked) || (renamebad.enabled && renamebad.checked)) {
        changes.enabled = true;
        changesnew.enabled = true;
        spacepanel.visible = true;
        reverse.enabled = changes.checked || changesnew.checked;
    } else {
        changes.enabled = false;
        changesnew.enabled = false;
        spacepanel.visible = false;
        reverse.enabled = false;
    }
    recursive.enabled =
        (list.enabled && list.checked) || (scan.enabled && scan.checked) || (scannew.enabled && scannew.checked);
    applyspacerule();
    refreshpreview();
}

// Can hide the panel but not show it, so callers set the visibility first. With no system selected
// the panel stays as it was.
void MainFormLogic::applyspacerule() {
    if (ComboBox1 == -1 || !m_state.currentRecord()) return;
    if (toolIn(spaceExcludedTools(), m_state.currentRecord()->exeText())) spacepanel.visible = false;
}

SeparatorCharset MainFormLogic::separatorCharset() const {
    const SystemRecord* record = m_state.currentRecord();
    return record && isWindowsProgram(record->toolpathText()) ? SeparatorCharset::windows1252 : SeparatorCharset::utf8;
}

void MainFormLogic::spacecharKeyPress(std::string_view key) {
    if (key.empty()) return;
    // Control keys would put an invisible byte into the tool's arguments; Backspace empties
    // the field and the others are ignored.
    if (key.front() == '\b') {
        spacechar.clear();
        return;
    }
    // The typed character replaces the field instead of being added to it, and just the first
    // character of a longer key text is used. A refused character leaves the old separator in
    // place.
    const auto typed = firstUtf8Character(key);
    if (!typed || separatorRefusal(*typed, separatorCharset())) return;
    spacechar = std::string(*typed);
}

std::optional<ToolRequest> MainFormLogic::toolrequest() const {
    const auto op = selectedOperation();
    if (!op) return std::nullopt;
    ToolRequest request;
    request.verb = *op;
    request.recursive = recursive.checked && recursive.enabled;
    if (spacepanel.visible) request.separator = spacechar;
    // Changes is tested first, so it would win if both boxes were ever checked.
    if (changes.checked && changes.enabled) request.changes = ChangeLog::all;
    else if (changesnew.checked && changesnew.enabled) request.changes = ChangeLog::changedOnly;
    request.reverse = reverse.checked && reverse.enabled;
    request.dirs = dirs.checked && dirs.enabled;
    request.deep = deep.checked && deep.enabled;
    return request;
}

// Empty when no operation is checked; runparams relies on that to add no one-game options on their
// own.
std::string MainFormLogic::composeparams() const {
    const auto request = toolrequest();
    return request ? request->params() : std::string();
}

}  // namespace sw
