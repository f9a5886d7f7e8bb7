#pragma once

#include "db/DataSource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <functional>
#include <vector>

namespace widgets {

// One column of a data grid.
struct GridColumn {
    QString fieldName;
    QString title;         // empty: the field name
    int width = 64;        // pixels
    QString displayFormat; // see DisplayFormat.h; empty: the field type's default text
    bool visible = true;
    // Shows a tick when the field's value is true (non-zero), no text.
    bool tick = false;
    // A tick the user may switch (the grid reports it; the window writes it).
    bool tickEditable = false;
    Qt::Alignment alignment = {}; // horizontal; empty: numbers right, the rest left

    QString shownTitle() const { return title.isEmpty() ? fieldName : title; }
};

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
using RowLookHook = std::function<void(const db::Query& query, int row, RowLook& look)>;

// The rows of a data source's query as a table: rows are the rows fetched so
// far (more arrive in blocks through fetchMore, so a large result shows its
// first screen without being read whole), columns are the grid's columns.
// Without columns of its own it shows every field of the query.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }
    db::Query* query() const { return m_source ? m_source->query() : nullptr; }

    // The column list; an empty list means one column per field of the query.
    const QList<GridColumn>& columns() const { return m_columns; }
    void setColumns(const QList<GridColumn>& columns);
    // Changes that need no reset of the model (width, visibility).
    void setColumnWidth(int column, int width);
    void setColumnVisible(int column, bool visible);

    void setRowLook(RowLookHook hook);
    // Rows read from the database per fetchMore.
    void setFetchBlock(int rows) { m_fetchBlock = rows > 0 ? rows : 1; }

    // The query's field index of a column; -1 when the query has no such field.
    int fieldIndex(int column) const;
    bool isNumericColumn(int column) const;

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
    // The user switched an editable tick; the window writes the new value.
    void tickToggled(int row, const QString& fieldName, bool checked);
    // Columns were rebuilt (a reset of the model); the grid lays them out again.
    void columnsReset();

private:
    void buildFieldMap();
    void refill();
    const RowLook& lookOf(int row) const;
    QVariant valueAt(int row, int column) const;

    QPointer<db::DataSource> m_source;
    QList<GridColumn> m_columns;
    bool m_ownColumns = false; // false: built from the query's fields
    std::vector<int> m_fieldOfColumn;
    int m_rows = 0;
    int m_fetchBlock = 256;
    bool m_readOnly = false;
    RowLookHook m_rowLook;
    // The look of the last row asked for, with the current row it was made for.
    mutable int m_lookRow = -1;
    mutable int m_lookCurrent = -1;
    mutable RowLook m_look;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace widgets
