// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlBinder.h"

#include "logic/AddModeLogic.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace sw {

/** Copy, move or link: the dialog of File > "Add ROMs from a Folder…" over AddModeLogic. */
class TAddMode : public QDialog {
    Q_OBJECT
public:
    explicit TAddMode(QWidget* parent = nullptr);

    AddModeLogic& logic() { return m_logic; }

    /** Opens the dialog modally on a folder; the mode chosen, or nothing on Cancel. */
    std::optional<AddMode> ask(const std::filesystem::path& folder);

    void sync();

public slots:
    void reject() override;

private:
    void handle(const std::function<void()>& handler);

    AddModeLogic m_logic;
    QLabel* m_label1;
    ControlBinder m_binder;
};

}  // namespace sw
