// SPDX-License-Identifier: GPL-3.0-or-later
#include "MissCompareLogic.h"

#include "core/Categories.h"
#include "core/Collation.h"
#include "core/CopyNeeded.h"
#include "core/MissCompare.h"

#include "core/Progress.h"

#include <atomic>
#include <memory>
#include <optional>

namespace sw {

// Loads two Miss lists, compares them, and lets the user save, export or copy what each side needs
// from the other. Loading, comparing and copying are each a LongWork: run does the slow part, and
// finish puts the outcome into the fields and gives the window back. Both lists must be open with
// equal known counts before the compare button is enabled, and a comparison fills the two need
// lists that the later commands use. The revisions slots count changes to the texts: 0 and 1 for
// the missing lists, 2 and 3 for the need lists.
MissCompareLogic::MissCompareLogic(Desktop& desktop, CategoryLoader& categories)
    : m_desktop(desktop), m_categories(categories) {}

void MissCompareLogic::FormShow() { shown = true; }

void MissCompareLogic::Close1Click() { shown = false; }

// Callers set up the progress bar first. Their finish must call endWork, or the bar stays and the
// compare button remains hidden.
void MissCompareLogic::startWork(LongWork work) {
    Button1.visible = false;
    ProgressBar1.visible = true;
    m_runner->start(std::move(work));
}

void MissCompareLogic::endWork() {
    ProgressBar1.visible = false;
    Button1.visible = true;
}

void MissCompareLogic::OpenYourMissingList1Click() { openList(Side::yours); }

void MissCompareLogic::OpentheirMissingList1Click() { openList(Side::his); }

void MissCompareLogic::openList(Side side) {
    const auto file = m_desktop.askOpenFile(OpenDialog1);
    if (!file) return;
    // Both sides share this dialog, so his list is looked for where yours was opened, and the
    // other way round.
    OpenDialog1.initialDir = file->parent_path();
    OpenDialog1.initialName = file->filename().string();

    // A big list takes a moment to read: the bar only says the window is busy.
    ProgressBar1.position = 0;
    ProgressBar1.maximum = 0;
    // Shared because run fills it and finish reads it, each from its own closure. It is optional
    // because there is no result until run has stored one, which finish takes for granted.
    auto loaded = std::make_shared<std::optional<Result<MissSide>>>();
    LongWork work;
    work.run = [loaded, path = *file](const Progress&) { loaded->emplace(loadmissside(path)); };
    work.finish = [this, loaded, side] {
        // Comes before the error test so that a failed load gives the window back too. The list
        // opened earlier on that side then stays as it was.
        endWork();
        Result<MissSide>& result = **loaded;
        if (!result) {
            m_desktop.error(result.error().message);
            return;
        }
        MissSide& list = *result;
        const bool yours = side == Side::yours;
        (yours ? youmisslb : hemisslb).caption = std::to_string(list.missing);
        (yours ? youknown : heknown) = list.known;
        (yours ? youmiss : hemiss) = std::move(list.names);
        ++revisions[yours ? 0 : 1];
        m_lastSystem = std::move(list.system);
        // -1 marks a side that is not open. Equality alone would accept two unopened sides: 24 and
        // 24 enable the button, -1 and -1 do not.
        Button1.enabled = youknown == heknown && youknown != -1;
        // A grey button says why.
        if (youknown == -1 || heknown == -1)
            Button1.hint = youknown == -1 ? "Open your Miss list too to compare the two." : "Open his Miss list too to compare the two.";
        else if (youknown != heknown)
            Button1.hint = "The two lists come from different versions of the tool's database: yours knows " +
                           std::to_string(youknown) + " ROMs, his " + std::to_string(heknown) +
                           ". Both must be made with the same version to be compared.";
        else
            Button1.hint.clear();
    };
    startWork(std::move(work));
}

void MissCompareLogic::Button1Click() {
    // The old results go before the version check, so a refused comparison does not leave lists
    // from an earlier one on show.
    youneed.clear();
    heneed.clear();
    ++revisions[2];
    ++revisions[3];
    if (youknown != heknown) {
        m_desktop.message(kNotSameVersion);
        return;
    }
    // Fixed at the time of comparing, so opening another list afterwards does not change the
    // system handed to the export.
    m_comparedSystem = m_lastSystem;
    ProgressBar1.position = 0;
    ProgressBar1.maximum = youmiss.size();

    auto result = std::make_shared<MissComparison>();
    LongWork work;
    // The panes are read in place: the window takes no input while the work runs.
    work.run = [this, result](const Progress& progress) {
        // Written to a separate result, so the need lists stay empty until finish moves the
        // complete ones in.
        const Collation collation = Collation::forUserLocale();
        *result = comparenames(youmiss, hemiss, collation, progress);
    };
    work.report = [this](std::size_t done, std::size_t total) {
        ProgressBar1.position = done;
        ProgressBar1.maximum = total;
    };
    work.finish = [this, result] {
        ProgressBar1.position = ProgressBar1.maximum;
        youneed = std::move(result->youneed);
        heneed = std::move(result->heneed);
        ++revisions[2];
        ++revisions[3];
        youneedlb.caption = std::to_string(youneed.size());
        heneedlb.caption = std::to_string(heneed.size());
        // An empty list has nothing to save, export or copy. This also enables the copy command
        // again after an earlier copy has disabled it.
        SaveTheromsyouneedfromthemtxt1.enabled = !youneed.empty();
        ExportaBulletProofFtpDownloadFile1.enabled = !youneed.empty();
        SaveTheromstheyneedfromyoutxt1.enabled = !heneed.empty();
        CopytheFilesHeneedtoafolder1.enabled = !heneed.empty();
        endWork();
    };
    startWork(std::move(work));
}

void MissCompareLogic::saveLines(const std::vector<std::string>& lines, std::string_view proposed) {
    // The name is proposed afresh on each call because both lists share the dialog, while the
    // folder last used is kept.
    SaveDialog1.initialName = proposed;
    const auto file = m_desktop.askSaveFile(SaveDialog1);
    if (!file) return;
    SaveDialog1.initialDir = file->parent_path();
    if (auto written = writeresult(*file, lines); !written) m_desktop.error(written.error().message);
}

void MissCompareLogic::SaveTheromsyouneedfromthemtxt1Click() { saveLines(youneed, "INeed.txt"); }

void MissCompareLogic::SaveTheromstheyneedfromyoutxt1Click() { saveLines(heneed, "HeNeed.txt"); }

void MissCompareLogic::ExportaBulletProofFtpDownloadFile1Click() {
    if (showExport) showExport(ExportSource{youneed, m_comparedSystem, false});
}

void MissCompareLogic::CopytheFilesHeneedtoafolder1Click() {
    const auto choice = askCopyOptions ? askCopyOptions() : std::nullopt;
    if (!choice) return;

    // Stays null when no category folders are wanted, and the copy then gets a null categories
    // pointer.
    std::shared_ptr<const CategoryTable> table;
    if (choice->dirs) {
        // A failed load has its message, and the copy goes on with the table as it stands.
        if (auto loaded = m_categories.load(m_lastSystem); !loaded) m_desktop.message(loaded.error().message);
        table = m_categories.table();
    }
    CopyOptions options;
    options.from = choice->from;
    options.to = choice->to;
    options.sep = choice->sep;

    const auto countText = [](std::size_t done, std::size_t total) {
        return groupedCount(done) + " of " + groupedCount(total);
    };
    ProgressBar1.position = 0;
    ProgressBar1.maximum = heneed.size();
    ProgressBar1.text = countText(0, heneed.size());
    // A new flag for each copy, so an earlier cancel cannot stop this one. It is atomic because
    // the cancel button sets it while the copy may be reading it.
    m_stopCopy = std::make_shared<std::atomic<bool>>(false);
    CancelCopy.visible = true;
    // Needed for a second copy, since CancelCopyClick disables the button.
    CancelCopy.enabled = true;
    auto log = std::make_shared<std::vector<std::string>>();
    LongWork work;
    // The closure holds its own shares of the table and the stop flag, which keeps the raw
    // pointers given to copyneeded valid until run ends.
    work.run = [this, log, table, options, stop = m_stopCopy](const Progress& progress) mutable {
        options.categories = table.get();
        *log = copyneeded(heneed, options, progress, stop.get()).log;
    };
    work.report = [this, countText](std::size_t done, std::size_t total) {
        ProgressBar1.position = done;
        ProgressBar1.maximum = total;
        ProgressBar1.text = countText(done, total);
    };
    work.finish = [this, log] {
        ProgressBar1.position = ProgressBar1.maximum;
        ProgressBar1.text.clear();
        CancelCopy.visible = false;
        m_stopCopy.reset();
        // The copy's log takes the place of the names in the list.
        heneed = std::move(*log);
        ++revisions[3];
        endWork();
        // The list now holds log lines, which cannot serve as names to copy; a new comparison that
        // finds needed files enables the command again.
        CopytheFilesHeneedtoafolder1.enabled = false;
    };
    startWork(std::move(work));
}

void MissCompareLogic::CancelCopyClick() {
    // Shows that the request was taken. The window is restored by the copy's finish, not here.
    CancelCopy.enabled = false;
    if (m_stopCopy) m_stopCopy->store(true);
}

}  // namespace sw
