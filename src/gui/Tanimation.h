// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ToolProgress.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sw {

/**
 * The busy window shown while an audit tool runs: modal, with no title-bar buttons, the command
 * line at its foot, and either a spinner of 26 frames or, once the tool reports its progress, a
 * progress bar with the figures. "Cancel" asks the run to stop; only the program closes the
 * window, when the tool has ended.
 */
class Tanimation : public QDialog {
    Q_OBJECT
public:
    explicit Tanimation(QWidget* parent = nullptr);

    /** Shows the window modally with the command line centred at its foot and the spinner; Cancel when `cancellable`. */
    void start(const QString& commandLine, bool cancellable = false);
    /** Shows the tool's progress in place of the spinner. */
    void setProgress(const ToolProgress& progress);
    /** Cancel was pressed and the request sent: the button is spent, the window says it waits. */
    void setStopping(const QString& text);
    /** Closes the window and stops the spinner. */
    void stop();

    QLabel* paramlb() const { return m_paramlb; }
    QProgressBar* progressBar() const { return m_bar; }
    QLabel* progressLabel() const { return m_figures; }
    QPushButton* cancelButton() const { return m_cancel; }
    int frame() const { return m_frame; }

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /** Places the bar, the figures, the command line and Cancel, and sizes the window to hold them. */
    void arrange();
    void colourCommand();
    void showFigures(const QString& text);

    QLabel* m_paramlb;
    QProgressBar* m_bar;
    QLabel* m_figures;
    QPushButton* m_cancel;
    QTimer m_timer;
    int m_frame = 0;
    bool m_stopping = false;
};

}  // namespace sw
