#pragma once

#include "QueryModel.h"

#include <QSettings>
#include <QTableView>
#include <functional>

namespace widgets {

// Sorting by a query line: the query's last line is replaced when it starts
// (ignoring blanks and letter case) with "order by", else a line is appended:
// " ORDER BY " + field, plus " DESC" for descending. Only a plain identifier
// goes into the text (db::DbError otherwise).
void SetOrderByLine(QStringList& sql, const QString& fieldName, bool descending);

class GridDelegate;

// Column widths given for the grids were made for an 8-point font whose
// average character (letters and digits) is 5 pixels wide. The program sets
// once, at start, how much wider its own font is (FontWidthScale of the
// application font), and every grid widens the widths it is given by that
// much, so proportions stay and texts fit; a width is never narrower than its
// title. Widths the grid already holds (set by the user, restored from the
// settings) are taken as they are. Default 1: widths as given.
double FontWidthScale(const QFont& font);
void SetGridWidthScale(double scale);
double GridWidthScale();

// A grid over a data source: one row per row of the query (fetched as the
// user scrolls), the columns of its column list, the current row kept in step
// with the data source's current row both ways, row colours from a hook,
// title-click sorting with up/down markers, and its column layout kept in
// settings.
//
// Editing, when the data source writes rows: typing, F2 or a double click in
// an editable cell starts the data source's edit and opens the cell's editor
// (see CellEditor); Enter posts, Escape cancels (in the editor or on the
// grid), moving to another row posts first and stays when the post fails.
// Editable ticks switch and post on a click or the space bar. Errors go to the
// user; the edit stays as it was.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_model->dataSource(); }
    QueryModel* queryModel() const { return m_model; }

    // Columns in their order; without columns the grid shows every field. The
    // widths given are widened by GridWidthScale (see there).
    const QList<GridColumn>& columns() const { return m_model->columns(); }
    void setColumns(const QList<GridColumn>& columns);
    void addColumn(const GridColumn& column);

    // Whole rows are selected (else single cells).
    void setRowSelect(bool on);
    bool rowSelect() const;
    // Nothing is edited in the grid, ticks included.
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_model->isReadOnly(); }

    void setRowLook(RowLookHook hook) { m_model->setRowLook(std::move(hook)); }
    void setCellLook(CellLookHook hook) { m_model->setCellLook(std::move(hook)); }

    // Title-click sorting. A click on the column sorted ascending sorts it
    // descending, any other click sorts ascending. The sorter runs the sort
    // (default: SetOrderByLine and a reopen that keeps the row by the data
    // source's key field, the previous text put back when that fails); it may
    // throw, and then the marker stays where it was.
    using Sorter = std::function<void(DBGrid& grid, const GridColumn& column, bool descending)>;
    using SortableRule = std::function<bool(const GridColumn& column)>;
    void setTitleSorting(bool on);
    bool titleSorting() const { return m_titleSorting; }
    void setSorter(Sorter sorter) { m_sorter = std::move(sorter); }
    // Default: columns whose field the query has (pictures and memos excepted).
    void setSortableRule(SortableRule rule) { m_sortable = std::move(rule); }
    bool isSortable(int column) const;
    // What a click on the column's title does; errors go to the user.
    void sortByTitle(int column);
    // The sorted column's field (empty: none) and direction, as the marker shows.
    const QString& sortField() const { return m_sortField; }
    bool sortDescending() const { return m_sortDescending; }
    // Shows the marker without sorting (a window that sorted by itself).
    void setSortMarker(const QString& fieldName, bool descending);
    void clearSortMarker() { setSortMarker(QString(), false); }

    // Column order and widths under the window class's group, visibility
    // (1/0 per field name) under the group "<window class><grid name>Visibility";
    // a column without a stored visibility is visible. The grid name is its
    // objectName.
    void saveLayout(QSettings& settings, const QString& windowClass) const;
    void restoreLayout(QSettings& settings, const QString& windowClass);

    // The default sorter.
    static void sortByOrderByLine(DBGrid& grid, const GridColumn& column, bool descending);

    // Posts or cancels the data source's edit as Enter and Escape do; errors go
    // to the user.
    void postEdit();
    void cancelEdit();

signals:
    // The user switched an editable tick of a data source that does not write
    // rows; the window writes the new value.
    void tickToggled(int row, const QString& fieldName, bool checked);
    // The sort marker moved (empty field: no marker), e.g. after a title click.
    void sortChanged(const QString& fieldName, bool descending);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class GridDelegate;
    // A column as given, its width widened by GridWidthScale.
    GridColumn fitted(GridColumn column) const;
    void layOutColumns();
    void showCurrentRow();
    void userMovedTo(const QModelIndex& current);
    void leaveEditedRow(int targetRow);
    void commitOpenEditor();
    void reportError(const QString& message);
    void takeHeaderOrder();
    void showSortMarker();

    QueryModel* m_model;
    GridDelegate* m_delegate;
    bool m_syncing = false;           // the current row is being set from the data source
    bool m_layingOut = false;         // widths and visibility are being applied
    bool m_committingForPost = false; // the open editor is written for a post
    int m_lastColumn = -1;            // the column of the current cell, kept over reloads
    bool m_titleSorting = false;
    Sorter m_sorter;
    SortableRule m_sortable;
    QString m_sortField;
    bool m_sortDescending = false;
};

} // namespace widgets
