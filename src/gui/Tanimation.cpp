// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tanimation.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QtMath>

namespace sw {

namespace {
// Shows a modal wait window while a tool runs, first with a turning ring of dots and then, from
// the first progress report, with a bar and figures. A run goes through start(), any number of
// setProgress() calls, perhaps setStopping(), and finally stop(). Whether the bar is hidden
// decides which of the two displays is painted, and the Cancel button's enabled state decides
// whether progress may still change the figures. Cancel just emits a signal; the window stays
// until stop() closes it.
constexpr int kFrames = 26;
/** The bar's steps: fine enough for a smooth bar over terabytes. */
constexpr int kBarSteps = 1000;
}

// There is no layout: children are placed by hand from width() and height(), so the fixed size has
// to be set before them.
Tanimation::Tanimation(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_paramlb(new QLabel(this)),
      m_bar(new QProgressBar(this)),
      m_figures(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("animation"));
    setWindowTitle(QStringLiteral("Shelfwarden"));
    setModal(true);
    // Room for the progress bar, its figures and Cancel under the spinner's place.
    setFixedSize(380, 136);
    setCursor(Qt::WaitCursor);
    m_paramlb->setObjectName(QStringLiteral("paramlb"));
    m_paramlb->setAlignment(Qt::AlignCenter);
    m_paramlb->setStyleSheet(QStringLiteral("color: black;"));
    m_bar->setObjectName(QStringLiteral("progress"));
    m_bar->setGeometry(14, 14, width() - 28, 22);
    m_bar->setRange(0, kBarSteps);
    m_bar->hide();
    m_figures->setObjectName(QStringLiteral("figures"));
    m_figures->setGeometry(14, 40, width() - 28, 20);
    m_figures->setAlignment(Qt::AlignCenter);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setCursor(Qt::ArrowCursor);
    m_cancel->adjustSize();
    m_cancel->move((width() - m_cancel->width()) / 2, height() - m_cancel->height() - 8);
    // Keeps Enter from pressing Cancel as the dialog's default button.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &Tanimation::cancelRequested);
    m_timer.setInterval(60);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // One step each 60 ms takes the bright dot round the 26 places in about 1.6 seconds.
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

// Resets what an earlier run left behind, so one window can serve many runs. open() returns at
// once, unlike exec(), and the caller carries on.
void Tanimation::start(const QString& commandLine, bool cancellable) {
    m_paramlb->setText(commandLine);
    // The label must have its new size before it is centred by that size.
    m_paramlb->adjustSize();
    // Centred above Cancel, the left edge rounded down.
    m_paramlb->move((width() - m_paramlb->width()) / 2, m_cancel->y() - m_paramlb->height() - 8);
    m_bar->hide();
    m_bar->setValue(0);
    m_figures->clear();
    m_cancel->setVisible(cancellable);
    m_cancel->setEnabled(true);
    m_frame = 0;
    m_stopping = false;
    m_timer.start();
    open();
}

void Tanimation::setProgress(const ToolProgress& progress) {
    // The first report swaps the ring for the bar; the repaint wipes the last ring drawn.
    if (m_bar->isHidden()) {
        m_bar->show();
        m_timer.stop();
        update();
    }
    // Planning gives no figures of its own: a busy bar.
    if (progress.phase == ToolPhase::planning) {
        m_bar->setRange(0, 0);
    } else {
        // Bytes are used when their total is known, otherwise files: 3 of 8 files gives 3 / 8 *
        // 1000 = 375. With neither total the bar stays at 0.
        const double done = static_cast<double>(progress.bytesTotal > 0 ? progress.bytesDone : progress.filesDone);
        const double total = static_cast<double>(progress.bytesTotal > 0 ? progress.bytesTotal : progress.filesTotal);
        m_bar->setRange(0, kBarSteps);
        m_bar->setValue(total > 0 ? static_cast<int>(done / total * kBarSteps) : 0);
    }
    // Once stopping, late reports still move the bar but must not overwrite the stopping text.
    if (m_cancel->isEnabled()) m_figures->setText(QString::fromStdString(progressText(progress)));
}

void Tanimation::setStopping(const QString& text) {
    m_cancel->setEnabled(false);
    m_figures->setText(text);
}

void Tanimation::stop() {
    m_timer.stop();
    // Set before the dialog ends, so that closeEvent() no longer refuses.
    m_stopping = true;
    done(QDialog::Accepted);
}

void Tanimation::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!m_bar->isHidden()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A ring of 26 dots, the brightest one moving round, in an 80 by 50 area at the top.
    const QPointF centre(width() / 2.0, 35);
    for (int i = 0; i < kFrames; ++i) {
        const double angle = 2 * M_PI * i / kFrames;
        // Steps since the bright dot passed dot i; adding kFrames keeps it from going negative.
        // With m_frame 2, dot 25 has age 3 and opacity 0.7, and from age 9 on the floor of 0.12
        // applies.
        const int age = (m_frame - i + kFrames) % kFrames;
        QColor colour = palette().color(QPalette::Highlight);
        colour.setAlphaF(std::max(0.12, 1.0 - age / 10.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre + QPointF(20 * std::cos(angle), 20 * std::sin(angle)), 2.6, 2.6);
    }
}

void Tanimation::closeEvent(QCloseEvent* event) {
    if (!m_stopping) event->ignore();  // closed by the program only, when the tool has ended
}

void Tanimation::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;  // Escape would reject the dialog
    QDialog::keyPressEvent(event);
}

}  // namespace sw
