// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tanimation.h"

#include "PaletteColours.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QtMath>

namespace sw {

namespace {
constexpr int kFrames = 26;
/** The bar's steps: fine enough for a smooth bar over terabytes. */
constexpr int kBarSteps = 1000;
/** The window's margins and the gap between its lines. */
constexpr int kMargin = 14;
constexpr int kGap = 8;
/** The widest figures a run shows, for the window's width. */
constexpr const char* kWidestFigures = "Applying: 999999 of 999999 steps, 99999.9 of 99999.9 MB, 999:59 left";

/** Black as the design has it, or the palette's text where black would not read. */
QColor commandColour(const QPalette& palette) {
    return isDarkPalette(palette) ? palette.color(QPalette::WindowText) : QColor(Qt::black);
}
}

Tanimation::Tanimation(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_paramlb(new QLabel(this)),
      m_bar(new QProgressBar(this)),
      m_figures(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("animation"));
    setWindowTitle(QStringLiteral("Shelfwarden"));
    setModal(true);
    setCursor(Qt::WaitCursor);
    m_paramlb->setObjectName(QStringLiteral("paramlb"));
    m_paramlb->setAlignment(Qt::AlignCenter);
    m_paramlb->setWordWrap(true);
    m_bar->setObjectName(QStringLiteral("progress"));
    m_bar->setRange(0, kBarSteps);
    m_bar->hide();
    m_figures->setObjectName(QStringLiteral("figures"));
    m_figures->setAlignment(Qt::AlignCenter);
    m_figures->setWordWrap(true);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setCursor(Qt::ArrowCursor);
    m_cancel->setAutoDefault(false);
    colourCommand();
    arrange();
    connect(m_cancel, &QPushButton::clicked, this, &Tanimation::cancelRequested);
    m_timer.setInterval(60);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

void Tanimation::arrange() {
    // As wide as the widest figures in this font, so a line of figures is never cut; a longer
    // command line wraps at its blanks, and the window grows to hold its lines.
    const QFontMetrics metrics(font());
    const int width = std::max(380, metrics.horizontalAdvance(QString::fromLatin1(kWidestFigures)) + 2 * kMargin + 8);
    const int inner = width - 2 * kMargin;
    m_cancel->adjustSize();
    m_bar->setGeometry(kMargin, kMargin, inner, std::max(22, m_bar->sizeHint().height()));
    const int figures = std::max(metrics.height(), m_figures->heightForWidth(inner));
    m_figures->setGeometry(kMargin, m_bar->geometry().bottom() + 5, inner, figures);
    // The command line keeps its one line where it fits, centred with its left edge rounded down.
    const int oneLine = metrics.horizontalAdvance(m_paramlb->text()) + 2 * m_paramlb->margin() + 4;
    const QSize command = oneLine <= inner ? QSize(oneLine, metrics.height() + 2 * m_paramlb->margin())
                                           : QSize(inner, m_paramlb->heightForWidth(inner));
    const int top = std::max(m_figures->geometry().bottom() + kGap, 60);
    const int height = top + command.height() + kGap + m_cancel->height() + kGap;
    setFixedSize(width, std::max(136, height));
    m_cancel->move((this->width() - m_cancel->width()) / 2, this->height() - m_cancel->height() - kGap);
    m_paramlb->setGeometry((this->width() - command.width()) / 2, m_cancel->y() - command.height() - kGap, command.width(),
                           command.height());
}

void Tanimation::colourCommand() {
    QPalette palette = m_paramlb->palette();
    palette.setColor(QPalette::WindowText, commandColour(this->palette()));
    m_paramlb->setPalette(palette);
}

void Tanimation::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) colourCommand();
    if (event->type() == QEvent::FontChange) arrange();
}

void Tanimation::start(const QString& commandLine, bool cancellable) {
    m_paramlb->setText(commandLine);
    arrange();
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
    if (m_bar->isHidden()) {
        m_bar->show();
        m_timer.stop();
        update();
    }
    // Planning gives no figures of its own: a busy bar.
    if (progress.phase == ToolPhase::planning) {
        m_bar->setRange(0, 0);
    } else {
        const double done = static_cast<double>(progress.bytesTotal > 0 ? progress.bytesDone : progress.filesDone);
        const double total = static_cast<double>(progress.bytesTotal > 0 ? progress.bytesTotal : progress.filesTotal);
        m_bar->setRange(0, kBarSteps);
        m_bar->setValue(total > 0 ? static_cast<int>(done / total * kBarSteps) : 0);
    }
    if (m_cancel->isEnabled()) showFigures(QString::fromStdString(progressText(progress)));
}

void Tanimation::showFigures(const QString& text) {
    m_figures->setText(text);
    // Figures wider than the window (a font larger than the widest figures were measured in) take a second line.
    if (m_figures->heightForWidth(m_figures->width()) > m_figures->height()) arrange();
}

void Tanimation::setStopping(const QString& text) {
    m_cancel->setEnabled(false);
    showFigures(text);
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
