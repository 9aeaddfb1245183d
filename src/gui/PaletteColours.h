// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

class QPalette;

namespace sw {

/** The contrast ratio of two colours by their relative luminance, from 1 (the same) to 21 (black on white). */
double contrastRatio(const QColor& a, const QColor& b);

/** A palette whose window is darker than its text: a dark style. */
bool isDarkPalette(const QPalette& palette);

/** A red for problems that reads on the palette's base and alternate base, light or dark. */
QColor errorTextColour(const QPalette& palette);

/**
 * A link's colour: blue and, under the pointer, red in a light palette; in a dark one the
 * palette's link colour, and under the pointer its visited-link colour, or the error red where
 * that would not read on the window.
 */
QColor linkColour(const QPalette& palette, bool hovered);

}  // namespace sw
