// SPDX-License-Identifier: GPL-3.0-or-later
#include "TAboutBox.h"

#include "GuiText.h"
#include "PaletteColours.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace sw {

namespace {
// Builds the about dialog from the captions in AboutBoxLogic and passes mouse and key events on to
// it. The constructor reads the captions once and installs the dialog as event filter on itself
// and most of its parts. eventFilter() then calls the matching logic handler, and after pointer
// events sync() colours the two links from the logic's red flags. The logic is held by reference
// and must outlive the dialog.
QLabel* label(const std::string& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(displayText(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
}  // namespace

TAboutBox::TAboutBox(AboutBoxLogic& logic, QWidget* parent) : QDialog(parent), m_logic(logic) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Shelfwarden"));
    setModal(true);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    // Without an application icon the pixmap is null, and the style's CD drive icon takes its
    // place.
    if (icon->pixmap().isNull()) icon->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));

    auto* product = label(logic.ProductName.caption, "ProductName", panel);
    m_version = label(logic.Version.caption, "Version", panel);
    auto* maker = label(logic.Copyright.caption, "Copyright", panel);
    auto* label1 = label("Website:", "Label1", panel);
    // The Comments caption is the website link shown beside Label1; Label3 below is the email
    // link.
    m_comments = label(logic.Comments.caption, "Comments", panel);
    auto* label2 = label("Email:", "Label2", panel);
    m_label3 = label(logic.Label3.caption, "Label3", panel);
    for (QLabel* link : {m_comments, m_label3}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setWordWrap(true);
        // A word-wrapped label may be laid out narrower than its text; this minimum keeps each
        // link on one line, with 8 pixels to spare.
        link->setMinimumWidth(link->fontMetrics().horizontalAdvance(link->text()) + 8);
        // Reached by Tab, not by a click, so Enter after a click still means OK.
        link->setFocusPolicy(Qt::TabFocus);
    }

    // Heading and link share one flag, so the heading is not left standing alone. The email row
    // has no such switch here.
    label1->setVisible(logic.Comments.visible);
    m_comments->setVisible(logic.Comments.visible);

    auto* grid = new QGridLayout(panel);
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(product, 0, 1, 1, 2);
    grid->addWidget(m_version, 1, 1, 1, 2);
    grid->addWidget(maker, 2, 1, 1, 2);
    grid->addWidget(label1, 3, 1);
    grid->addWidget(m_comments, 3, 2);
    grid->addWidget(label2, 4, 1);
    grid->addWidget(m_label3, 4, 2);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
    // Focus given to the dialog itself goes on to OK, so the keyboard starts there and not on a
    // link.
    setFocusProxy(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // The dialog keeps to the size its layout asks for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Moving over the box or any part of it but the version turns the links blue again.
    for (QWidget* w : std::initializer_list<QWidget*>{this, panel, icon, product, maker, label1, label2, ok, m_comments, m_label3}) {
        // Without tracking, a widget gets move events only while a mouse button is held down.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // Gives the links their first colours; it needs both link labels to exist.
    sync();
}

void TAboutBox::sync() {
    // Blue and red on a light palette; on a dark one the palette's own link colours, which read there.
    auto colour = [this](QLabel* l, bool red) {
        QPalette labelPalette = l->palette();
        // The colour is worked out from the dialog's palette, not the label's, whose text colour
        // an earlier call has already replaced. Only WindowText, which a label draws its text
        // with, is changed.
        labelPalette.setColor(QPalette::WindowText, linkColour(palette(), red));
        l->setPalette(labelPalette);
    };
    colour(m_comments, m_logic.commentsRed);
    colour(m_label3, m_logic.label3Red);
}

void TAboutBox::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A theme change while the box is open needs the link colours worked out again. sync() sets
    // palettes on the labels alone, so it does not set off this event for the dialog again.
    if (event->type() == QEvent::PaletteChange) sync();
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    const bool isLink = watched == m_comments || watched == m_label3;
    // Enter counts as well as MouseMove, so a link changes as soon as the pointer arrives. These
    // events are not consumed: after sync() they go on to the base class, and the widgets still
    // see them.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == m_comments)
            m_logic.CommentsMouseMove();
        else if (watched == m_label3)
            m_logic.Label3MouseMove();
        else
            m_logic.Panel1MouseMove();
        sync();
    } else if (isLink && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Acts on release of the left button; other buttons fall through to the base class.
        if (watched == m_comments)
            m_logic.CommentsClick();
        else
            m_logic.Label3Click();
        // The click is used up here, so neither the label nor the dialog behind it handles it.
        return true;
    } else if (isLink && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Space opens a link that has the focus; Enter is the default button's, OK.
        if (key == Qt::Key_Space) {
            // Runs the same handler as a click, so keyboard and mouse open a link the same way.
            // Other keys go on, which lets Tab move the focus and Enter reach OK.
            watched == m_comments ? m_logic.CommentsClick() : m_logic.Label3Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace sw
