// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlBinder.h"

#include "logic/MissCompareLogic.h"

#include <QDialog>
#include <QRect>

#include <optional>

#include <array>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QStackedWidget;

namespace sw {

class QtWorkRunner;
class ReportView;
class Texpbpftp;
class Theneedcopyoption;

/**
 * The comparison window "Missing File Compare". It shows MissCompareLogic's state and routes
 * each user event to the handler of the same name; loading, comparing and copying run on a
 * worker thread while the progress bar stands where the compare button is.
 *
 * It opens the export dialog and the copy options dialog it is given; all three live as long as
 * the main window.
 */
class Tmisscompare : public QDialog {
    Q_OBJECT
public:
    Tmisscompare(Desktop& desktop, CategoryLoader& categories, Texpbpftp* exporter, Theneedcopyoption* copyOptions,
                 QWidget* parent = nullptr);

    MissCompareLogic& logic() { return m_logic; }
    QtWorkRunner* runner() const { return m_runner; }
    /** youmiss, hemiss, youneed, heneed in that order. */
    ReportView* pane(int index) const { return m_panes.at(static_cast<std::size_t>(index)); }

    /** Report > "Missing File Compare": shows the window modally and returns when it is closed. */
    void MissingFileCompare1Click();

    /** Copies every control's state from the logic onto its widget, panes included. */
    void sync();

public slots:
    void reject() override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildMenus(QMenuBar* bar);
    QAction* addAction(QMenu* menu, Control& control, const char* name, void (MissCompareLogic::*handler)());
    void handle(const std::function<void()>& handler);

    MissCompareLogic m_logic;
    QtWorkRunner* m_runner;
    ControlBinder m_binder;
    std::array<ReportView*, 4> m_panes{};
    std::array<QLabel*, 4> m_counts{};
    /** Where each pane's lines were, and how many, when it was last shown. */
    std::array<std::uint64_t, 4> m_shownRevisions{};
    QStatusBar* m_status = nullptr;
    /** Why Compare is grey, in full: it wraps rather than being cut at the window's edge. */
    QLabel* m_why = nullptr;
    /** Where the window was when it closed, frame and all: it opens there again. */
    std::optional<QRect> m_place;
    QPushButton* m_button1 = nullptr;
    QPushButton* m_cancelCopy = nullptr;
    QProgressBar* m_progress = nullptr;
    QStackedWidget* m_buttonPlace = nullptr;
};

}  // namespace sw
