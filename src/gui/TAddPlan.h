// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlBinder.h"

#include "logic/AddPlanLogic.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace sw {

/** The plan of File > "Add ROMs from a Folder…" with Apply and Cancel, over AddPlanLogic. */
class TAddPlan : public QDialog {
    Q_OBJECT
public:
    explicit TAddPlan(QWidget* parent = nullptr);

    AddPlanLogic& logic() { return m_logic; }
    QTreeWidget* systems() const { return m_systems; }

    /** Opens the dialog modally on a plan; true for Apply. */
    bool ask(const AddPlan& plan, const std::filesystem::path& folder, AddMode mode, std::string_view messages);

    void sync();

public slots:
    void reject() override;

private:
    void handle(const std::function<void()>& handler);
    void showPlan();

    AddPlanLogic m_logic;
    QLabel* m_label1;
    QTreeWidget* m_systems;
    QLabel* m_total;
    QLabel* m_messages;
    QCheckBox* m_showsteps;
    QPlainTextEdit* m_steps;
    ControlBinder m_binder;
};

}  // namespace sw
