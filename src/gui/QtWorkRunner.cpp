// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtWorkRunner.h"

#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace sw {

namespace {

// Runs one piece of long work on a pool thread while its window goes on repainting. start() blocks
// the window's input through an application-wide event filter and hands the work to the pool.
// Progress comes back as queued calls on the runner's own thread, and the watcher's signal leads
// to finished(), which lifts the block before the work's finish handler runs. One m_work serves
// the run in hand, so start() is for a runner whose busy() is false.
bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// Fine enough for any list, and within QProgressBar's int range however long the list.
constexpr int kSteps = 10000;

}  // namespace

QtWorkRunner::QtWorkRunner(QWidget* window) : QObject(window), m_window(window) {
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &QtWorkRunner::finished);
}

// The worker's progress function holds this runner's pointer, so the run has to end before the
// members go. If finished() has not run by then, the filter is still installed and is taken off
// here; the work's finish handler is not called.
QtWorkRunner::~QtWorkRunner() {
    m_watcher.waitForFinished();
    if (m_busy) qApp->removeEventFilter(this);
}

void QtWorkRunner::start(LongWork work) {
    m_work = std::move(work);
    m_busy = true;
    qApp->installEventFilter(this);
    m_window->setCursor(Qt::BusyCursor);
    // Reports are about 256 per run (see Progress); each is one queued call.
    const Progress report = [this](std::size_t done, std::size_t total) {
        // Called on the worker thread, so it only queues the numbers; the handlers run later on
        // the window's thread, where widgets may be touched.
        QMetaObject::invokeMethod(
            this,
            [this, done, total] {
                if (m_work.report) m_work.report(done, total);
                if (onProgress) onProgress();
            },
            Qt::QueuedConnection);
    };
    // The worker gets its own copy of the run function, as m_work belongs to the window's thread
    // and is cleared there.
    m_watcher.setFuture(QtConcurrent::run([run = m_work.run, report] {
        if (run) run(report);
    }));
}

void QtWorkRunner::release(std::shared_ptr<void> data) {
    // The reference is moved into the task, so the data is freed there only if the caller keeps no
    // other reference to it.
    QThreadPool::globalInstance()->start([data = std::move(data)]() mutable { data.reset(); });
}

void QtWorkRunner::finished() {
    qApp->removeEventFilter(this);
    m_window->unsetCursor();
    m_busy = false;
    // The handler is taken out and m_work cleared first, so that finish may call start() again
    // without its new work being wiped. busy() can therefore be true again when onFinished runs.
    const std::function<void()> finish = std::move(m_work.finish);
    m_work = {};
    if (finish) finish();
    if (onFinished) onFinished();
}

bool QtWorkRunner::eventFilter(QObject* watched, QEvent* event) {
    // With m_takesInput set, a key press passes but Close is still held back.
    if (m_busy && isUserInput(event->type()) && watched->isWidgetType() &&
        (!m_takesInput || event->type() == QEvent::Close)) {
        auto* widget = static_cast<QWidget*>(watched);
        // Close is excluded, so even the control that stays live cannot be closed during a run.
        const bool stillTakes = m_stillTakes && event->type() != QEvent::Close &&
                                (widget == m_stillTakes || m_stillTakes->isAncestorOf(widget));
        // isAncestorOf() stops at window borders, so a separate dialog above this window keeps its
        // input.
        if (!stillTakes && (widget == m_window || m_window->isAncestorOf(widget))) {
            // A close event starts out accepted; without ignore() the window would close even
            // though the event is filtered.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void showProgress(QProgressBar* bar, const ProgressBarState& state) {
    bar->setTextVisible(!state.text.empty());
    if (!state.text.empty()) bar->setFormat(QString::fromStdString(state.text).replace(QLatin1Char('%'), QStringLiteral("%%")));
    if (state.maximum == 0) {
        bar->setRange(0, 0);
        return;
    }
    bar->setRange(0, kSteps);
    const std::size_t position = std::min(state.position, state.maximum);
    // Scaled in double, since a size_t position may not fit an int: 5 of 20 gives 0.25 and a value
    // of 2500, and a position past the maximum was cut to give 10000.
    bar->setValue(static_cast<int>(static_cast<double>(position) / static_cast<double>(state.maximum) * kSteps));
}

}  // namespace sw
