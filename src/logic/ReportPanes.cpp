// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportPanes.h"

#include "core/LineReader.h"

#include <memory>
#include <stdexcept>

namespace sw {

namespace fs = std::filesystem;

namespace {

// How one view button is wired: which pane it fills and which report it reads. infoOf() is the
// only place these are set, so checkView() and loadView() cannot disagree about a button's pane.
struct ViewInfo {
    int pane;
    ReportField field;
    bool checkedFirst;  // a missing file is no error: the pane says so
};

// Panes 2 and 3 each take three buttons; pane 1 has none. The throw is reached only by a value
// outside the six enumerators.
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

// checkView() walks this list to uncheck a pane's other buttons, so it has to name every view
// button: one left out would stay checked beside another.
constexpr ViewButton kViews[] = {ViewButton::havetxt,  ViewButton::logtxt,   ViewButton::scantxt,
                                 ViewButton::misstxt, ViewButton::grouptxt, ViewButton::dupestxt};

/** A report whatever the case of its name; the path itself when no such file is there. */
fs::path located(const fs::path& file) {
    // An empty path stays empty, which loadView() and showTag() test for as "no report set". A
    // path that is not found comes back as given, so it is the later open that reports it.
    if (file.empty()) return file;
    return findFileIgnoreCase(file).value_or(file);
}

/** Views of a pane's lines, so a pass reads them where they are instead of copying each. */
std::vector<std::string_view> viewsOf(const Lines& lines) { return {lines.begin(), lines.end()}; }

/** A pass's result: the count header, then copies of the lines it kept. */
Lines headedCopy(const std::vector<std::string_view>& kept) {
    // The kept views point into the pane's own lines. Copying them here makes the result
    // independent before runPass() swaps it in and releases those lines.
    Lines result = countHeader(kept.size());
    result.reserve(kept.size() + 2);
    result.insert(result.end(), kept.begin(), kept.end());
    return result;
}

}  // namespace

ReportPanes::ReportPanes(curator& state, Desktop& desktop)
    : m_state(state), m_desktop(desktop), m_collation(Collation::forUserLocale()) {}

// Tags run from 1 to 3, as contextPopup() stores them in targetpane; any other tag throws.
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

// The order here is the tag order the click handlers and the filter flags use: 0 BD, 1 PD, 2 Hack,
// 3 Red, 4 Ov. hideItem() has to keep the same order, or a Show item would be paired with another
// tag's Hide item. A tag past the end throws from at().
Control& ReportPanes::showItem(std::size_t tag) {
    std::array<Control*, kTagCount> items{&FilBDShow, &FilPDShow, &FilHackShow, &FilRedShow, &FilOvShow};
    return *items.at(tag);
}

Control& ReportPanes::hideItem(std::size_t tag) {
    std::array<Control*, kTagCount> items{&FilBDHide, &FilPDHide, &FilHackHide, &FilRedHide, &FilOvHide};
    return *items.at(tag);
}

// While work runs it may be reading a pane's lines, so the clearing is queued with its three
// choices and takes its turn later.
void ReportPanes::clearpanes(bool pane1, bool pane2, bool pane3) {
    if (m_working) {
        m_waiting.push_back([this, pane1, pane2, pane3] { clearpanes(pane1, pane2, pane3); });
        return;
    }
    // A big pane's lines are freed where that holds up nothing.
    for (ReportPane* p : {pane1 ? &RichEdit1 : nullptr, pane2 ? &RichEdit2 : nullptr, pane3 ? &RichEdit3 : nullptr}) {
        if (!p) continue;
        // The lines are moved into a shared block, so the pane gives them up at once and the
        // runner decides where they are freed. The clear() after it leaves the pane empty whatever
        // state the move left behind.
        m_runner->release(std::make_shared<Lines>(std::move(p->lines)));
        p->lines.clear();
    }
}

// --- View buttons -----------------------------------------------------------------------------

void ReportPanes::checkView(ViewButton button) {
    // A button already checked does nothing, not even a reload; ResetFilClick() unchecks first for
    // that reason. The check marks change at once even while work runs, and only the load waits.
    Control& control = viewControl(button);
    if (control.checked) return;
    // The buttons beside one pane exclude each other.
    const int paneOfButton = infoOf(button).pane;
    for (ViewButton other : kViews)
        if (infoOf(other).pane == paneOfButton) viewControl(other).checked = false;
    control.checked = true;
    loadView(button);
}

// Changes the mark only: the pane keeps its lines and its file.
void ReportPanes::uncheckView(ViewButton button) { viewControl(button).checked = false; }

void ReportPanes::havetxtClick() { loadView(ViewButton::havetxt); }
void ReportPanes::logtxtClick() { loadView(ViewButton::logtxt); }
void ReportPanes::scantxtClick() { loadView(ViewButton::scantxt); }
void ReportPanes::misstxtClick() { loadView(ViewButton::misstxt); }
void ReportPanes::grouptxtClick() { loadView(ViewButton::grouptxt); }
void ReportPanes::dupestxtClick() { loadView(ViewButton::dupestxt); }

// Fills a button's pane from its report in two steps: the old lines leave the pane now, and the
// new ones arrive in the finish. When busy, only the button is queued, so the report path is
// looked up when the load really starts.
void ReportPanes::loadView(ViewButton button) {
    if (m_working) {
        m_waiting.push_back([this, button] { loadView(button); });
        return;
    }
    // The pane's radio is set before the result is known, while its file is set only after a
    // successful read.
    const ViewInfo info = infoOf(button);
    (info.pane == 2 ? pane2radio : pane3radio) = button;
    // The target's flags, which need not be this pane's.
    ResetFilClick(ResetMode::fromCode);
    ReportPane& target = pane(info.pane);
    // The old lines are let go by the work: freeing a million lines takes a while.
    auto old = std::make_shared<Lines>(std::move(target.lines));
    target.lines.clear();

    // The path is settled here, before the work starts, so the work uses its own copy and does not
    // touch m_state.
    const fs::path& report = m_state.pathOf(info.field);
    const fs::path file = located(report);
    if (info.checkedFirst) {
        std::error_code ec;
        // The error_code form does not throw; a path that cannot be examined counts as missing.
        if (file.empty() || !fs::exists(file, ec)) {
            const SystemRecord* record = m_state.currentRecord();
            target.lines.push_back("You Have No " + (record ? record->shortnameText() : std::string()) + " Rom");
            // This branch starts no work, so the old lines need their own release; on the other
            // path the work clears them.
            m_runner->release(std::move(old));
            return;
        }
    }
    // Shared by the two closures: the run fills it and the finish empties it. The finish
    // dereferences it without a test because it comes after the run.
    auto loaded = std::make_shared<std::optional<Result<Lines>>>();
    startWork(
        [old, file, loaded] {
            old->clear();
            *loaded = file.empty() ? Result<Lines>(Error{"cannot open the report: no report path is set"})
                                   : readLines(file);
        },
        [this, info, loaded] {
            Result<Lines>& lines = **loaded;
            if (!lines) {
                // The pane stays empty and keeps showing no file: the designator is not moved.
                m_desktop.error(lines.error().message);
                return;
            }
            pane(info.pane).lines.swap(*lines);
            (info.pane == 2 ? pane2file : pane3file) = info.field;
        });
}

// --- Long work --------------------------------------------------------------------------------

void ReportPanes::whenIdle(std::function<void()> step) {
    // Runs the step before returning when idle; otherwise the step joins the same queue as loads,
    // passes and clears, in order of arrival.
    if (m_working)
        m_waiting.push_back(std::move(step));
    else
        step();
}

// The one gate to the runner, letting a single piece of work run at a time. A call made while busy
// queues itself whole and comes back through here later.
void ReportPanes::startWork(std::function<void()> run, std::function<void()> finish) {
    if (m_working) {
        m_waiting.push_back([this, run = std::move(run), finish = std::move(finish)]() mutable {
            startWork(std::move(run), std::move(finish));
        });
        return;
    }
    // Set before start(), since a runner may do everything, finish included, inside that call. Set
    // afterwards, it would stay true with no work left to reset it.
    m_working = true;
    LongWork work;
    work.run = [run = std::move(run)](const Progress&) { run(); };
    work.finish = [this, finish = std::move(finish)] {
        // Cleared before finish(), so a finish may start new work directly. If it does,
        // runWaiting() sees the flag set again and leaves the queue for that work's own finish. An
        // early return inside finish() still reaches runWaiting().
        m_working = false;
        finish();
        runWaiting();
    };
    m_runner->start(std::move(work));
}

// Takes steps until one starts work that is still going. With three waiting steps whose second
// starts a load on another thread, the third stays queued until that load finishes.
void ReportPanes::runWaiting() {
    while (!m_working && !m_waiting.empty()) {
        // The step leaves the queue before it is called, because it may add to the queue or, with
        // a runner that works at once, re-enter this loop.
        const std::function<void()> step = std::move(m_waiting.front());
        m_waiting.pop_front();
        step();
    }
}

// The tag is held by value, so choosing another target later does not redirect a pass. The lines
// are read when the pass runs, so a queued pass sees what the earlier ones left.
void ReportPanes::runPass(int tag, std::function<Result<Lines>(const Lines& view)> pass) {
    auto result = std::make_shared<std::optional<Result<Lines>>>();
    // The work only reads the pane; nothing changes it until the finish has run.
    startWork([this, tag, pass = std::move(pass), result] { *result = pass(pane(tag).lines); },
              [this, tag, result] {
                  Result<Lines>& lines = **result;
                  if (!lines) {
                      // A pass that gives no result leaves the pane's lines as they were.
                      m_desktop.error(lines.error().message);
                      return;
                  }
                  // After the swap the result object holds the pane's former lines, which are then
                  // handed to the runner.
                  pane(tag).lines.swap(*lines);
                  // Freeing the old lines of a big pane would hold up the window.
                  m_runner->release(std::make_shared<Lines>(std::move(*lines)));
              });
}

// --- Filter target ----------------------------------------------------------------------------

bool ReportPanes::RichEdit1ContextPopup() { return contextPopup(1); }
bool ReportPanes::RichEdit2ContextPopup() { return contextPopup(2); }
bool ReportPanes::RichEdit3ContextPopup() { return contextPopup(3); }

// Makes the pane under the menu the target of the filter handlers. An empty pane gets no menu and
// leaves the earlier target in place. For pane 1 targetradio is not touched; ResetFilClick() deals
// with that pane before it looks there.
bool ReportPanes::contextPopup(int tag) {
    if (pane(tag).lines.empty()) return false;
    targetpane = tag;
    targetflags = tag;
    switch (tag) {
        case 1: targetfile = ReportField::tempfile; break;
        case 2:
            targetfile = pane2file;
            targetradio = pane2radio;
            break;
        case 3:
            targetfile = pane3file;
            targetradio = pane3radio;
            break;
    }
    return true;
}

// The items mirror the target's flags each time the menu opens, a true flag meaning Show.
// flagsFromShowItems() relies on this, as it reads back all tags and not just the one clicked.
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

// Lines hidden earlier are gone from the pane, so showing a tag again has to reread the report;
// hideTag() can work from the pane alone. If Hide was not checked the tag is already shown, and no
// pass is run.
void ReportPanes::showTag(std::size_t tag) {
    if (!hideItem(tag).checked) {
        showItem(tag).checked = true;
        return;
    }
    hideItem(tag).checked = false;
    showItem(tag).checked = true;
    // Has to follow the item changes and precede the pass, which takes its own copy of the flags.
    flagsFromShowItems();
    if (!targetpane) return;

    const fs::path file = located(m_state.designated(targetfile));
    if (file.empty()) {
        m_desktop.error("cannot open the file behind this pane: it shows no report file");
        return;
    }
    // The file is opened and read inside the work, and an error returned here leaves the pane as
    // it was.
    runPass(*targetpane, [this, file, flags = targetFlagSet()](const Lines& view) -> Result<Lines> {
        auto reader = LineReader::open(file);
        if (!reader) return reader.error();
        Lines result = reshowPass(view, [&](std::string& line) { return reader->next(line); }, flags, m_collation);
        // A file that breaks off part way gives no result.
        if (reader->failed()) return openError(file, "cannot read");
        return result;
    });
}

// The counterpart of showTag(): a tag already hidden only has its mark set again, and without a
// target just the flags change.
void ReportPanes::hideTag(std::size_t tag) {
    if (!showItem(tag).checked) {
        hideItem(tag).checked = true;
        return;
    }
    showItem(tag).checked = false;
    hideItem(tag).checked = true;
    flagsFromShowItems();
    if (!targetpane) return;
    runPass(*targetpane, [flags = targetFlagSet()](const Lines& view) -> Result<Lines> {
        return headedCopy(hidePassLines(viewsOf(view), flags, std::nullopt));
    });
}

// --- Show Only, custom filters, reset ---------------------------------------------------------

void ReportPanes::ShowOnlyBdClick() { showOnly("BD"); }
void ReportPanes::ShowOnlyPdClick() { showOnly("PD"); }
void ReportPanes::ShowOnlyHkClick() { showOnly("HK"); }
void ReportPanes::ShowOnlyRdClick() { showOnly("RD"); }
void ReportPanes::ShowOnlyOvClick() { showOnly("OV"); }

// Narrows what the pane holds now, after any earlier filter, and leaves the flags alone. The code
// is copied into a string because the pass may run after this call has returned.
void ReportPanes::showOnly(std::string_view code) {
    if (!targetpane) return;
    runPass(*targetpane, [code = std::string(code)](const Lines& view) -> Result<Lines> {
        return headedCopy(showOnlyPassLines(viewsOf(view), code, std::nullopt));
    });
}

// A cancelled prompt gives no text and ends here. The pattern is built before the pass is queued.
void ReportPanes::CustomFilter1Click() {
    const auto text = m_desktop.askText("Custom Filter", "Please Enter The Filter to Show. Ex: (J)", "");
    if (!text || !targetpane) return;
    runPass(*targetpane, [pattern = customPattern(*text)](const Lines& view) -> Result<Lines> {
        return headedCopy(showOnlyPassLines(viewsOf(view), std::nullopt, pattern));
    });
}

// Unlike the filter to show, this passes the target's flags along with the pattern.
void ReportPanes::CustomFilClick() {
    const auto text = m_desktop.askText("Custom Filter", "Please Enter The Filter to Hide. Ex: (J)", "");
    if (!text || !targetpane) return;
    runPass(*targetpane, [flags = targetFlagSet(), pattern = customPattern(*text)](const Lines& view) -> Result<Lines> {
        return headedCopy(hidePassLines(viewsOf(view), flags, pattern));
    });
}

// loadView() calls this with fromCode, which stops after the flags; going on would lead through
// checkView() back into loadView().
void ReportPanes::ResetFilClick(ResetMode mode) {
    targetFlagSet().showAll();
    if (mode == ResetMode::fromCode || !targetpane) return;
    // Pane 1 has no view button to reload, so its content is made again through Generate, when one
    // is set.
    if (*targetpane == 1) {
        if (Generate) Generate();
        return;
    }
    if (!targetradio) return;
    // Unchecking first is what makes checkView() load again; it returns early for a checked
    // button.
    uncheckView(*targetradio);
    checkView(*targetradio);
}

}  // namespace sw
