// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/WorkRunner.h"

#include <QFutureWatcher>
#include <QObject>

#include <functional>

class QProgressBar;
class QWidget;

namespace sw {

/**
 * Runs a window's long work on a worker thread (QtConcurrent) while the window stays alive: its
 * progress reports come back to the window's thread and move the bar, it repaints, and it takes
 * no mouse or keyboard input (unless told to) and cannot be closed until the work has finished,
 * as if the work ran inside the command.
 */
class QtWorkRunner : public QObject, public WorkRunner {
    Q_OBJECT
public:
    explicit QtWorkRunner(QWidget* window);
    /** Waits for running work: its results have nowhere to go once the window is gone. */
    ~QtWorkRunner() override;

    void start(LongWork work) override;
    /** Frees the data on a pool thread, whether or not work runs. */
    void release(std::shared_ptr<void> data) override;
    bool busy() const { return m_busy; }
    /**
     * Whether the window takes input while work runs. By default it takes none; a window whose
     * logic queues what arrives meanwhile takes it all and is only kept from closing.
     */
    void setTakesInput(bool takes) { m_takesInput = takes; }
    /** A control of the window that takes input while work runs all the same: the work's Cancel. */
    void setStillTakesInput(QWidget* control) { m_stillTakes = control; }

    /** Run on the window's thread after every progress report, and after the work's finish. */
    std::function<void()> onProgress;
    std::function<void()> onFinished;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finished();

    QWidget* m_window;
    QFutureWatcher<void> m_watcher;
    LongWork m_work;
    bool m_busy = false;
    bool m_takesInput = false;
    QWidget* m_stillTakes = nullptr;
};

/** Shows a progress bar's position; a maximum of 0 makes it a busy bar. Visibility is the caller's. */
void showProgress(QProgressBar* bar, const ProgressBarState& state);

}  // namespace sw
