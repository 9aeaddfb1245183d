// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlBinder.h"

#include <optional>

#include "logic/HeNeedCopyOptionLogic.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sw {

class DirectoryChooser;

/**
 * The copy options dialog "Copy File He need". It shows HeNeedCopyOptionLogic's state and routes
 * each user event to the handler of the same name; the comparison window opens it before a copy.
 */
class Theneedcopyoption : public QDialog {
    Q_OBJECT
public:
    explicit Theneedcopyoption(Desktop& desktop, QWidget* parent = nullptr);

    HeNeedCopyOptionLogic& logic() { return m_logic; }

    /** Opens the dialog modally and returns when it is closed (Copy Files, Cancel or the close box). */
    void showModal();
    /** Opens the dialog modally; what the user chose, or nothing on Cancel. */
    std::optional<CopyChoice> ask();

    /** Copies every control's state from the logic onto its widget. */
    void sync();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handle(const std::function<void()>& handler);

    HeNeedCopyOptionLogic m_logic;
    DirectoryChooser* m_from;
    DirectoryChooser* m_to;
    QCheckBox* m_checkBox1;
    QCheckBox* m_checkBox2;
    QLabel* m_fromPath;
    QLabel* m_toPath;
    QLineEdit* m_edit1;
    QPushButton* m_button1;
    QPushButton* m_button2;
    ControlBinder m_binder;
};

}  // namespace sw
