#include "Tlegend.h"

#include "GuiText.h"
#include "Legend.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace sw {

Tlegend::Tlegend(QWidget* parent) : QWidget(parent, Qt::Tool), m_memo(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("legend"));
    setWindowTitle(QStringLiteral("Legend"));
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setBackgroundRole(QPalette::Window);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
    m_memo->setFont(font);
    m_memo->setPlainText(displayText(legendText()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
    // Wide enough for the longest entry in the fixed-pitch font.
    const QFontMetrics metrics(font);
    resize(std::max(255, metrics.horizontalAdvance(QString(44, QLatin1Char('M'))) + 40), 400);
}

void Tlegend::setShown(bool shown) {
    if (shown == isVisible()) return;
    setWindowFlag(Qt::WindowStaysOnTopHint, shown);
    setVisible(shown);
}

void Tlegend::closeEvent(QCloseEvent* event) {
    // Only hidden, never destroyed: the main window's handler hides it and unchecks its item.
    event->ignore();
    if (onFormClose) onFormClose();
}

}  // namespace sw
