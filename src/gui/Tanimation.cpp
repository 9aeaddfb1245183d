#include "Tanimation.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QtMath>

namespace sw {

namespace {
constexpr int kFrames = 26;
}

Tanimation::Tanimation(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_paramlb(new QLabel(this)) {
    setObjectName(QStringLiteral("animation"));
    setWindowTitle(QStringLiteral("Shelfwarden"));
    setModal(true);
    setFixedSize(269, 91);
    setCursor(Qt::WaitCursor);
    m_paramlb->setObjectName(QStringLiteral("paramlb"));
    m_paramlb->setAlignment(Qt::AlignCenter);
    m_paramlb->setStyleSheet(QStringLiteral("color: black;"));
    m_timer.setInterval(60);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

void Tanimation::start(const QString& commandLine) {
    m_paramlb->setText(commandLine);
    m_paramlb->adjustSize();
    // Centred at the foot of the window, the left edge rounded down.
    m_paramlb->move((width() - m_paramlb->width()) / 2, height() - m_paramlb->height() - 6);
    m_frame = 0;
    m_stopping = false;
    m_timer.start();
    open();
}

void Tanimation::stop() {
    m_timer.stop();
    m_stopping = true;
    done(QDialog::Accepted);
}

void Tanimation::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A ring of 26 dots, the brightest one moving round: the spinner sits in an 80 by 50 area
    // at (100, 10).
    const QPointF centre(140, 35);
    for (int i = 0; i < kFrames; ++i) {
        const double angle = 2 * M_PI * i / kFrames;
        const int age = (m_frame - i + kFrames) % kFrames;
        QColor colour = palette().color(QPalette::Highlight);
        colour.setAlphaF(std::max(0.12, 1.0 - age / 10.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre + QPointF(20 * std::cos(angle), 20 * std::sin(angle)), 2.6, 2.6);
    }
}

void Tanimation::closeEvent(QCloseEvent* event) {
    if (!m_stopping) event->ignore();  // no way to close it by hand while a tool runs
}

void Tanimation::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;  // Escape would reject the dialog
    QDialog::keyPressEvent(event);
}

}  // namespace sw
