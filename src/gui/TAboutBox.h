// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/AboutBoxLogic.h"

#include <QDialog>

class QLabel;

namespace sw {

/** The about box: product, version and maker, and links to the web page and a new mail. */
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(AboutBoxLogic& logic, QWidget* parent = nullptr);

    /** Copies the logic's state (the links' colours) onto the labels. */
    void sync();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AboutBoxLogic& m_logic;
    QLabel* m_comments;
    QLabel* m_label3;
    QLabel* m_version;
};

}  // namespace sw
