#pragma once

#include "catalog/CatalogQuery.h"
#include "widgets/WindowContext.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QSettings;
class QSplitter;
class QToolBar;

namespace widgets {
class DBGrid;
class TDBFinderEdit;
class TDBTreeView;
struct GridColumn;
} // namespace widgets

namespace catalog {

class TFZboziDetail;

// The pages the goods detail window opens on.
enum class DetailPage { First = 0, Picture = 1, Discount = 2 };

// The catalog browser: the category tree on the left, the goods grid on the
// right with the search line and the legend under it, the commands in the
// tool bar and the grid's pop-up menu. What the commands do to the goods list
// is the catalog core's (CatalogQuery); the window binds the controls to it,
// asks the user and decides the enabling.
//
// The order entry window is this window with an order below it: it derives
// from this class and replaces the virtual handlers (double click and keys of
// the grid, close query, the settings' class name) or adds controls around
// CatalogPart().
class TFZbozi : public QWidget {
    Q_OBJECT
public:
    static constexpr int HelpContext = 331;

    explicit TFZbozi(const widgets::WindowContext& context, QWidget* parent = nullptr);
    ~TFZbozi() override;

    CatalogQuery& data() { return *m_data; }
    const widgets::WindowContext& context() const { return m_context; }
    // The goods detail window, made with this window and hidden between uses.
    TFZboziDetail* Detail() const { return m_detail; }

    // Controls.
    QToolBar* ToolBar() const { return m_toolBar; }
    widgets::TDBTreeView* DBTreeViewKat() const { return m_tree; }
    widgets::DBGrid* RxDBGridZbozi() const { return m_grid; }
    widgets::TDBFinderEdit* DBFinderEdit() const { return m_finder; }
    QSplitter* Splitter() const { return m_splitter; }
    // The whole catalog part (tool bar excluded): tree, grid, search line, legend.
    QWidget* CatalogPart() const { return m_catalogPart; }
    // A command by its name (CloseOpen, Filtr, QSearch, ...), or null.
    QAction* action(const QString& name) const { return m_actions.value(name); }

    // ---- hooks of other parts of the program (empty: nothing happens) ----

    // Opens the goods detail of the goods on a page.
    std::function<void(int kodZbo, DetailPage page)> showDetail;
    // Prints the price list from the catalog's variables.
    std::function<void(const PriceListVariables& variables)> printPriceList;
    // Shows the filter dialog for the catalog's condition set; true when it
    // ended with OK (the user's DEFAULT filter is then stored). Default: the
    // filter dialog.
    std::function<bool()> editFilter;
    // Asks for the quick-search text, offering the last one; nothing when
    // cancelled. Default: an input box.
    std::function<std::optional<QString>(const QString& last)> askSearchText;

    // ---- the commands, as the tool bar runs them; errors go to the user ----

    void CloseOpen();
    void DefiniceFiltru();
    void SetFiltr(bool on);
    void SetRychlyFiltr(bool on);
    void SetQSearch(bool on);
    void SetFavorites(bool on);
    void Detailzbozi();
    void Foto();
    void Rabat();
    void AddFavor();
    void DelFavor();
    void TiskCenik();
    void CopyToClipboard();
    void ColumnsSet();
    void SetCenaVlastni();

    // Enables the commands for the list's current state (run when the list,
    // its row or the grid's column changes).
    void UpdateActions();

    // The field of the grid's current column (empty when none).
    QString SelectedField() const;
    // The current goods' KOD_ZBO, or 0 when the list is empty.
    int CurrentKodZbo() const;
    bool ListEmpty() const;

    // Column layout and visibility and the tree's width, in the program's
    // settings under the window's class name.
    virtual void SaveSettings(QSettings& settings) const;
    virtual void RestoreSettings(QSettings& settings);

    // The grid's columns as the catalog shows them.
    static QList<widgets::GridColumn> CatalogGridColumns(const accounts::TLoginUserInfo& user);

protected:
    // The class name the settings are kept under.
    virtual QString SettingsClass() const { return QStringLiteral("TFZbozi"); }
    // A double click in the grid: the goods detail.
    virtual void GridDoubleClicked();
    // A key in the grid before the grid takes it; true when it was used.
    virtual bool GridKeyPressed(QKeyEvent* event);
    // Whether the window may close (always).
    virtual bool CloseQuery() { return true; }

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Scrolls the grid so that the current goods stand in the middle.
    void centreFoundRow();

private:
    // The price list of the listed goods in a preview child window.
    void showPriceList(const PriceListVariables& variables);
    void buildToolBar();
    void buildCatalogPart();
    QAction* addCommand(const QString& name, const QString& caption, bool checkable = false,
                        const QKeySequence& shortcut = QKeySequence());
    void showChecks();
    void applySavedFilter();
    void showFilterIndicator();
    void followSort();
    void openDetail(DetailPage page);

    widgets::WindowContext m_context;
    std::unique_ptr<CatalogQuery> m_data;
    TFZboziDetail* m_detail = nullptr; // made with the window, a child of it
    QToolBar* m_toolBar = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_catalogPart = nullptr;
    widgets::TDBTreeView* m_tree = nullptr;
    widgets::DBGrid* m_grid = nullptr;
    widgets::TDBFinderEdit* m_finder = nullptr;
    QHash<QString, QAction*> m_actions;
    bool m_filtrOn = false;
    bool m_closing = false;
};

} // namespace catalog
