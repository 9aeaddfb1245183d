// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlBinder.h"

#include "logic/ExpBpftpLogic.h"

#include <QDialog>

#include <functional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace sw {

class QtWorkRunner;

/**
 * The export dialog "Export Download List". It shows ExpBpftpLogic's state and routes each user
 * event to the handler of the same name; the export's writing runs on a worker thread while the
 * progress bar moves.
 */
class Texpbpftp : public QDialog {
    Q_OBJECT
public:
    Texpbpftp(curator& state, Desktop& desktop, CategoryLoader& categories, QWidget* parent = nullptr);

    ExpBpftpLogic& logic() { return m_logic; }
    QtWorkRunner* runner() const { return m_runner; }

    /** File > Export > "FTP Client Download File": the current system's Miss list, modally. */
    void BPFTPDownloadFile1Click();
    /** Opens the dialog modally on the list its logic holds and returns when it is closed. */
    void showModal();

    /** Copies every control's state from the logic onto its widget. */
    void sync();

public slots:
    void reject() override;

private:
    void handle(const std::function<void()>& handler);
    void bindEdit(QLineEdit* edit, std::string& field, const char* name);

    ExpBpftpLogic m_logic;
    QtWorkRunner* m_runner;
    ControlBinder m_binder;
    QLineEdit* m_spacech = nullptr;
    QProgressBar* m_progress = nullptr;
    /** The main window, which opens the dialog from its File menu. */
    QWidget* m_home;
};

}  // namespace sw
