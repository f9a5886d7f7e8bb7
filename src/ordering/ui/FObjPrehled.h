#pragma once

#include "ordering/OrderOverview.h"
#include "widgets/WindowContext.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QSettings;
class QSplitter;
class QToolBar;

namespace widgets {
class DBGrid;
}

class QLabel;

namespace ordering {

// The orders overview ("Přehled objednávek"): the logged-in account's orders
// on the left with a legend of their colours, the items of the selected order
// on the right. An order not yet completed is taken up again in the order
// entry window, one the supplier never took is deleted here, any order is
// printed. The lists are read again whenever the window becomes active and
// whenever the supplier's answer changed an order.
class TFObjPrehled : public QWidget {
    Q_OBJECT
public:
    static constexpr int HelpContext = 324;

    explicit TFObjPrehled(const widgets::WindowContext& context, QWidget* parent = nullptr);
    ~TFObjPrehled() override;

    OrderOverview& data() { return *m_data; }

    QToolBar* ToolBar() const { return m_toolBar; }
    widgets::DBGrid* RxDBGridObj() const { return m_gridObj; }
    // What went wrong with the selected order's last send (hidden otherwise).
    QLabel* LabelStavObj() const { return m_stateLine; }
    widgets::DBGrid* RxDBGridObjZbo() const { return m_gridItems; }
    QSplitter* Splitter() const { return m_splitter; }
    QWidget* PanelLeft() const { return m_left; }
    // A command by its name (RefreshObj, EditObj, ZrusObj, ActionTisk), or null.
    QAction* action(const QString& name) const { return m_actions.value(name); }

    // Prints an order. Default: the order print in a preview.
    std::function<void(int orderId)> printOrder;

    // ---- the commands; errors go to the user ----

    // Reads the orders again keeping the selected one, and its items.
    void RefreshObj();
    // Makes the selected order current in the order entry window.
    void EditObj();
    // Deletes the selected order after asking.
    void ZrusObj();
    // Prints the selected order.
    void ActionTisk();

    // Enables the commands for the selected order.
    void UpdateActions();

    // The left part's width and the grids' layouts under the window's class.
    void SaveSettings(QSettings& settings) const;
    void RestoreSettings(QSettings& settings);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    QWidget* buildOrdersPart();
    QWidget* buildItemsPart();
    void activated();

    widgets::WindowContext m_context;
    std::unique_ptr<OrderOverview> m_data;
    QToolBar* m_toolBar = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_left = nullptr;
    widgets::DBGrid* m_gridObj = nullptr;
    QLabel* m_stateLine = nullptr;
    widgets::DBGrid* m_gridItems = nullptr;
    QHash<QString, QAction*> m_actions;
    bool m_closing = false;
};

} // namespace ordering
