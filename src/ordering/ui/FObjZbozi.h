#pragma once

#include "catalog/ui/FZbozi.h"
#include "ordering/OrderEntryWindow.h"

#include <QColor>
#include <QHash>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace db {
class ThreadRefreshQuery;
}

namespace ordering {

class OrderEntry;

// "Objednávání": the catalog browser with the current order below it. The
// catalog part is the inherited one; below a movable splitter stand the
// order's tool bar, its items, the supplier's answer to the current item with
// a legend, and the order's header with the summary counters and the sums.
// What the commands do to the order is the order core's (OrderEntry); the
// window asks the user, runs the communication and keeps the controls in step.
class TFObjZbozi : public catalog::TFZbozi, public OrderEntryWindow {
    Q_OBJECT
public:
    static constexpr int HelpContext = 321;

    explicit TFObjZbozi(const widgets::WindowContext& context, QWidget* parent = nullptr);
    ~TFObjZbozi() override;

    OrderEntry& order() { return *m_order; }

    // Controls of the order part.
    QSpinBox* EditPocet() const { return m_pocet; }
    widgets::DBGrid* DBGridObjZbo() const { return m_items; }
    widgets::DBGrid* DBGridOzr() const { return m_answer; }
    widgets::DBGrid* DBGridSum() const { return m_sums; }
    QLineEdit* DBEditPozn() const { return m_pozn; }
    QCheckBox* DBCheckBoxNeevidovat() const { return m_neevidovat; }
    QLabel* LabelObjId() const { return m_objId; }
    // The line that says why the order cannot be changed now, or what went
    // wrong with its last send (hidden otherwise).
    QLabel* LabelStavObj() const { return m_stateLine; }
    QLabel* Counter(int index) const { return m_counters[index]; } // P_DLUH, P_RABAT, P_EXPIR
    QSplitter* SplitterObj() const { return m_splitterObj; }
    QSplitter* SplitterOzr() const { return m_splitterOzr; }
    QToolBar* ToolBarObj() const { return m_toolBarObj; }
    db::ThreadRefreshQuery* RefreshThread() const { return m_refresh.get(); }
    // An order command by its name, or a catalog command.
    QAction* orderAction(const QString& name) const;

    // ---- what other parts of the program ask of the window ----
    bool SendStarted() const override;
    void CloseOpenObj() override;
    void BringToFront() override;
    std::optional<int> CurrentOrderId() const override;
    void ActionMoveEvidovane();
    void ActionSaveObj() override;
    void OpenOrder(int orderId) override;
    void AddGoods(int kodZbo, int count) override;

    // ---- the commands, as the tool bars run them; errors go to the user ----
    void AddZbozi();
    void SetEvidovat();
    void ZrusPol();
    void NajdiPolozku();
    void NahrSelect();
    void ZrusSarzi();
    void ZrusCelouObj();
    void ImportObj();
    void PrehledObj();
    void TiskObj();
    void Objednej();
    void PotvrdObj();

    // Enables the order commands for the order's state.
    void UpdateOrderActions();

    // Where the substitute list opens; default: the mouse position.
    std::function<bool(OrderEntry& order, int idObjZbo)> selectSubstitute;

    // The splitters' sizes are kept with the catalog's layout.
    void SaveSettings(QSettings& settings) const override;
    void RestoreSettings(QSettings& settings) override;

    // Colours of the order's rows.
    static const QColor Evidovano;       // RGB(255,255,176)
    static const QColor Rabat;           // RGB(223,240,191)
    static const QColor RabatSelected;   // RGB(54,103,24)
    static const QColor DluhItem;        // RGB(255,255,0)
    // The state line: the order is on its way, its answer was lost, it was refused.
    static const QColor StateBusy;
    static const QColor StateAnswerLost;
    static const QColor StateRefused;

protected:
    QString SettingsClass() const override { return QStringLiteral("TFObjZbozi"); }
    void GridDoubleClicked() override;
    bool GridKeyPressed(QKeyEvent* event) override;
    bool CloseQuery() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildOrderPart();
    QWidget* buildHeader(QWidget* parent);
    QAction* addOrderCommand(const QString& name, const QString& caption, void (TFObjZbozi::*run)(),
                             const QString& hint = QString());
    void showHeader();
    void showSummary();
    // The state line and the header's controls for the order's state.
    void showState();
    // Writes the note line and any pending edit of the header.
    void postHeaderEdit();
    void followCatalog();
    void addCurrentGoods();
    void runTransfer();
    QString importSystemName() const;

    std::unique_ptr<OrderEntry> m_order;
    QWidget* m_orderPart = nullptr;
    QSplitter* m_splitterObj = nullptr;
    QSplitter* m_splitterOzr = nullptr;
    QToolBar* m_toolBarObj = nullptr;
    QSpinBox* m_pocet = nullptr;
    widgets::DBGrid* m_items = nullptr;
    widgets::DBGrid* m_answer = nullptr;
    widgets::DBGrid* m_sums = nullptr;
    QLineEdit* m_pozn = nullptr;
    QCheckBox* m_neevidovat = nullptr;
    QLabel* m_objId = nullptr;
    QLabel* m_stateLine = nullptr;
    QLabel* m_counters[3] = {};
    QHash<QString, QAction*> m_orderActions;
    std::unique_ptr<db::ThreadRefreshQuery> m_refresh;
    bool m_importAsked = false;
    bool m_showingHeader = false;
};

} // namespace ordering
