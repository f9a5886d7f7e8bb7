#pragma once

#include "views/Invoices.h"
#include "widgets/WindowContext.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QSettings;
class QToolBar;

namespace reports {
class RenderedReport;
}
namespace widgets {
class DBGrid;
}

namespace views {

// "Faktury": the account's invoices and credit notes, newest first. Credit
// notes are yellow, invoices more than a week overdue red, documents with
// something unpaid bold. The user's saved filter "DEFAULT" of the invoices
// narrows the list while "Filtr" is on. A line under the list counts the
// listed documents and adds up what is unpaid and overdue; the list goes to
// a CSV file on request.
class TFFakt : public QWidget {
    Q_OBJECT
public:
    explicit TFFakt(const widgets::WindowContext& context, QWidget* parent = nullptr);
    ~TFFakt() override;

    // The size the window opens at: a frame that places it (an MDI area) takes
    // the size from here, not from an earlier resize().
    QSize sizeHint() const override { return QSize(860, 460); }

    Invoices& data() { return *m_data; }
    QToolBar* ToolBar() const { return m_toolBar; }
    widgets::DBGrid* RxDBGrid1() const { return m_grid; }
    QLabel* StatusLine() const { return m_status; }
    // A command by its name (DataSetFirst..DataSetLast, CloseOpen,
    // DefiniceFiltru, Filtr, ColumnsSet, ExportCsv), or null.
    QAction* action(const QString& name) const { return m_actions.value(name); }

    // Shows the filter dialog of the invoices with the user's "DEFAULT"
    // filter; true after "OK". Default: the filter dialog, modally.
    std::function<bool()> editFilter;
    // Shows a run report. Default: a preview child window.
    std::function<void(reports::RenderedReport report)> showReport;
    // Asks where to export and in which characters; nothing: cancelled.
    // Default: a file dialog with one file type per encoding.
    std::function<std::optional<std::pair<QString, CsvEncoding>>()> askExportFile;

    // ---- the commands; errors go to the user ----

    // "Znovunačtení": reads the list again, back on the same invoice.
    void CloseOpen();
    // "Definice filtru": the filter dialog; after "OK" an active filter is applied anew.
    void DefiniceFiltru();
    // "Filtr": the saved filter on or off.
    void SetFiltr(bool on);
    // "Nastavení sloupců": the column dialog of the grid.
    void ColumnsSet();
    // The listed invoices to a CSV file.
    void ExportCsv();
    // "Tisk faktur": the listed invoices as a report in a preview, which
    // prints and exports them (PDF among others).
    void TiskFaktur();

    void UpdateActions();
    // The number of listed documents and their unpaid and overdue totals.
    void UpdateStatusLine();

    void SaveSettings(QSettings& settings) const;
    void RestoreSettings(QSettings& settings);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    QWidget* buildBottomLine();
    void applyFilter();
    void showFilterState();
    QAction* addCommand(const char* name, const char* picture, const char* caption,
                        const char* hint);

    widgets::WindowContext m_context;
    std::unique_ptr<Invoices> m_data;
    QToolBar* m_toolBar = nullptr;
    widgets::DBGrid* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QHash<QString, QAction*> m_actions;
    bool m_filtrOn = false;
    bool m_closing = false;
};

} // namespace views
