// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaletteColours.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace sw {

namespace {

double luminance(const QColor& colour) {
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

/** Text must stand out at least this much from what it is drawn on. */
constexpr double kReadable = 4.5;

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkPalette(const QPalette& palette) {
    return luminance(palette.color(QPalette::Window)) < luminance(palette.color(QPalette::WindowText));
}

QColor errorTextColour(const QPalette& palette) {
    // Reds from the deepest to the palest: the first that reads on both bases, else the one that reads best.
    static const QColor kReds[] = {{176, 0, 0}, {255, 110, 100}, {255, 150, 140}, {255, 185, 175}};
    auto worst = [&](const QColor& c) {
        return std::min(contrastRatio(c, palette.color(QPalette::Base)), contrastRatio(c, palette.color(QPalette::AlternateBase)));
    };
    QColor best = kReds[0];
    for (const QColor& red : kReds) {
        if (worst(red) >= kReadable) return red;
        if (worst(red) > worst(best)) best = red;
    }
    return best;
}

QColor linkColour(const QPalette& palette, bool hovered) {
    if (!isDarkPalette(palette)) return hovered ? QColor(Qt::red) : QColor(Qt::blue);
    if (!hovered) return palette.color(QPalette::Link);
    const QColor visited = palette.color(QPalette::LinkVisited);
    return contrastRatio(visited, palette.color(QPalette::Window)) >= kReadable ? visited : errorTextColour(palette);
}

}  // namespace sw
