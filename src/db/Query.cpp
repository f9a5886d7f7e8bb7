/*
 * Implements the lazily fetched, two-way dataset: rows arrive through fetchResultRow into blocks
 * of 256 rows of m_rowLength bytes each, and readers decode fields straight from those buffers.
 * Each public operation opens a ChangeScope; when the outermost one ends, tellListeners compares
 * the open state, generation, current row and row count with what it last reported and sends
 * Opened, Closed, Fetched or Moved, so a reopen reaches listeners as one change. openWindowAt
 * places a window's rows at their final numbers and leaves the rows before them to readHead, which
 * fills them from a second query the first time one is read.
 */
#include "Query.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>

namespace db {

Query::Query(Database& database, Transaction& transaction) : SqlObject(database, transaction) {}

// close tells a Closed to listeners that last heard the query open, before Destroyed.
Query::~Query() {
    close();
    tell(QueryChange::Destroyed);
}

void Query::addListener(QueryListener* listener) {
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Query::removeListener(QueryListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

void Query::tell(QueryChange change) noexcept {
    // A listener may unbind itself or another one while it is told.
    const std::vector<QueryListener*> listeners = m_listeners;
    for (QueryListener* listener : listeners) {
        // A listener removed earlier in this round is skipped; one added during the round first
        // hears the next change.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            continue;
        try {
            listener->queryChanged(*this, change);
        } catch (const std::exception& e) {
            qWarning("A listener of a query failed: %s", e.what());
        } catch (...) {
            qWarning("A listener of a query failed.");
        }
    }
}

void Query::tellListeners() noexcept {
    if (m_telling) { // a listener changed the query again: told after this round
        m_tellAgain = true;
        return;
    }
    m_telling = true;
    do {
        m_tellAgain = false;
        // Example: last told {open, generation 3, row 0, 1 fetched}, now {open, 3, row 5, 256
        // fetched}: Fetched, then Moved. A reopen raises the generation, so it is told as Opened
        // only, whatever the row and count.
        const Told now{m_open, m_generation, m_current, m_rowCount};
        const Told before = m_told;
        m_told = now;
        if (now.open != before.open || now.generation != before.generation) {
            if (now.open)
                tell(QueryChange::Opened);
            else if (before.open)
                tell(QueryChange::Closed);
        } else if (now.open) {
            if (now.fetched != before.fetched)
                tell(QueryChange::Fetched);
            if (now.row != before.row)
                tell(QueryChange::Moved);
        }
    } while (m_tellAgain);
    m_telling = false;
}

void Query::setSql(const QString& text) {
    m_sql = text.split(QLatin1Char('\n'));
}

// Back to the no-row state; m_allFetched true makes fetchMore return 0 until an open resets it.
void Query::clearRows() {
    m_blocks.clear();
    m_headUnread = 0;
    m_headSql.clear();
    m_rowCount = 0;
    m_current = -1;
    m_eof = m_bof = true;
    m_allFetched = true;
}

void Query::open() {
    // An empty text leaves m_openText empty, so the cursor runs the held lines as currentSqlText
    // gives them.
    openText(m_executedText ? m_executedText(m_sql) : QString());
}

QString Query::executedText() const {
    if (!m_openText.isEmpty())
        return m_openText;
    const QString mapped = m_executedText ? m_executedText(m_sql) : QString();
    return mapped.isEmpty() ? sqlText() : mapped;
}

void Query::openText(const QString& text) {
    ChangeScope scope(*this);
    close();
    // The generation rises before the cursor opens, so an open that throws still differs from what
    // listeners were told: they hear Closed if they last heard Opened.
    ++m_generation;
    m_openText = text;
    openResultSet();
    m_rowLength = std::max(1u, outputLength());
    m_open = true;
    m_allFetched = false;
    // Fetching one row sets the current row to 0; with no rows it stays -1 with eof and bof set by
    // close.
    if (fetchMore(1) > 0) {
        m_current = 0;
        m_eof = m_bof = false;
    }
}

void Query::close() {
    ChangeScope scope(*this);
    closeResultSet();
    clearRows();
    m_openText.clear();
    m_open = false;
}

void Query::transactionEnding() noexcept {
    close();
}

void Query::execSql() {
    ChangeScope scope(*this);
    close();
    executePrepared();
}

// Returns the slot for row m_rowCount without counting it; fetchMore counts it only when a row
// arrived there, so a failed fetch leaves the slot for reuse. Example: m_rowCount 600 is block 2
// (600/256), byte offset 88 * m_rowLength. Blocks are allocated on first need and may stay null
// below it.
unsigned char* Query::appendRow() {
    const size_t block = size_t(m_rowCount / RowsPerBlock);
    if (block >= m_blocks.size())
        m_blocks.resize(block + 1);
    if (!m_blocks[block])
        m_blocks[block] = std::make_unique<unsigned char[]>(size_t(m_rowLength) * RowsPerBlock);
    return m_blocks[block].get() + size_t(m_rowCount % RowsPerBlock) * m_rowLength;
}

const unsigned char* Query::rowData(int row) const {
    // Any row under the unread head triggers readHead; there is no bounds check here, callers
    // check.
    if (m_headUnread > 0 && row < m_headUnread)
        readHead();
    return m_blocks[row / RowsPerBlock].get() + size_t(row % RowsPerBlock) * m_rowLength;
}

bool Query::openWindowAt(int firstRow, const QString& windowSql, const QString& headSql,
                         const QString& keyField, const QVariant& key, int searchRows) {
    ChangeScope scope(*this);
    openText(windowSql);
    if (firstRow > 0) {
        if (m_rowCount == 0) {
            // The window is empty: the list is shorter than it was counted.
            return false;
        }
        // The window's first row arrived as row 0: it moves behind the rows
        // that the head will bring.
        std::vector<unsigned char> arrived(rowData(0), rowData(0) + m_rowLength);
        m_blocks.clear();
        // Example: firstRow 1000 makes appendRow give block 3, slot 232; blocks 0 to 2 stay null
        // for readHead.
        m_rowCount = firstRow;
        std::memcpy(appendRow(), arrived.data(), m_rowLength);
        m_rowCount = firstRow + 1;
        m_headSql = headSql;
        m_headUnread = firstRow;
    } else {
        firstRow = 0;
    }
    const int field = fieldIndexOrThrow(keyField);
    // Example: firstRow 1000, searchRows 50 and 1001 rows counted fetch 49 more.
    if (m_rowCount < firstRow + searchRows)
        fetchMore(firstRow + searchRows - m_rowCount);
    // Every row searched is at or after firstRow, so this search never reads the head.
    for (int row = firstRow; row < m_rowCount && row < firstRow + searchRows; ++row) {
        if (QVariant::compare(decodeField(rowData(row), field), key) ==
            QPartialOrdering::Equivalent)
            return moveTo(row);
    }
    moveTo(firstRow);
    return false;
}

void Query::readHead() const {
    // Reading the head changes what the rows hold, not what the query is:
    // no listener hears of it.
    auto* self = const_cast<Query*>(this);
    const int rows = m_headUnread;
    Query head(database(), transaction());
    head.setSql(m_headSql);
    for (const QString& name : paramNames())
        head.setParam(name, param(name));
    head.open();
    // Equal row length and field count are the check that raw rows can be copied between the two
    // buffers.
    if (head.m_rowLength != m_rowLength || head.fieldCount() != fieldCount())
        throw DbError(QStringLiteral("The rows before the window have other fields."));
    head.fetchMore(rows);
    // Rows the head no longer has (the list changed meanwhile) stay empty.
    const int count = std::min(rows, head.fetchedCount());
    // m_rowCount is set to each head row in turn only so appendRow yields its slot, allocating
    // null blocks; a block already present, such as the one shared with the window's first row,
    // keeps its contents.
    const int keep = self->m_rowCount;
    for (int row = 0; row < rows; ++row) {
        self->m_rowCount = row;
        unsigned char* target = self->appendRow();
        if (row < count)
            std::memcpy(target, head.rowData(row), m_rowLength);
        else
            std::memset(target, 0, m_rowLength);
    }
    self->m_rowCount = keep;
    // Cleared last: if anything above throws, the next read of a head row tries again.
    m_headUnread = 0;
}

int Query::fetchMore(int count) {
    ChangeScope scope(*this);
    if (!m_open || m_allFetched)
        return 0;
    int arrived = 0;
    while (arrived < count) {
        unsigned char* target = appendRow();
        if (!fetchResultRow(target)) {
            m_allFetched = true;
            break;
        }
        ++m_rowCount;
        ++arrived;
    }
    return arrived;
}

void Query::fetchAll() {
    ChangeScope scope(*this);
    // One scope around every chunk, so listeners hear a single Fetched.
    while (!m_allFetched)
        fetchMore(1024);
}

bool Query::isEmpty() {
    ChangeScope scope(*this);
    return !m_open || (m_rowCount == 0 && fetchMore(1) == 0);
}

bool Query::moveTo(int row) {
    ChangeScope scope(*this);
    if (!m_open || row < 0)
        return false;
    // Example: row 10 with 4 rows fetched asks for 7 more; on failure the current row and eof stay
    // as they were.
    if (row >= m_rowCount)
        fetchMore(row - m_rowCount + 1);
    if (row >= m_rowCount)
        return false;
    m_current = row;
    m_eof = m_bof = false;
    return true;
}

bool Query::first() {
    ChangeScope scope(*this);
    if (moveTo(0))
        return true;
    m_eof = m_bof = true;
    return false;
}

bool Query::last() {
    ChangeScope scope(*this);
    fetchAll();
    if (m_rowCount == 0) {
        m_eof = m_bof = true;
        return false;
    }
    return moveTo(m_rowCount - 1);
}

bool Query::next() {
    ChangeScope scope(*this);
    if (!m_open || m_current < 0)
        return false;
    if (moveTo(m_current + 1))
        return true;
    m_eof = true; // stays on the last row, like every dataset
    return false;
}

bool Query::prior() {
    ChangeScope scope(*this);
    if (!m_open || m_current < 0)
        return false;
    if (m_current == 0) {
        m_bof = true;
        return false;
    }
    m_eof = false;
    --m_current;
    return true;
}

void Query::requireCurrentRow() const {
    if (!m_open)
        throw DbError(QStringLiteral("The dataset is closed."));
    if (m_current < 0)
        throw DbError(QStringLiteral("The dataset has no current row."));
}

QVariant Query::value(const QString& fieldName) const {
    requireCurrentRow();
    return decodeField(rowData(m_current), fieldIndexOrThrow(fieldName));
}

QVariant Query::value(int field) const {
    requireCurrentRow();
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("Field index %1 out of range.").arg(field));
    return decodeField(rowData(m_current), field);
}

bool Query::isNull(const QString& fieldName) const {
    requireCurrentRow();
    return fieldIsNull(rowData(m_current), fieldIndexOrThrow(fieldName));
}

// Needs no current row; rows under an unread head are read first through rowData.
QVariant Query::valueAt(int row, int field) const {
    if (row < 0 || row >= m_rowCount || field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("Row %1, field %2 out of range.").arg(row).arg(field));
    return decodeField(rowData(row), field);
}

QStringList Query::fieldNames() const {
    QStringList names;
    for (int i = 0; i < fieldCount(); ++i)
        names << fieldDesc(i).name;
    return names;
}

namespace {
// NFD splits a letter such as č into c plus a combining caron, and dropping non-spacing marks
// leaves c.
QString withoutDiacritics(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString letters;
    letters.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            letters += c;
    return letters;
}

} // namespace

bool LocateMatches(const QVariant& field, const QVariant& wanted, int options) {
    if (!field.isValid() || !wanted.isValid())
        return !field.isValid() && !wanted.isValid();
    // If either side is a string, both are compared as text via toString, so the number 12 matches
    // the text "12".
    const bool textual =
        field.typeId() == QMetaType::QString || wanted.typeId() == QMetaType::QString;
    if (textual) {
        QString a = field.toString();
        QString b = wanted.toString();
        if (options & LocateAccentInsensitive) {
            a = withoutDiacritics(a);
            b = withoutDiacritics(b);
        }
        const Qt::CaseSensitivity cs =
            (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return (options & LocatePartialKey) ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    // Other values match only when QVariant::compare finds them equivalent; unordered pairs do not
    // match.
    return QVariant::compare(field, wanted) == QPartialOrdering::Equivalent;
}

bool Query::locate(const QString& fieldName, const QVariant& value, int options) {
    ChangeScope scope(*this);
    if (!m_open)
        return false;
    const int field = fieldIndexOrThrow(fieldName);
    // Scans from row 0, fetching 256 rows whenever it reaches the end of what is fetched; a miss
    // leaves the position where it was.
    for (int row = 0;; ++row) {
        if (row >= m_rowCount && fetchMore(256) == 0)
            return false;
        if (LocateMatches(decodeField(rowData(row), field), value, options))
            return moveTo(row);
    }
}

void Query::reopen(const QString& keyField) {
    QVariant key;
    // The key is read before open discards the current row.
    if (m_open && m_current >= 0 && !keyField.isEmpty())
        key = value(keyField);
    reopenAt(keyField, key);
}

void Query::reopenAt(const QString& keyField, const QVariant& key) {
    ChangeScope scope(*this);
    open();
    if (!keyField.isEmpty() && key.isValid() && !key.isNull() && !locate(keyField, key))
        first();
}

void Query::reopenNear(int row) {
    ChangeScope scope(*this);
    open();
    // A negative row counts as 0; past the end, last lands on the final row, or leaves eof and bof
    // set on an empty result.
    if (!moveTo(std::max(0, row)))
        last();
}

} // namespace db
