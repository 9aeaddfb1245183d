// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlBinder.h"

#include "logic/OneGameLogic.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string_view>

class QLabel;
class QListWidget;

namespace sw {

/** Settings > "One Game, One ROM…" over OneGameLogic. */
class TOneGame : public QDialog {
    Q_OBJECT
public:
    explicit TOneGame(Desktop& desktop, QWidget* parent = nullptr);

    OneGameLogic& logic() { return m_logic; }

    /** Opens the dialog modally; the preferences chosen, or nothing on Cancel. */
    std::optional<OneGamePreferences> ask(const OneGamePreferences& preferences, std::string_view foreignTool);

    void sync();

public slots:
    void reject() override;

private:
    /** A list's label (its access key moves to the list), the list and its Up and Down buttons. */
    QWidget* orderBox(OrderList& list, QListWidget*& view, const char* name);
    void handle(const std::function<void()>& handler);
    static void syncList(QListWidget* view, const OrderList& list);

    OneGameLogic m_logic;
    QListWidget* m_regions = nullptr;
    QListWidget* m_languages = nullptr;
    QLabel* m_note = nullptr;
    ControlBinder m_binder;
};

}  // namespace sw
