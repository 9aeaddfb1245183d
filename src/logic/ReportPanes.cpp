#include "ReportPanes.h"

#include "LineReader.h"

#include <stdexcept>

namespace sw {

namespace fs = std::filesystem;

namespace {

struct ViewInfo {
    int pane;
    ReportField field;
    bool checkedFirst;  // a missing file is no error: the pane says so
};

ViewInfo infoOf(ViewButton button) {
    switch (button) {
        case ViewButton::havetxt: return {2, ReportField::havefile, true};
        case ViewButton::logtxt: return {2, ReportField::logfile, false};
        case ViewButton::scantxt: return {2, ReportField::scanfile, false};
        case ViewButton::misstxt: return {3, ReportField::missfile, false};
        case ViewButton::grouptxt: return {3, ReportField::groupinfofile, false};
        case ViewButton::dupestxt: return {3, ReportField::dupesfile, false};
    }
    throw std::logic_error("unknown view button");
}

constexpr ViewButton kViews[] = {ViewButton::havetxt,  ViewButton::logtxt,   ViewButton::scantxt,
                                 ViewButton::misstxt, ViewButton::grouptxt, ViewButton::dupestxt};

/** A report whatever the case of its name; the path itself when no such file is there. */
fs::path located(const fs::path& file) {
    if (file.empty()) return file;
    return findFileIgnoreCase(file).value_or(file);
}

}  // namespace

ReportPanes::ReportPanes(curator& state, Desktop& desktop)
    : m_state(state), m_desktop(desktop), m_collation(Collation::forUserLocale()) {}

ReportPane& ReportPanes::pane(int tag) {
    switch (tag) {
        case 1: return RichEdit1;
        case 2: return RichEdit2;
        case 3: return RichEdit3;
    }
    throw std::out_of_range("no pane " + std::to_string(tag));
}

Control& ReportPanes::viewControl(ViewButton button) {
    switch (button) {
        case ViewButton::havetxt: return havetxt;
        case ViewButton::logtxt: return logtxt;
        case ViewButton::scantxt: return scantxt;
        case ViewButton::misstxt: return misstxt;
        case ViewButton::grouptxt: return grouptxt;
        case ViewButton::dupestxt: return dupestxt;
    }
    throw std::logic_error("unknown view button");
}

Control& ReportPanes::showItem(std::size_t tag) {
    std::array<Control*, kTagCount> items{&FilBDShow, &FilPDShow, &FilHackShow, &FilRedShow, &FilOvShow};
    return *items.at(tag);
}

Control& ReportPanes::hideItem(std::size_t tag) {
    std::array<Control*, kTagCount> items{&FilBDHide, &FilPDHide, &FilHackHide, &FilRedHide, &FilOvHide};
    return *items.at(tag);
}

void ReportPanes::clearpanes(bool pane1, bool pane2, bool pane3) {
    if (pane1) RichEdit1.lines.clear();
    if (pane2) RichEdit2.lines.clear();
    if (pane3) RichEdit3.lines.clear();
}

// --- View buttons -----------------------------------------------------------------------------

void ReportPanes::checkView(ViewButton button) {
    Control& control = viewControl(button);
    if (control.checked) return;
    // The buttons beside one pane exclude each other.
    const int paneOfButton = infoOf(button).pane;
    for (ViewButton other : kViews)
        if (infoOf(other).pane == paneOfButton) viewControl(other).checked = false;
    control.checked = true;
    loadView(button);
}

void ReportPanes::uncheckView(ViewButton button) { viewControl(button).checked = false; }

void ReportPanes::havetxtClick() { loadView(ViewButton::havetxt); }
void ReportPanes::logtxtClick() { loadView(ViewButton::logtxt); }
void ReportPanes::scantxtClick() { loadView(ViewButton::scantxt); }
void ReportPanes::misstxtClick() { loadView(ViewButton::misstxt); }
void ReportPanes::grouptxtClick() { loadView(ViewButton::grouptxt); }
void ReportPanes::dupestxtClick() { loadView(ViewButton::dupestxt); }

void ReportPanes::loadView(ViewButton button) {
    const ViewInfo info = infoOf(button);
    (info.pane == 2 ? pane2radio : pane3radio) = button;
    // The target's flags, which need not be this pane's.
    ResetFilClick(ResetMode::fromCode);
    clearpanes(false, info.pane == 2, info.pane == 3);
    ReportPane& target = pane(info.pane);

    const fs::path& report = m_state.pathOf(info.field);
    const fs::path file = located(report);
    if (info.checkedFirst) {
        std::error_code ec;
        if (file.empty() || !fs::exists(file, ec)) {
            const SystemRecord* record = m_state.currentRecord();
            target.lines.push_back("You Have No " + (record ? record->shortnameText() : std::string()) + " Rom");
            return;
        }
    }
    auto lines = file.empty() ? Result<Lines>(Error{"cannot open the report: no report path is set"}) : readLines(file);
    if (!lines) {
        // The pane stays empty and keeps showing no file: the designator is not moved.
        m_desktop.error(lines.error().message);
        return;
    }
    target.lines = std::move(*lines);
    (info.pane == 2 ? m_state.pane2file : m_state.pane3file) = info.field;
}

// --- Filter target ----------------------------------------------------------------------------

bool ReportPanes::RichEdit1ContextPopup() { return contextPopup(1); }
bool ReportPanes::RichEdit2ContextPopup() { return contextPopup(2); }
bool ReportPanes::RichEdit3ContextPopup() { return contextPopup(3); }

bool ReportPanes::contextPopup(int tag) {
    if (pane(tag).lines.empty()) return false;
    targetpane = tag;
    targetflags = tag;
    switch (tag) {
        case 1: m_state.targetfile = ReportField::tempfile; break;
        case 2:
            m_state.targetfile = m_state.pane2file;
            targetradio = pane2radio;
            break;
        case 3:
            m_state.targetfile = m_state.pane3file;
            targetradio = pane3radio;
            break;
    }
    return true;
}

void ReportPanes::PopupMenu1Popup() {
    const filterflags& flags = targetFlagSet();
    for (std::size_t t = 0; t < kTagCount; ++t) {
        showItem(t).checked = flags[t];
        hideItem(t).checked = !flags[t];
    }
}

// --- Show and Hide items ----------------------------------------------------------------------

void ReportPanes::FilBDShowClick() { showTag(0); }
void ReportPanes::FilPDShowClick() { showTag(1); }
void ReportPanes::FilHackShowClick() { showTag(2); }
void ReportPanes::FilRedShowClick() { showTag(3); }
void ReportPanes::FilOvShowClick() { showTag(4); }
void ReportPanes::FilBDHideClick() { hideTag(0); }
void ReportPanes::FilPDHideClick() { hideTag(1); }
void ReportPanes::FilHackHideClick() { hideTag(2); }
void ReportPanes::FilRedHideClick() { hideTag(3); }
void ReportPanes::FilOvHideClick() { hideTag(4); }

void ReportPanes::flagsFromShowItems() {
    filterflags& flags = targetFlagSet();
    for (std::size_t t = 0; t < kTagCount; ++t) flags[t] = showItem(t).checked;
}

void ReportPanes::replaceTarget(Lines lines) { pane(*targetpane).lines = std::move(lines); }

void ReportPanes::showTag(std::size_t tag) {
    if (!hideItem(tag).checked) {
        showItem(tag).checked = true;
        return;
    }
    hideItem(tag).checked = false;
    showItem(tag).checked = true;
    flagsFromShowItems();
    if (!targetpane) return;

    const fs::path file = located(m_state.designated(m_state.targetfile));
    if (file.empty()) {
        m_desktop.error("cannot open the file behind this pane: it shows no report file");
        return;
    }
    auto reader = LineReader::open(file);
    if (!reader) {
        m_desktop.error(reader.error().message);
        return;
    }
    Lines result = reshowPass(pane(*targetpane).lines, [&](std::string& line) { return reader->next(line); },
                              targetFlagSet(), m_collation);
    if (reader->failed()) {
        // A file that breaks off part way gives no result: the pane keeps its lines.
        m_desktop.error(openError(file, "cannot read").message);
        return;
    }
    replaceTarget(std::move(result));
}

void ReportPanes::hideTag(std::size_t tag) {
    if (!showItem(tag).checked) {
        hideItem(tag).checked = true;
        return;
    }
    showItem(tag).checked = false;
    hideItem(tag).checked = true;
    flagsFromShowItems();
    if (!targetpane) return;
    // The pass replaces the lines, so they are handed over rather than copied.
    replaceTarget(hidePass(std::move(pane(*targetpane).lines), targetFlagSet(), std::nullopt));
}

// --- Show Only, custom filters, reset ---------------------------------------------------------

void ReportPanes::ShowOnlyBdClick() { showOnly("BD"); }
void ReportPanes::ShowOnlyPdClick() { showOnly("PD"); }
void ReportPanes::ShowOnlyHkClick() { showOnly("HK"); }
void ReportPanes::ShowOnlyRdClick() { showOnly("RD"); }
void ReportPanes::ShowOnlyOvClick() { showOnly("OV"); }

void ReportPanes::showOnly(std::string_view code) {
    if (!targetpane) return;
    replaceTarget(showOnlyPass(std::move(pane(*targetpane).lines), code, std::nullopt));
}

void ReportPanes::CustomFilter1Click() {
    const auto text = m_desktop.askText("Custom Filter", "Please Enter The Filter to Show. Ex: (J)", "");
    if (!text || !targetpane) return;
    replaceTarget(showOnlyPass(std::move(pane(*targetpane).lines), std::nullopt, customPattern(*text)));
}

void ReportPanes::CustomFilClick() {
    const auto text = m_desktop.askText("Custom Filter", "Please Enter The Filter to Hide. Ex: (J)", "");
    if (!text || !targetpane) return;
    replaceTarget(hidePass(std::move(pane(*targetpane).lines), targetFlagSet(), customPattern(*text)));
}

void ReportPanes::ResetFilClick(ResetMode mode) {
    targetFlagSet().showAll();
    if (mode == ResetMode::fromCode || !targetpane) return;
    if (*targetpane == 1) {
        if (Generate) Generate();
        return;
    }
    if (!targetradio) return;
    uncheckView(*targetradio);
    checkView(*targetradio);
}

}  // namespace sw
