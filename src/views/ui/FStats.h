#pragma once

#include "reports/RenderedReport.h"
#include "views/Statistics.h"
#include "widgets/QueryModel.h"
#include "widgets/WindowContext.h"

#include <QHash>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QToolBar;
QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace widgets {
class DBGrid;
class TDBFinderEdit;
} // namespace widgets

namespace views {

class ManufacturerChart;
class TurnoverChart;

// "Statistiky": the account's turnover per month and the assortment bought
// per month, per goods, per manufacturer and per price list, limited to a
// period of months, each list sortable by its titles and copied to the
// clipboard on request.
class TFStats : public QWidget {
    Q_OBJECT
public:
    explicit TFStats(const widgets::WindowContext& context, QWidget* parent = nullptr);
    ~TFStats() override;

    // The size the window opens at: a frame that places it (an MDI area) takes
    // the size from here, not from an earlier resize(). Wide enough for every
    // column of the turnover list, also with the wider columns of a larger font.
    QSize sizeHint() const override;

    Statistics& data() { return *m_data; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QTabWidget* PageControl() const { return m_outer; }
    QTabWidget* SortimentPages() const { return m_inner; }
    widgets::DBGrid* grid(StatQuery list) const { return m_grids.value(int(list)); }
    QCheckBox* Obdobi() const { return m_obdobi; }
    QComboBox* MonthFrom() const { return m_monthFrom; }
    QComboBox* MonthTo() const { return m_monthTo; }
    QSpinBox* YearFrom() const { return m_yearFrom; }
    QSpinBox* YearTo() const { return m_yearTo; }
    QComboBox* Vyrobce() const { return m_vyrobce; }
    // The cells of the turnover totals (7) and of the general totals (3).
    const QList<QLabel*>& ObratTotals() const { return m_obratTotals; }
    const QList<QLabel*>& SortTotals() const { return m_sortTotals; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    TurnoverChart* ChartObrat() const { return m_turnoverChart; }
    ManufacturerChart* ChartVyrobci() const { return m_manufacturerChart; }

    // Asks where to save a chart's picture; empty: cancelled. Default: a file dialog.
    std::function<QString()> askChartFile;
    // "Uložit graf": the chart of the shown page (turnover or manufacturers) as PNG.
    void SaveChart();
    // Shows a report. Default: a preview child window.
    std::function<void(reports::RenderedReport report)> showReport;
    // "Tisk grafu": the chart of the shown page as a report in a preview,
    // which prints and exports it (PDF among others).
    void TiskGrafu();

    // Applies the period controls to every list and the totals.
    void ApplyPeriod();
    // The goods of the manufacturer chosen in the list ("<<Vše>>": all).
    void ManufacturerChosen();
    // "Kopie dat do schránky" of the list that has the focus.
    void CopyToClipboard();
    void UpdateActions();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    QWidget* buildTurnoverPage();
    QWidget* buildGeneralPage();
    QWidget* buildGoodsPage();
    QWidget* buildListPage(StatQuery list, const char* gridName, const QList<widgets::GridColumn>& columns,
                           bool finder);
    widgets::DBGrid* addGrid(QWidget* parent, StatQuery list, const char* name,
                             const QList<widgets::GridColumn>& columns);
    QWidget* totalsBar(QWidget* parent, widgets::DBGrid* grid, QList<QLabel*>& cells);
    // The period controls' condition (empty when "Období" is off).
    QString periodCondition() const;
    // The totals, charts and manufacturers of the period the lists hold.
    void showPeriod();
    // The chart of the shown page, or null (the user is told so).
    QChartView* shownChart() const;
    void showTotals();
    // Marks both charts as behind the lists, then brings the shown ones up to date.
    void showCharts();
    // Brings a chart behind the lists up to date once its page is shown: a
    // chart on a hidden page is neither filled nor laid out.
    void showVisibleCharts();
    void fillManufacturers();
    void titleClicked(StatQuery list, int column);
    widgets::DBGrid* focusedGrid() const;
    void restorePages();
    void savePages() const;

    widgets::WindowContext m_context;
    std::unique_ptr<Statistics> m_data;
    bool m_building = true;
    bool m_closing = false;
    QToolBar* m_toolBar = nullptr;
    QTabWidget* m_outer = nullptr;
    QTabWidget* m_inner = nullptr;
    QHash<int, widgets::DBGrid*> m_grids;
    QCheckBox* m_obdobi = nullptr;
    QComboBox* m_monthFrom = nullptr;
    QComboBox* m_monthTo = nullptr;
    QSpinBox* m_yearFrom = nullptr;
    QSpinBox* m_yearTo = nullptr;
    QComboBox* m_vyrobce = nullptr;
    TurnoverChart* m_turnoverChart = nullptr;
    ManufacturerChart* m_manufacturerChart = nullptr;
    bool m_turnoverChartBehind = false;
    bool m_manufacturerChartBehind = false;
    QList<QLabel*> m_obratTotals;
    QList<QLabel*> m_sortTotals;
    QHash<QString, QAction*> m_actions;
};

} // namespace views
