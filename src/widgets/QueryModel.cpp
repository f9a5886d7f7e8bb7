#include "QueryModel.h"

#include "DisplayFormat.h"

#include <QBrush>
#include <QFont>

namespace widgets {

int columnIndexOf(const QList<GridColumn>& columns, const QString& fieldName) {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int FindColumnIndex(const QList<GridColumn>& columns, const QString& fieldName) {
    return std::max(0, columnIndexOf(columns, fieldName));
}

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void QueryModel::setDataSource(db::DataSource* source) {
    for (const auto& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << connect(source, &db::DataSource::stateChanged, this, &QueryModel::reload)
                      << connect(source, &db::DataSource::dataChanged, this, &QueryModel::reload)
                      << connect(source, &db::DataSource::rowsFetched, this,
                                 &QueryModel::syncFetchedRows)
                      << connect(source, &QObject::destroyed, this, [this] {
                             m_source = nullptr;
                             reload();
                         });
    }
    reload();
}

void QueryModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    m_ownColumns = !columns.isEmpty();
    refill();
    endResetModel();
    emit columnsReset();
}

void QueryModel::setColumnWidth(int column, int width) {
    if (column >= 0 && column < m_columns.size())
        m_columns[column].width = width;
}

void QueryModel::setColumnVisible(int column, bool visible) {
    if (column >= 0 && column < m_columns.size())
        m_columns[column].visible = visible;
}

void QueryModel::setRowLook(RowLookHook hook) {
    m_rowLook = std::move(hook);
    m_lookRow = -1;
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void QueryModel::buildFieldMap() {
    db::Query* q = query();
    const bool hasFields = q && q->isOpen();
    if (!m_ownColumns) {
        m_columns.clear();
        if (hasFields) {
            for (int i = 0; i < q->fieldCount(); ++i) {
                GridColumn column;
                column.fieldName = q->fieldDesc(i).name;
                m_columns << column;
            }
        }
    }
    m_fieldOfColumn.assign(m_columns.size(), -1);
    if (hasFields) {
        for (int i = 0; i < m_columns.size(); ++i)
            m_fieldOfColumn[i] = q->fieldIndex(m_columns[i].fieldName);
    }
}

void QueryModel::refill() {
    buildFieldMap();
    db::Query* q = query();
    // A first block at once: the view asks for more only while it sees its
    // last row in its first column, which may be hidden.
    if (q && q->isOpen() && q->fetchedCount() < m_fetchBlock)
        q->fetchMore(m_fetchBlock - q->fetchedCount());
    m_rows = q && q->isOpen() ? q->fetchedCount() : 0;
    m_lookRow = -1;
}

void QueryModel::reload() {
    beginResetModel();
    refill();
    endResetModel();
    emit columnsReset();
}

void QueryModel::syncFetchedRows() {
    db::Query* q = query();
    const int fetched = q && q->isOpen() ? q->fetchedCount() : 0;
    if (fetched < m_rows) {
        reload();
    } else if (fetched > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, fetched - 1);
        m_rows = fetched;
        endInsertRows();
    }
}

int QueryModel::fieldIndex(int column) const {
    return column >= 0 && column < int(m_fieldOfColumn.size()) ? m_fieldOfColumn[column] : -1;
}

bool QueryModel::isNumericColumn(int column) const {
    const int field = fieldIndex(column);
    if (field < 0)
        return false;
    switch (query()->fieldDesc(field).kind) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::BigInt:
    case db::FieldType::Float:
    case db::FieldType::Double:
    case db::FieldType::Numeric:
        return true;
    default:
        return false;
    }
}

int QueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int QueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryModel::valueAt(int row, int column) const {
    const int field = fieldIndex(column);
    if (field < 0)
        return QVariant();
    try {
        return query()->valueAt(row, field);
    } catch (const db::DbError&) {
        return QVariant(); // e.g. a picture whose transaction has ended
    }
}

bool QueryModel::tickValue(int row, int column) const {
    const QVariant value = valueAt(row, column);
    if (!value.isValid())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toDouble() != 0;
}

const RowLook& QueryModel::lookOf(int row) const {
    static const RowLook plain;
    if (!m_rowLook)
        return plain;
    const int current = query()->currentRow();
    if (row != m_lookRow || current != m_lookCurrent) {
        m_look = RowLook();
        m_rowLook(*query(), row, m_look);
        m_lookRow = row;
        m_lookCurrent = current;
    }
    return m_look;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const GridColumn& col = m_columns[column];
    switch (role) {
    case Qt::DisplayRole: {
        const int field = fieldIndex(column);
        if (col.tick || field < 0)
            return QVariant();
        return displayText(valueAt(row, column), query()->fieldDesc(field).kind, col.displayFormat);
    }
    case Qt::EditRole:
        return valueAt(row, column);
    case Qt::CheckStateRole:
        if (!col.tick)
            return QVariant();
        return tickValue(row, column) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        Qt::Alignment horizontal = col.alignment & Qt::AlignHorizontal_Mask;
        if (!horizontal)
            horizontal = col.tick                  ? Qt::AlignHCenter
                         : isNumericColumn(column) ? Qt::AlignRight
                                                   : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole: {
        const RowLook& look = lookOf(row);
        return look.background.isValid() ? QVariant(QBrush(look.background)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const RowLook& look = lookOf(row);
        return look.foreground.isValid() ? QVariant(QBrush(look.foreground)) : QVariant();
    }
    case Qt::FontRole: {
        if (!lookOf(row).bold)
            return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return QVariant();
    }
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    emit tickToggled(index.row(), m_columns[index.column()].fieldName, checked);
    return true;
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].shownTitle();
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& col = m_columns[index.column()];
    if (col.tick && col.tickEditable && !m_readOnly && fieldIndex(index.column()) >= 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const {
    db::Query* q = query();
    if (parent.isValid() || !q || !q->isOpen())
        return false;
    return m_rows < q->fetchedCount() || !q->allFetched();
}

void QueryModel::fetchMore(const QModelIndex& parent) {
    db::Query* q = query();
    if (parent.isValid() || !q || !q->isOpen())
        return;
    if (m_rows >= q->fetchedCount())
        q->fetchMore(m_fetchBlock);
    syncFetchedRows();
}

} // namespace widgets
