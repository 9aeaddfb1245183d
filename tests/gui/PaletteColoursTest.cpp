// SPDX-License-Identifier: GPL-3.0-or-later
// The colours chosen from a palette: a problem's red and the about box's links read on light
// and dark palettes alike.
#include "gui/PaletteColours.h"

#include <QPalette>
#include <QTest>

using namespace sw;

namespace {

QPalette palette(QColor window, QColor windowText, QColor base, QColor alternate, QColor link, QColor visited) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, windowText);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::Link, link);
    p.setColor(QPalette::LinkVisited, visited);
    return p;
}

}  // namespace

class PaletteColoursTest : public QObject {
    Q_OBJECT

private slots:
    void contrastRatio() {
        QCOMPARE(qRound(sw::contrastRatio(Qt::black, Qt::white) * 10), 210);
        QCOMPARE(sw::contrastRatio(QColor(90, 90, 90), QColor(90, 90, 90)), 1.0);
    }

    void colours_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("link");
        QTest::addColumn<QColor>("hoveredLink");
        QTest::newRow("light") << palette({239, 239, 239}, Qt::black, Qt::white, {247, 247, 247}, {0, 0, 255}, {255, 0, 255})
                               << false << QColor(Qt::blue) << QColor(Qt::red);
        // A dark scheme whose visited colour is a deep red that would not read on its window.
        QTest::newRow("dark, unreadable visited") << palette({34, 32, 32}, Qt::white, {61, 61, 61}, {92, 91, 90}, {9, 134, 211},
                                                             {167, 11, 6})
                                                  << true << QColor(9, 134, 211) << QColor();
        QTest::newRow("dark, readable visited") << palette({42, 46, 50}, {238, 238, 238}, {27, 30, 32}, {35, 38, 41},
                                                           {61, 174, 233}, {255, 150, 200})
                                                << true << QColor(61, 174, 233) << QColor(255, 150, 200);
    }

    void colours() {
        QFETCH(QPalette, palette);
        QFETCH(bool, dark);
        QFETCH(QColor, link);
        QFETCH(QColor, hoveredLink);
        QCOMPARE(isDarkPalette(palette), dark);
        const QColor error = errorTextColour(palette);
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase})
            QVERIFY2(sw::contrastRatio(error, palette.color(role)) >= 3.0, qPrintable(error.name()));
        // Still a red: its hue within a few degrees of red, and not grey.
        QVERIFY2((error.hsvHue() <= 15 || error.hsvHue() >= 345) && error.hsvSaturation() > 60, qPrintable(error.name()));
        QCOMPARE(linkColour(palette, false), link);
        const QColor hovered = linkColour(palette, true);
        // Where the palette's own does not read, the problem red stands in.
        QCOMPARE(hovered, hoveredLink.isValid() ? hoveredLink : error);
        QVERIFY(sw::contrastRatio(hovered, palette.color(QPalette::Window)) >= 3.0);
    }
};

QTEST_MAIN(PaletteColoursTest)
#include "PaletteColoursTest.moc"
