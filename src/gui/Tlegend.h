// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace sw {

/** The legend of the naming codes: a small tool window with a fixed text that stays on top. */
class Tlegend : public QWidget {
    Q_OBJECT
public:
    explicit Tlegend(QWidget* parent = nullptr);

    /** Shown beside the main window and on top, or hidden and a normal window again. */
    void setShown(bool shown);

    /** Runs when the user closes the window with its close box or Escape. */
    std::function<void()> onFormClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    /** Beside the main window (right, else left), inside its screen. */
    void placeBesideOwner();

    QPlainTextEdit* m_memo;
};

}  // namespace sw
