// SPDX-License-Identifier: GPL-3.0-or-later
#include "MissingTotals.h"

#include "core/Totals.h"

#include <optional>

namespace sw {

namespace {

// Connects two menu handlers to the code that adds up the reports. Both go through sums, which
// passes warnings on to the desktop as messages and shows a failure as an error. An empty result
// therefore means the user has already been told, so the handlers just stop.
class DesktopNotice final : public TotalsNotice {
public:
    explicit DesktopNotice(Desktop& desktop) : m_desktop(desktop) {}
    void warning(std::string_view text) override { m_desktop.message(text); }

private:
    Desktop& m_desktop;
};

/** The sums, or nothing after the error has been shown. Relative ROM directories count from the program's directory. */
std::optional<MissTotals> sums(curator& state, Desktop& desktop, TotalsCommand command) {
    DesktopNotice notice(desktop);
    auto totals = collecttotals(state.systems, state.progdir, command, notice);
    if (!totals) {
        desktop.error(totals.error().message);
        return std::nullopt;
    }
    // The dereferenced result is an lvalue, so without the move the totals would be copied.
    return std::move(*totals);
}

}  // namespace

void Totalofromsmissing1Click(curator& state, Desktop& desktop) {
    if (const auto totals = sums(state, desktop, TotalsCommand::total)) desktop.message(totalsmessage(*totals));
}

void AllRomsMissinginoneTxt1Click(curator& state, Desktop& desktop) {
    // Summing comes before the dialog, so a failed sum never asks for a file name.
    const auto totals = sums(state, desktop, TotalsCommand::listing);
    if (!totals) return;
    FileRequest request;
    request.title = kListingTitle;
    request.initialName = kListingName;
    const auto out = desktop.askSaveFile(request);
    if (!out) return;
    if (auto written = writelisting(*totals, *out); !written) desktop.error(written.error().message);
}

}  // namespace sw
