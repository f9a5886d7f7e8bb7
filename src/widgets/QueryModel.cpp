/*
 * Presents a data source's query as a Qt table model. The DataLink's signals drive the updates:
 * reload either updates rows in place or resets the model, syncFetchedRows appends rows the query
 * fetched on its own, and followEditState tracks editing and inserting. refill maps columns to
 * query fields, fetches a first block and sets m_rows and m_insertRow, the model row of a new row.
 * Reads go through valueAt, which returns the source's unposted values for the edited row, a
 * calculation for columns without a field, and query values otherwise. Writes go through setData:
 * convertValue, then startRowEdit, then setFieldValue.
 */
#include "QueryModel.h"

#include "DisplayFormat.h"

#include <QBrush>
#include <QFont>
#include <QLocale>
#include <climits>
#include <cmath>
#include <limits>

namespace widgets {

// Matching ignores letter case and the first match wins, so a repeated field name resolves to the
// earlier column.
int columnIndexOf(const QList<GridColumn>& columns, const QString& fieldName) {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The field name is decoded as Latin-1 and the title as UTF-8. readOnly makes isEditable and flags
// refuse edits in this column.
GridColumn ReadOnlyColumn(const char* field, const char* title, int width, const QString& format) {
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.displayFormat = format;
    c.readOnly = true;
    return c;
}

int FindColumnIndex(const QList<GridColumn>& columns, const QString& fieldName) {
    // A missing name gives 0, the first column. So does an empty list, where 0 is no valid index.
    return std::max(0, columnIndexOf(columns, fieldName));
}

const QString PasswordMask = QStringLiteral("********");

QueryModel::QueryModel(QObject* parent)
    : QAbstractTableModel(parent), m_link(new db::DataLink(this)) {
    connect(m_link, &db::DataLink::sourceChanged, this, &QueryModel::reload);
    connect(m_link, &db::DataLink::stateChanged, this, &QueryModel::reload);
    connect(m_link, &db::DataLink::dataChanged, this, &QueryModel::reload);
    // Fetches the model starts itself also raise rowsFetched; m_fetching skips them because the
    // caller takes in the rows afterwards.
    connect(m_link, &db::DataLink::rowsFetched, this, [this] {
        if (!m_fetching)
            syncFetchedRows();
    });
    connect(m_link, &db::DataLink::editStateChanged, this, &QueryModel::followEditState);
    // A single field change repaints only the row being edited or inserted.
    connect(m_link, &db::DataLink::fieldChanged, this, [this] { rowChanged(editedRow()); });
}

void QueryModel::setDataSource(db::DataSource* source) {
    // With the same source set again, the model rereads directly.
    if (m_link->dataSource() == source)
        reload();
    else
        m_link->setDataSource(source); // announces the change: the model reloads
}

void QueryModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    // An empty list hands the columns back to the query, and buildFieldMap makes one column per
    // field on each refill.
    m_ownColumns = !columns.isEmpty();
    // refill runs inside the reset bracket, so views see the new columns and rows at once.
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
    // Dropping the cached looks keeps looks made by the old hook from being reused. Marking every
    // cell changed makes views ask again.
    forgetLooks();
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void QueryModel::setCellLook(CellLookHook hook) {
    m_cellLook = std::move(hook);
    forgetLooks();
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

// When the columns are the query's own, they are rebuilt from its fields, or left empty while the
// query is closed. Each column is then mapped to a query field index. For example, columns ID and
// NAME on a query with fields NAME, ID map to {1, 0}.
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
    // The map has one entry per column, which is what fieldIndex's bounds check relies on. It
    // holds -1 while no query is open.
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
    if (q && q->isOpen() && q->fetchedCount() < m_fetchBlock) {
        // m_fetching is cleared before rethrowing too; otherwise later rowsFetched signals would
        // be ignored.
        m_fetching = true;
        try {
            q->fetchMore(m_fetchBlock - q->fetchedCount());
        } catch (...) {
            m_fetching = false;
            throw;
        }
        m_fetching = false;
    }
    m_rows = q && q->isOpen() ? q->fetchedCount() : 0;
    const db::DataSource* source = dataSource();
    // The insert position is capped at the rows shown. With 256 rows fetched and an insert
    // position of 300, the new row stands at 256, the end. The -1 means rowCount adds no extra
    // row.
    m_insertRow = source && q && q->isOpen() ? std::min(source->insertPosition(), m_rows) : -1;
    forgetLooks();
}

// Updates the model without a reset, but only when the option is on, the columns are the model's
// own, the query is open and no insert is pending now or before. It returns false to make reload
// reset instead.
bool QueryModel::reloadInPlace() {
    db::Query* q = query();
    const db::DataSource* source = dataSource();
    if (!m_inPlace || !m_ownColumns || !q || !q->isOpen() || !source || m_insertRow >= 0 ||
        source->insertPosition() >= 0)
        return false;
    // The same fields in the same places (a closed query had none).
    bool anyField = false;
    for (int i = 0; i < m_columns.size(); ++i) {
        // A column whose field moved or vanished would make shown indexes mean other values, so
        // that case resets.
        if (m_fieldOfColumn[i] != q->fieldIndex(m_columns[i].fieldName))
            return false;
        anyField = anyField || m_fieldOfColumn[i] >= 0;
    }
    // A closed query left every entry at -1. Requiring one real field ensures the earlier state
    // had the same fields.
    if (!anyField)
        return false;
    if (q->fetchedCount() < m_fetchBlock) {
        m_fetching = true;
        try {
            q->fetchMore(m_fetchBlock - q->fetchedCount());
        } catch (...) {
            m_fetching = false;
            // The error is dropped here because the full reload's refill fetches again and reports
            // it.
            return false; // the full reload reports it
        }
        m_fetching = false;
    }
    const int before = m_rows;
    const int after = q->fetchedCount();
    // A shrunken result would need rows removed, which this path does not do.
    if (after < before)
        return false;
    forgetLooks();
    // For example, with 256 rows shown and 300 fetched, rows 256 to 299 are inserted.
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_rows = after;
        endInsertRows();
    }
    // Every shown row may hold new values after a reread.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    return true;
}

void QueryModel::reload() {
    if (reloadInPlace())
        return;
    beginResetModel();
    try {
        refill();
    } catch (const std::exception& e) {
        // A fetch that failed shows what arrived before it.
        db::Query* q = query();
        // After a failed fetch, the rows are recounted from what the query holds, and the new row
        // is dropped. The reset bracket is still closed so views stay consistent.
        m_rows = q && q->isOpen() ? q->fetchedCount() : 0;
        m_insertRow = -1;
        endResetModel();
        emit columnsReset();
        emit editError(QString::fromUtf8(e.what()));
        return;
    }
    endResetModel();
    emit columnsReset();
}

// Fewer fetched rows than shown means the query was reread, so the whole model reloads. More
// fetched rows are appended at the model's end.
void QueryModel::syncFetchedRows() {
    db::Query* q = query();
    const int fetched = q && q->isOpen() ? q->fetchedCount() : 0;
    if (fetched < m_rows) {
        reload();
    } else if (fetched > m_rows) {
        // first counts the new row while inserting. With 256 rows, an insert row and 300 fetched,
        // rows 257 to 300 are inserted and rowCount becomes 301.
        const int first = rowCount();
        beginInsertRows(QModelIndex(), first, first + fetched - m_rows - 1);
        m_rows = fetched;
        endInsertRows();
    }
}

void QueryModel::followEditState() {
    const db::DataSource* source = dataSource();
    // The position is capped as in refill, so an unchanged insert state compares equal.
    const int insertAt =
        source && query() && query()->isOpen() ? std::min(source->insertPosition(), m_rows) : -1;
    if (insertAt != m_insertRow) {
        reload(); // the new row came or went
        return;
    }
    // Edit began, or a cancel brought the row's stored values back.
    if (source && source->currentRow() >= 0)
        rowChanged(modelRowOf(source->currentRow()));
}

void QueryModel::rowChanged(int row) {
    // The range check turns editedRow's -1 into a no-op.
    if (row >= 0 && row < rowCount() && !m_columns.isEmpty()) {
        forgetLooks();
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    }
}

// With the new row at 5, model rows 0 to 4 map unchanged, 5 maps to -1 and 6 maps to query row 5.
int QueryModel::queryRowOf(int modelRow) const {
    if (m_insertRow < 0 || modelRow < m_insertRow)
        return modelRow;
    return modelRow == m_insertRow ? -1 : modelRow - 1;
}

// This is the inverse mapping: with the new row at 5, query row 5 becomes model row 6.
int QueryModel::modelRowOf(int queryRow) const {
    if (queryRow < 0)
        return -1;
    return m_insertRow >= 0 && queryRow >= m_insertRow ? queryRow + 1 : queryRow;
}

int QueryModel::editedRow() const {
    const db::DataSource* source = dataSource();
    if (!source || !source->isEditing())
        return -1;
    if (source->isInserting())
        return m_insertRow;
    return modelRowOf(source->currentRow());
}

// The bounds check lets callers pass any column and get -1 outside the map.
int QueryModel::fieldIndex(int column) const {
    return column >= 0 && column < int(m_fieldOfColumn.size()) ? m_fieldOfColumn[column] : -1;
}

namespace {

bool isWholeNumber(db::FieldType kind) {
    return kind == db::FieldType::SmallInt || kind == db::FieldType::Integer ||
           kind == db::FieldType::BigInt;
}

bool isDecimal(db::FieldType kind) {
    return kind == db::FieldType::Float || kind == db::FieldType::Double ||
           kind == db::FieldType::Numeric;
}

// Bytes per character of the character sets the database uses.
int bytesPerCharacter(unsigned charset) {
    switch (charset) {
    case 3: // UNICODE_FSS
        return 3;
    case 4: // UTF8
        return 4;
    default:
        return 1;
    }
}

QString numberText(qint64 value) {
    return QString::number(value); // as typed: no group separators
}

} // namespace

// A column without a field counts as numeric only through the calculatedKind of its calculation;
// the default alignment depends on this.
bool QueryModel::isNumericColumn(int column) const {
    const int field = fieldIndex(column);
    if (field < 0) {
        if (column < 0 || column >= m_columns.size() || !m_columns[column].calculate)
            return false;
        const db::FieldType kind = m_columns[column].calculatedKind;
        return isWholeNumber(kind) || isDecimal(kind);
    }
    const db::FieldType kind = query()->fieldDesc(field).kind;
    return isWholeNumber(kind) || isDecimal(kind);
}

// tick is checked before the field type, so a tick column gets Tick whatever its type. A column
// without a field, calculated ones included, gets None.
CellEditor QueryModel::cellEditor(int column) const {
    const int field = fieldIndex(column);
    if (field < 0)
        return CellEditor::None;
    const GridColumn& col = m_columns[column];
    if (col.tick)
        return CellEditor::Tick;
    const db::FieldType kind = query()->fieldDesc(field).kind;
    if (kind == db::FieldType::Text || kind == db::FieldType::FixedText)
        return col.password ? CellEditor::Password : CellEditor::Text;
    if (isWholeNumber(kind))
        return CellEditor::WholeNumber;
    if (isDecimal(kind))
        return CellEditor::Number;
    return CellEditor::None;
}

// The limit from the field is bytes divided by bytes per character. For example, a Text field of
// length 40 with charset 4 holds 10 characters. A column maxLength of 8 lowers that to 8, while 20
// would not raise it. Non-text fields get only the column's own limit.
int QueryModel::maxLength(int column) const {
    const int field = fieldIndex(column);
    int limit = 0;
    if (field >= 0) {
        const db::FieldDesc& desc = query()->fieldDesc(field);
        if (desc.kind == db::FieldType::Text || desc.kind == db::FieldType::FixedText)
            limit = int(desc.length) / bytesPerCharacter(desc.charset);
    }
    const int own = column >= 0 && column < m_columns.size() ? m_columns[column].maxLength : 0;
    if (own > 0 && (limit == 0 || own < limit))
        limit = own;
    return limit;
}

bool QueryModel::convertValue(int column, const QVariant& input, QVariant& value,
                              QString& refusal) const {
    const CellEditor editor = cellEditor(column);
    // Invalid, null or whitespace-only input counts as empty. Number editors store null for it.
    const bool empty =
        !input.isValid() || input.isNull() ||
        (input.typeId() == QMetaType::QString && input.toString().trimmed().isEmpty());
    switch (editor) {
    case CellEditor::Text:
    case CellEditor::Password: {
        // Text is checked untrimmed, and only an exactly empty string becomes null, so a cell of
        // spaces keeps its spaces.
        const QString text = input.toString();
        const int limit = maxLength(column);
        if (limit > 0 && text.size() > limit) {
            refusal = QStringLiteral("Text je delší než %1 znaků.").arg(limit);
            return false;
        }
        value = text.isEmpty() ? QVariant() : QVariant(text);
        return true;
    }
    case CellEditor::WholeNumber: {
        if (empty) {
            value = QVariant();
            return true;
        }
        bool ok = false;
        qint64 number = 0;
        if (input.typeId() == QMetaType::QString) {
            const QString text = input.toString().trimmed();
            // The user's locale is tried first; the plain C-style parse is the fallback.
            number = QLocale().toLongLong(text, &ok);
            if (!ok)
                number = text.toLongLong(&ok);
        } else {
            number = input.toLongLong(&ok);
        }
        if (!ok) {
            refusal = QStringLiteral("„%1“ není celé číslo.").arg(input.toString());
            return false;
        }
        const db::FieldType kind = query()->fieldDesc(fieldIndex(column)).kind;
        // The type gives the range: SmallInt is -32768 to 32767, Integer is the int range and
        // BigInt is the full 64 bits. The column's minimum and maximum can narrow it but never
        // widen it, so a minimum of -100000 on a SmallInt still leaves -32768.
        qint64 low = kind == db::FieldType::SmallInt  ? -32768
                     : kind == db::FieldType::Integer ? qint64(INT_MIN)
                                                      : std::numeric_limits<qint64>::min();
        qint64 high = kind == db::FieldType::SmallInt  ? 32767
                      : kind == db::FieldType::Integer ? qint64(INT_MAX)
                                                       : std::numeric_limits<qint64>::max();
        const GridColumn& col = m_columns[column];
        if (col.minimum)
            low = std::max(low, *col.minimum);
        if (col.maximum)
            high = std::min(high, *col.maximum);
        if (number < low || number > high) {
            // The refusal text names the number and both bounds without group separators.
            refusal = QStringLiteral("Hodnota %1 není v rozsahu %2 až %3.")
                          .arg(numberText(number), numberText(low), numberText(high));
            return false;
        }
        value = QVariant(qlonglong(number));
        return true;
    }
    case CellEditor::Number: {
        if (empty) {
            value = QVariant();
            return true;
        }
        bool ok = false;
        double number = 0;
        if (input.typeId() == QMetaType::QString) {
            const QString text = input.toString().trimmed();
            // The locale's decimal separator is tried first.
            number = QLocale().toDouble(text, &ok);
            if (!ok)
                number = text.toDouble(&ok); // "." whatever the locale
        } else {
            number = input.toDouble(&ok);
        }
        // Infinities and NaN are refused along with text that does not parse.
        if (!ok || !std::isfinite(number)) {
            refusal = QStringLiteral("„%1“ není číslo.").arg(input.toString());
            return false;
        }
        // Decimal fields of every kind receive a double.
        value = number;
        return true;
    }
    case CellEditor::Tick:
    case CellEditor::None:
        break;
    }
    // Tick and None editors end here. Ticks change through CheckStateRole and toggleTick instead.
    refusal = QStringLiteral("Sloupec nelze upravovat.");
    return false;
}

int QueryModel::rowCount(const QModelIndex& parent) const {
    // A new row being inserted adds one row to those fetched.
    return parent.isValid() ? 0 : m_rows + (m_insertRow >= 0 ? 1 : 0);
}

int QueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryModel::valueAt(int row, int column) const {
    const int field = fieldIndex(column);
    if (field < 0) {
        if (column < 0 || column >= m_columns.size())
            return QVariant();
        const GridColumn& col = m_columns[column];
        const int queryRow = queryRowOf(row);
        // Calculations get no value for the new row, whose query row is -1.
        if (!col.calculate || queryRow < 0 || !query())
            return QVariant();
        try {
            return col.calculate(*query(), queryRow);
        } catch (const std::exception&) {
            return QVariant(); // a row the calculation cannot take shows nothing
        }
    }
    // The edited or new row shows the source's unposted values. A field beyond them reads as null.
    if (row == editedRow()) {
        const db::RowValues& values = dataSource()->newValues();
        return field < values.size() ? values.value(field) : QVariant();
    }
    const int queryRow = queryRowOf(row);
    if (queryRow < 0)
        return QVariant();
    try {
        return query()->valueAt(queryRow, field);
    } catch (const db::DbError&) {
        return QVariant(); // e.g. a picture whose transaction has ended
    }
}

// A Bool is read directly; any other value is true when it is a non-zero number, so a null or "0"
// gives false.
bool QueryModel::tickValue(int row, int column) const {
    const QVariant value = valueAt(row, column);
    if (!value.isValid())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toDouble() != 0;
}

// The look is cached for the last row asked for, together with the query's current row, because
// hooks may style the selected row. The new row, and any row when there is no hook, get a shared
// plain look.
const RowLook& QueryModel::lookOf(int row) const {
    static const RowLook plain;
    const int queryRow = queryRowOf(row);
    if (!m_rowLook || queryRow < 0)
        return plain;
    const int current = query()->currentRow();
    if (row != m_lookRow || current != m_lookCurrent) {
        m_look = RowLook();
        try {
            m_rowLook(*query(), queryRow, m_look);
        } catch (const std::exception& e) {
            m_look = RowLook(); // painting goes on: the row is drawn plainly
            qWarning("The row look of row %d failed: %s", queryRow, e.what());
        } catch (...) {
            m_look = RowLook();
            qWarning("The row look of row %d failed.", queryRow);
        }
        // The cache is kept even after a failure, so a failing hook does not run again for every
        // role of the same row.
        m_lookRow = row;
        m_lookCurrent = current;
    }
    return m_look;
}

void QueryModel::forgetLooks() {
    m_lookRow = -1;
    m_cellLookRow = -1;
}

// The hook starts from the row's look. Its result is cached under the row, the column and the
// current row.
RowLook QueryModel::cellLookOf(int row, int column) const {
    const RowLook& rowLook = lookOf(row);
    const int queryRow = queryRowOf(row);
    if (!m_cellLook || queryRow < 0)
        return rowLook;
    // A view asks for the background, the foreground and the font of a cell
    // one after another: the hook runs once for them.
    const int current = query()->currentRow();
    if (row == m_cellLookRow && column == m_cellLookColumn && current == m_cellLookCurrent)
        return m_cellLookCached;
    RowLook look = rowLook;
    try {
        m_cellLook(*query(), queryRow, m_columns[column].fieldName, look);
    } catch (const std::exception& e) {
        qWarning("The cell look of row %d failed: %s", queryRow, e.what());
        look = rowLook;
    } catch (...) {
        look = rowLook;
    }
    m_cellLookRow = row;
    m_cellLookColumn = column;
    m_cellLookCurrent = current;
    m_cellLookCached = look;
    return look;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const GridColumn& col = m_columns[column];
    switch (role) {
    case Qt::DisplayRole: {
        const int field = fieldIndex(column);
        // Tick columns, and columns with neither a field nor a calculation, show no text.
        if (col.tick || (field < 0 && !col.calculate))
            return QVariant();
        const QVariant value = valueAt(row, column);
        // The mask has a fixed length whatever the stored value's length. An empty or null value
        // shows nothing.
        if (col.password)
            return value.isValid() && !value.toString().isEmpty() ? PasswordMask : QString();
        return displayText(value, field >= 0 ? query()->fieldDesc(field).kind : col.calculatedKind,
                           col.displayFormat);
    }
    case Qt::EditRole:
        if (col.password)
            return QVariant(); // the stored value never leaves the model
        return valueAt(row, column);
    case Qt::CheckStateRole:
        if (!col.tick)
            return QVariant();
        return tickValue(row, column) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        Qt::Alignment horizontal = col.alignment & Qt::AlignHorizontal_Mask;
        // An explicit horizontal alignment wins. Otherwise ticks are centred, numbers
        // right-aligned and everything else left-aligned.
        if (!horizontal)
            horizontal = col.tick                  ? Qt::AlignHCenter
                         : isNumericColumn(column) ? Qt::AlignRight
                                                   : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole: {
        // Background, foreground and font each call cellLookOf, and its cache runs the hook once
        // per cell.
        const RowLook look = cellLookOf(row, column);
        return look.background.isValid() ? QVariant(QBrush(look.background)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const RowLook look = cellLookOf(row, column);
        return look.foreground.isValid() ? QVariant(QBrush(look.foreground)) : QVariant();
    }
    case Qt::FontRole: {
        if (!cellLookOf(row, column).bold)
            return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return QVariant();
    }
}

// The new row needs canInsert and other rows need canModify. The model's read-only switch refuses
// both.
bool QueryModel::rowWritable(int row) const {
    const db::DataSource* source = dataSource();
    if (!source || m_readOnly)
        return false;
    return row == m_insertRow ? source->canInsert() : source->canModify();
}

bool QueryModel::isEditable(const QModelIndex& index) const {
    const CellEditor editor = cellEditor(index.column());
    // Ticks never take EditRole; they change through CheckStateRole.
    if (editor == CellEditor::None || editor == CellEditor::Tick)
        return false;
    return !m_columns[index.column()].readOnly && rowWritable(index.row());
}

// The data source edits the row of the index: moved there (posting an edit of
// another row) and put into edit state. Failures go out as editError.
bool QueryModel::startRowEdit(int row) {
    db::DataSource* source = dataSource();
    if (!source)
        return false;
    try {
        // Editing another cell of the row already in edit changes nothing, so all of a row's cells
        // go into one edit.
        if (source->isEditing() && row == editedRow())
            return true;
        const int queryRow = queryRowOf(row);
        if (queryRow < 0)
            return false;
        // A pending edit of another row is posted first; its rows read again,
        // the row is taken by its number.
        source->checkBrowseMode();
        if (queryRow != source->currentRow() && !source->moveTo(queryRow))
            return false;
        source->editRow();
        return true;
    } catch (const std::exception& e) {
        emit editError(QString::fromUtf8(e.what()));
        return false;
    }
}

// While the new row is being inserted, the value is set without starting an edit and without
// posting. An existing row is edited, set and posted at once.
void QueryModel::toggleTick(const QModelIndex& index, bool checked) {
    db::DataSource* source = dataSource();
    const int field = fieldIndex(index.column());
    const bool inserting = source->isInserting() && index.row() == m_insertRow;
    if (!inserting && !startRowEdit(index.row()))
        return;
    try {
        const bool boolean = query()->fieldDesc(field).kind == db::FieldType::Boolean;
        // Boolean fields get a bool and other types get 1 or 0.
        source->setFieldValue(query()->fieldDesc(field).name,
                              boolean ? QVariant(checked) : QVariant(checked ? 1 : 0));
        // A new row is posted when it is complete, an existing one at once.
        if (!inserting)
            source->post();
    } catch (const std::exception& e) {
        emit editError(QString::fromUtf8(e.what()));
    }
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return false;
    if (role == Qt::CheckStateRole) {
        // flags decides checkability, so read-only ticks are refused here.
        if (!(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        const bool checked = value.toInt() == Qt::Checked;
        // A writable row goes through the data source. Otherwise the query row and field name are
        // handed out in tickToggled.
        if (rowWritable(index.row()))
            toggleTick(index, checked);
        else
            emit tickToggled(queryRowOf(index.row()), m_columns[index.column()].fieldName, checked);
        return true;
    }
    if (role != Qt::EditRole || !isEditable(index))
        return false;
    QVariant converted;
    QString refusal;
    // Converting first keeps a refused value from putting the source into edit state. The value is
    // set but not posted here.
    if (!convertValue(index.column(), value, converted, refusal)) {
        emit editError(refusal);
        return false;
    }
    if (!startRowEdit(index.row()))
        return false;
    try {
        dataSource()->setFieldValue(query()->fieldDesc(fieldIndex(index.column())).name, converted);
    } catch (const std::exception& e) {
        emit editError(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].shownTitle();
    // Headers are bold whatever the column.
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
    // A cell is checkable only as an editable, non-read-only tick column with a field while the
    // model is not read-only.
    if (col.tick && col.tickEditable && !col.readOnly && !m_readOnly &&
        fieldIndex(index.column()) >= 0)
        flags |= Qt::ItemIsUserCheckable;
    if (isEditable(index))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const {
    db::Query* q = query();
    if (parent.isValid() || !q || !q->isOpen())
        return false;
    // There is more when rows are already fetched but not shown, or when the query has rows left
    // to read.
    return m_rows < q->fetchedCount() || !q->allFetched();
}

void QueryModel::fetchMore(const QModelIndex& parent) {
    db::Query* q = query();
    if (parent.isValid() || !q || !q->isOpen())
        return;
    // The database is asked only once every fetched row is shown; otherwise the rows already
    // fetched are taken in.
    if (m_rows >= q->fetchedCount()) {
        m_fetching = true;
        try {
            q->fetchMore(m_fetchBlock);
        } catch (const std::exception& e) {
            m_fetching = false;
            emit editError(QString::fromUtf8(e.what()));
        }
        m_fetching = false;
    }
    // This also runs after a failed fetch, taking in whatever arrived before it.
    syncFetchedRows();
}

} // namespace widgets
