// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tlegend.h"

#include "GuiText.h"

#include "core/Legend.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace sw {

// A tool window with a title and a close box only: no sizing frame, no maximise box.
Tlegend::Tlegend(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_memo(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("legend"));
    setWindowTitle(QStringLiteral("Legend"));
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The text lies on the window's background colour, not on an edit field's white.
    QPalette palette = m_memo->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
    m_memo->setPalette(palette);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
    m_memo->setFont(font);
    m_memo->setPlainText(displayText(legendText()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
    // Wide enough for the longest entry in the fixed-pitch font.
    const QFontMetrics metrics(font);
    setFixedSize(std::max(255, metrics.horizontalAdvance(QString(44, QLatin1Char('M'))) + 40), 400);
    // Escape closes it as its close box does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void Tlegend::setShown(bool shown) {
    if (shown == isVisible()) return;
    setWindowFlag(Qt::WindowStaysOnTopHint, shown);
    if (shown) placeBesideOwner();
    setVisible(shown);
}

void Tlegend::placeBesideOwner() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner) return;
    const QRect main = owner->frameGeometry();
    const QScreen* screen = owner->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    // Right of the main window when it fits, else left of it; always inside the screen.
    const QSize size = frameGeometry().size().expandedTo(this->size());
    int x = main.right() + 1;
    if (x + size.width() > room.right() + 1) x = main.left() - size.width();
    x = std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    const int y = std::clamp(main.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    move(x, y);
}

void Tlegend::closeEvent(QCloseEvent* event) {
    // Only hidden, never destroyed: the main window's handler hides it and unchecks its item.
    event->ignore();
    if (onFormClose) onFormClose();
}

}  // namespace sw
