#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

namespace sw {

/**
 * The busy window shown while an audit tool runs: modal, with no title-bar buttons, a spinner of
 * 26 frames and the command line under it. Only the program closes it, when the tool has ended.
 */
class Tanimation : public QDialog {
    Q_OBJECT
public:
    explicit Tanimation(QWidget* parent = nullptr);

    /** Shows the window modally with the command line centred under the spinner. */
    void start(const QString& commandLine);
    /** Closes the window and stops the spinner. */
    void stop();

    QLabel* paramlb() const { return m_paramlb; }
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_paramlb;
    QTimer m_timer;
    int m_frame = 0;
    bool m_stopping = false;
};

}  // namespace sw
