#pragma once

#include "db/DataLink.h"
#include "db/DataSource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

namespace widgets {

// One column of a data grid.
struct GridColumn {
    QString fieldName;
    QString title;         // empty: the field name
    int width = 64;        // pixels
    // The width is the grid's own already (widened for the program's font, or
    // set by the user), not one given for the narrow font.
    bool widthFitted = false;
    QString displayFormat; // see DisplayFormat.h; empty: the field type's default text
    bool visible = true;
    // Shows a tick when the field's value is true (non-zero), no text.
    bool tick = false;
    // A tick the user may switch: a data source that writes rows posts it at
    // once, else the grid reports it and the window writes it.
    bool tickEditable = false;
    Qt::Alignment alignment = {}; // horizontal; empty: numbers right, the rest left
    // Never edited in the grid.
    bool readOnly = false;
    // Text: at most this many characters (0: as many as the field holds).
    int maxLength = 0;
    // Whole numbers: the values accepted (unset: what the field's type holds).
    std::optional<qint64> minimum;
    std::optional<qint64> maximum;
    // A password: shown as a fixed row of "*" (nothing when empty), edited in a
    // field that shows "*" for every character typed; the stored value is never
    // shown nor put into the editor.
    bool password = false;
    // A column the program works out for every row instead of reading a
    // field: its value comes from the row's other values (read them with
    // query.valueAt(row, field)); shown as a value of calculatedKind. A
    // calculation that throws shows nothing.
    std::function<QVariant(const db::Query& query, int row)> calculate;
    db::FieldType calculatedKind = db::FieldType::Double;

    QString shownTitle() const { return title.isEmpty() ? fieldName : title; }
};

// A column the grid never edits: the field, its title (UTF-8), the width given
// for the narrow font (64 when none) and a display format.
GridColumn ReadOnlyColumn(const char* field, const char* title, int width = 64,
                          const QString& format = QString());

// The index of the first column whose field name equals the name, ignoring
// letter case; 0 when none does.
int FindColumnIndex(const QList<GridColumn>& columns, const QString& fieldName);
// The same, but -1 when none does.
int columnIndexOf(const QList<GridColumn>& columns, const QString& fieldName);

// How a row is drawn. Invalid colours leave the grid's own.
struct RowLook {
    QColor background;
    QColor foreground;
    bool bold = false;
};

// Decides the look of a row from its values (read them with
// query.valueAt(row, field)); row == query.currentRow() is the selected row.
// A hook that throws leaves the row plain: painting goes on.
using RowLookHook = std::function<void(const db::Query& query, int row, RowLook& look)>;

// Decides the look of one cell, starting from its row's look: for rules that
// touch single columns. A hook that throws leaves the cell as its row.
using CellLookHook = std::function<void(const db::Query& query, int row,
                                        const QString& fieldName, RowLook& look)>;

// How a cell is edited in the grid.
enum class CellEditor {
    None,        // not in the grid (dates, pictures, memos, fields the query lacks)
    Text,        // a line limited to the field's size or the column's length
    Password,    // a masked line
    WholeNumber, // digits within the column's range
    Number,      // a decimal number
    Tick,        // a 1/0 flag switched by a click or the space bar
};

// The text shown for a password that is set.
extern const QString PasswordMask;

// The rows of a data source's query as a table: rows are the rows fetched so
// far (more arrive in blocks through fetchMore, so a large result shows its
// first screen without being read whole), columns are the grid's columns.
// Without columns of its own it shows every field of the query.
//
// While the data source edits a row the model shows the edited values; while
// it inserts, the new row stands as an extra row before the row that was
// current. Values set through setData go into the data source's edited row.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_link->dataSource(); }
    db::Query* query() const { return m_link->query(); }
    // The model's hold on its data source; the grid listens to it too.
    db::DataLink* dataLink() const { return m_link; }

    // The column list; an empty list means one column per field of the query.
    const QList<GridColumn>& columns() const { return m_columns; }
    void setColumns(const QList<GridColumn>& columns);
    // Changes that need no reset of the model (width, visibility).
    void setColumnWidth(int column, int width);
    void setColumnVisible(int column, bool visible);

    void setRowLook(RowLookHook hook);
    void setCellLook(CellLookHook hook);
    // Rows read again with the same columns and at least as many rows as
    // shown keep the views as they are: the shown rows change their values,
    // the new ones are added at the end (a view keeps its column layout and
    // needs no new layout of its items). Off: every reread resets the model.
    void setReloadInPlace(bool on) { m_inPlace = on; }
    // Rows read from the database per fetchMore.
    void setFetchBlock(int rows) { m_fetchBlock = rows > 0 ? rows : 1; }

    // The query's field index of a column; -1 when the query has no such field.
    int fieldIndex(int column) const;
    bool isNumericColumn(int column) const;

    // Model rows and query rows differ by the new row while inserting.
    int queryRowOf(int modelRow) const; // -1 for the new row
    int modelRowOf(int queryRow) const;
    // The model row of the new row (-1 unless inserting).
    int insertedRow() const { return m_insertRow; }
    // The model row being edited or inserted (-1 in browse state).
    int editedRow() const;

    // The editor of a column, whatever the grid allows.
    CellEditor cellEditor(int column) const;
    // Characters a text cell takes (0: no limit known).
    int maxLength(int column) const;
    // Puts the data source into edit state on the row (posting a pending edit
    // of another row first); false, with editError, when it cannot.
    bool startRowEdit(int row);
    // Turns what an editor gives into the field's value; false with a reason
    // when the value cannot be taken (too long, out of range, not a number).
    bool convertValue(int column, const QVariant& input, QVariant& value, QString& refusal) const;

    // Takes in the rows that the query fetched meanwhile (a locate, a move).
    void syncFetchedRows();
    // Reads the data source again (its query opened, closed or reread).
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Editable ticks answer to the grid's read-only switch.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // The value of a tick column in a row (false for a null or missing field).
    bool tickValue(int row, int column) const;

signals:
    // The user switched an editable tick of a data source that does not write
    // rows; the window writes the new value.
    void tickToggled(int row, const QString& fieldName, bool checked);
    // An edit was refused or failed, or rows could not be read; the text says why.
    void editError(const QString& message);
    // Columns were rebuilt (a reset of the model); the grid lays them out again.
    void columnsReset();

private:
    void buildFieldMap();
    void refill();
    bool reloadInPlace();
    const RowLook& lookOf(int row) const;
    void forgetLooks();
    RowLook cellLookOf(int row, int column) const;
    QVariant valueAt(int row, int column) const;
    bool rowWritable(int row) const;
    bool isEditable(const QModelIndex& index) const;
    void toggleTick(const QModelIndex& index, bool checked);
    void followEditState();
    void rowChanged(int row);

    db::DataLink* m_link;
    bool m_fetching = false; // the model itself is fetching rows
    int m_insertRow = -1;
    QList<GridColumn> m_columns;
    bool m_ownColumns = false; // false: built from the query's fields
    std::vector<int> m_fieldOfColumn;
    int m_rows = 0;
    int m_fetchBlock = 256;
    bool m_readOnly = false;
    bool m_inPlace = false;
    RowLookHook m_rowLook;
    CellLookHook m_cellLook;
    // The look of the last row asked for, with the current row it was made for.
    mutable int m_lookRow = -1;
    mutable int m_lookCurrent = -1;
    mutable RowLook m_look;
    // The same for the look of the last cell asked for.
    mutable int m_cellLookRow = -1;
    mutable int m_cellLookColumn = -1;
    mutable int m_cellLookCurrent = -1;
    mutable RowLook m_cellLookCached;
};

} // namespace widgets
