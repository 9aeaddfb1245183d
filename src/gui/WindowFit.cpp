// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace sw {

namespace {

/** Moves [start, start + length) inside [low, high) by the least distance; the start wins where it cannot fit. */
int clampSpan(int start, int length, int low, int high) {
    if (start + length > high) start = high - length;
    return std::max(start, low);
}

/**
 * The frame the window manager puts round the window. Before the window was first shown the
 * frame is not known yet: then a title bar's height and a thin border are assumed, so the
 * title bar of a window placed at the top is not pushed off the screen.
 */
QMargins frameOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
    if (!known.isNull()) return known;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {4, std::max(title, 24) + 4, 4, 4};
}

QScreen* screenOf(const QWidget* window) {
    if (QScreen* screen = QGuiApplication::screenAt(window->geometry().center())) return screen;
    if (const QWidget* parent = window->parentWidget(); parent && parent->screen()) return parent->screen();
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

bool isFitted(const QWidget* widget) {
    if (!widget->isWindow()) return false;
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet) return false;
    return !(widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

class WindowFitFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The show event comes after a dialog was placed over its parent and before the window
        // is mapped, so the window manager gets the fitted geometry.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (!isFitted(widget)) return false;
            fitToScreen(widget);
            // A window that sizes itself in its own show handler (a message box) is fitted again after it.
            QTimer::singleShot(0, widget, [widget] {
                if (widget->isVisible() && isFitted(widget)) fitToScreen(widget);
            });
        }
        return false;
    }
};

QPointer<WindowFitFilter> g_filter;

}  // namespace

QRect fitIntoScreen(const QRect& geometry, const QMargins& frame, const QSize& minimum, const QRect& available) {
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    const QSize size = geometry.size().boundedTo(room).expandedTo(minimum);
    const int x = clampSpan(geometry.x() - frame.left(), size.width() + frame.left() + frame.right(), available.left(),
                            available.left() + available.width());
    const int y = clampSpan(geometry.y() - frame.top(), size.height() + frame.top() + frame.bottom(), available.top(),
                            available.top() + available.height());
    return {QPoint(x + frame.left(), y + frame.top()), size};
}

void fitToScreen(QWidget* window) {
    const QScreen* screen = screenOf(window);
    if (!screen) return;
    // A window of another one that nobody placed opens over the middle of it the first time,
    // as a dialog does, rather than where the window manager finds room.
    static const char* const kOpened = "sw-window-fit-opened";
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (window->windowType() == Qt::Window && owner && owner->isVisible() && !window->testAttribute(Qt::WA_Moved) &&
        !window->property(kOpened).toBool()) {
        const QRect over = owner->frameGeometry();
        window->move(over.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->setProperty(kOpened, true);
    const QRect now = window->geometry();
    const QMargins frame = frameOf(window);
    const QRect fitted = fitIntoScreen(now, frame, window->minimumSize(), screen->availableGeometry());
    if (fitted.size() != now.size()) window->resize(fitted.size());
    // A window nobody placed is left to the window manager unless it had to shrink or stands out of the screen.
    const bool placed = window->testAttribute(Qt::WA_Moved) || fitted.size() != now.size() ||
                        !screen->availableGeometry().contains(now);
    // A window's position is that of its frame.
    if (fitted.topLeft() != now.topLeft() && placed) window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

void installWindowFit() {
    if (g_filter || !qApp) return;
    g_filter = new WindowFitFilter(qApp);
    qApp->installEventFilter(g_filter);
}

}  // namespace sw
