// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlBinder.h"

#include "logic/PreviewLogic.h"

#include <QDialog>

#include <cstddef>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

namespace sw {

class PreviewModel;

/**
 * The preview of a run that changes files, over PreviewLogic: one row per step under a row for
 * its kind with the count, a filter field, Apply and Cancel; after Apply, how the run compared
 * and, when it differed, the difference. The rows are a model with a filtering proxy, so a plan
 * of many thousand steps opens at once.
 */
class TPreview : public QDialog {
    Q_OBJECT
public:
    TPreview(PreviewLogic& logic, QWidget* parent = nullptr);
    ~TPreview() override;

    PreviewLogic& logic() { return m_logic; }
    QTreeView* view() const { return m_view; }
    QLineEdit* filterField() const { return m_filter; }

    /** Shows the plan the logic holds (FormShow was called), without waiting. */
    void present();
    /** Shows it modally; returns when the window has closed. */
    void ask();

    void sync();

public slots:
    void reject() override;

private:
    void handle(const std::function<void()>& handler);
    /** The rows again when the logic's changed (a new plan, the difference after a run). */
    void reload();
    void spanGroups();

    PreviewLogic& m_logic;
    PreviewModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QLabel* m_label1;
    QLabel* m_counts;
    QLabel* m_systems;
    QLabel* m_messages;
    QLineEdit* m_filter;
    QTreeView* m_view;
    QPushButton* m_apply;
    QPushButton* m_cancel;
    ControlBinder m_binder;
    std::size_t m_revision = static_cast<std::size_t>(-1);
};

}  // namespace sw
