// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace sw {

/**
 * The geometry (without the frame) that puts a window wholly inside `available`, the screen's
 * part outside panels and docks: its size shrunk to the room left by `frame`, never below
 * `minimum`, and its frame moved inside by the least distance. A window that already fits
 * keeps its geometry. Where the minimum is larger than the room, the window's top left corner
 * stays on the screen.
 */
QRect fitIntoScreen(const QRect& geometry, const QMargins& frame, const QSize& minimum, const QRect& available);

/** Fits `window`, a top-level window or dialog about to be shown, into the screen it is on. */
void fitToScreen(QWidget* window);

/**
 * Fits every top-level window and dialog of the application (message boxes and file dialogs
 * too) into its screen each time it is shown. Installing it again does nothing.
 */
void installWindowFit();

}  // namespace sw
