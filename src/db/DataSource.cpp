/*
 * Keeps one dataset's edit state and relays its query's notices to the controls. The query calls
 * queryChanged as a listener, which either emits at once or, while controls are disabled, records
 * flags in m_held for enableControls to emit once. An edit lives in m_oldValues and m_newValues
 * until post hands them to the row writer, commits and reopens on the written row. Moves and
 * reopens run checkBrowseMode first, so a modified edit is posted before the current row changes.
 */
#include "DataSource.h"

#include "Transaction.h"

#include <exception>
#include <utility>

namespace db {

DataSource::DataSource(Query* query, QObject* parent) : QObject(parent) {
    setQuery(query);
}

DataSource::~DataSource() {
    if (m_query)
        m_query->removeListener(this);
}

void DataSource::setQuery(Query* query) {
    if (m_query == query)
        return;
    // An edit belongs to the old query's current row, so it is dropped before switching, and
    // m_open is read again from the new query.
    dropEdit();
    if (m_query)
        m_query->removeListener(this);
    m_query = query;
    if (m_query)
        m_query->addListener(this);
    m_open = isOpen();
    emit stateChanged();
}

void DataSource::enableControls() {
    // Only the outermost enable acts: after three disables, two enables just decrement; an enable
    // at zero returns without going negative.
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    // Flags are taken and reset before emitting, so a slot that disables and enables again starts
    // from an empty Held.
    const Held held = std::exchange(m_held, Held{});
    if (held.state)
        emit stateChanged();
    if (held.data)
        emit dataChanged();
    if (held.data || held.moved)
        emit currentChanged(currentRow());
    if (held.fetched)
        emit rowsFetched();
}

void DataSource::queryChanged(Query& query, QueryChange change) {
    if (&query != m_query)
        return;
    // Destroyed is never held back: the pointer must be cleared at once, so it goes to the normal
    // handling below.
    if (m_controlsDisabled > 0 && change != QueryChange::Destroyed) {
        // The data source keeps its own state; the controls hear of it later.
        switch (change) {
        case QueryChange::Opened:
            dropEdit();
            // State is flagged only on a closed-to-open step, as the unheld path emits
            // stateChanged only then.
            if (!m_open)
                m_held.state = true;
            m_open = true;
            m_held.data = true;
            break;
        case QueryChange::Closed:
            dropEdit();
            m_open = false;
            m_held.state = true;
            break;
        case QueryChange::Moved:
            m_held.moved = true;
            break;
        case QueryChange::Fetched:
            m_held.fetched = true;
            break;
        case QueryChange::Destroyed:
            break;
        }
        return;
    }
    switch (change) {
    case QueryChange::Opened: {
        // Rows read again under an edit (by other code): the edit has no row.
        dropEdit();
        // A reopen of an already open query reports data and current row but no stateChanged.
        const bool wasOpen = m_open;
        m_open = true;
        if (!wasOpen)
            emit stateChanged();
        emit dataChanged();
        emit currentChanged(currentRow());
        break;
    }
    case QueryChange::Closed:
        dropEdit();
        m_open = false;
        emit stateChanged();
        break;
    case QueryChange::Moved:
        emit currentChanged(currentRow());
        break;
    case QueryChange::Fetched:
        emit rowsFetched();
        break;
    case QueryChange::Destroyed:
        dropEdit();
        // Clearing the pointer sends every other method down its null-query path and keeps the
        // destructor from unregistering from a gone query.
        m_query = nullptr;
        m_open = false;
        emit stateChanged();
        break;
    }
}

void DataSource::requireOpen() const {
    if (!isOpen())
        throw DbError(QStringLiteral("The dataset is closed."));
}

QVariant DataSource::currentKey() const {
    // Null when there is no key field, no open dataset or no current row; reopenWithSql then
    // passes that null key on to reopenAt.
    if (m_keyField.isEmpty() || !isOpen() || currentRow() < 0)
        return QVariant();
    return m_query->value(m_keyField);
}

// ---- opening and moving -------------------------------------------------------

void DataSource::open() {
    if (!m_query)
        return;
    dropEdit();
    m_query->open();
}

void DataSource::close() {
    if (!m_query)
        return;
    dropEdit();
    m_query->close();
}

void DataSource::reopen() {
    if (!m_query)
        return;
    // Posts a modified edit first; if that post throws, the query is not reopened.
    checkBrowseMode();
    m_query->reopen(m_keyField);
}

void DataSource::reopenWithSql(const QStringList& sql) {
    if (!m_query)
        return;
    checkBrowseMode();
    // Text, open state and current key are captured before the change so a failed reopen can
    // restore them.
    const QStringList previous = m_query->sql();
    const bool wasOpen = m_query->isOpen();
    const QVariant key = currentKey();
    m_query->setSql(sql);
    try {
        m_query->reopenAt(m_keyField, key);
    } catch (...) {
        // The first exception is saved so the restoring reopen below can fail silently without
        // replacing it; a query that was closed before is left closed with its old text.
        const std::exception_ptr failure = std::current_exception();
        m_query->setSql(previous);
        if (wasOpen) {
            try {
                m_query->reopenAt(m_keyField, key);
            } catch (...) {
                // The failure of the new text is the one to report.
            }
        }
        std::rethrow_exception(failure);
    }
}

bool DataSource::first() {
    if (!m_query)
        return false;
    checkBrowseMode();
    return m_query->first();
}

bool DataSource::last() {
    if (!m_query)
        return false;
    checkBrowseMode();
    return m_query->last();
}

bool DataSource::next() {
    if (!m_query)
        return false;
    checkBrowseMode();
    return m_query->next();
}

bool DataSource::prior() {
    if (!m_query)
        return false;
    checkBrowseMode();
    return m_query->prior();
}

bool DataSource::moveTo(int row) {
    if (!m_query)
        return false;
    // Only a move to the edited row itself keeps the edit; any other row, or any move while
    // inserting, goes through checkBrowseMode.
    if (m_state == EditState::Edit && row == currentRow())
        return true; // staying on the edited row
    checkBrowseMode();
    return m_query->moveTo(row);
}

bool DataSource::locate(const QString& fieldName, const QVariant& value, int options) {
    if (!m_query)
        return false;
    checkBrowseMode();
    return m_query->locate(fieldName, value, options);
}

// ---- writing rows ---------------------------------------------------------------

void DataSource::setUpdateSql(const UpdateSql& sql) {
    m_updateSql = sql;
    // Each setter clears the other route, so at most one of writer and update statements is set.
    m_writer = nullptr;
}

void DataSource::setRowWriter(RowWriter writer) {
    m_writer = std::move(writer);
    m_updateSql = UpdateSql();
}

bool DataSource::canModify() const {
    // True with a writer, which takes every action, or when the matching statement has non-blank
    // text.
    return m_writer || !m_updateSql.modifySql.trimmed().isEmpty();
}

bool DataSource::canInsert() const {
    return m_writer || !m_updateSql.insertSql.trimmed().isEmpty();
}

bool DataSource::canDelete() const {
    return m_writer || !m_updateSql.deleteSql.trimmed().isEmpty();
}

RowValues DataSource::currentValues() const {
    RowValues values(m_query->fieldNames());
    for (int i = 0; i < values.size(); ++i)
        values.setValue(i, m_query->value(i));
    return values;
}

void DataSource::setState(EditState state) {
    m_state = state;
    emit editStateChanged(state);
}

void DataSource::dropEdit() {
    if (m_state == EditState::Browse)
        return;
    m_oldValues = RowValues();
    m_newValues = RowValues();
    m_modified = false;
    m_insertAt = -1;
    setState(EditState::Browse);
}

void DataSource::editRow() {
    if (m_state != EditState::Browse)
        return;
    if (!canModify())
        throw DbError(QStringLiteral("The dataset cannot be edited."));
    requireOpen();
    if (currentRow() < 0)
        throw DbError(QStringLiteral("The dataset has no current row."));
    m_oldValues = currentValues();
    m_newValues = m_oldValues;
    m_modified = false;
    setState(EditState::Edit);
}

void DataSource::insertRow() {
    if (m_state == EditState::Insert)
        return;
    // An edit in progress is posted or cancelled first; a failed post throws and no insert starts.
    checkBrowseMode();
    if (!canInsert())
        throw DbError(QStringLiteral("The dataset cannot take new rows."));
    requireOpen();
    const QStringList names = m_query->fieldNames();
    RowValues values(names);
    if (m_newRowDefaults)
        m_newRowDefaults(values);
    m_oldValues = RowValues(names);
    m_newValues = values;
    m_modified = false;
    // With no current row (-1) the insert position is 0; standing on row 5 it is 5, before that
    // row.
    m_insertAt = std::max(0, currentRow());
    setState(EditState::Insert);
}

void DataSource::write(RowAction action, const RowValues& oldValues, const RowValues& newValues) {
    if (m_writer)
        m_writer(action, oldValues, newValues);
    else
        writeRowWithSql(m_query->transaction(), m_updateSql, action, oldValues, newValues);
}

void DataSource::commitAfterWrite() {
    if (m_postCommit == PostCommit::CommitRetaining)
        m_query->transaction().commitRetaining();
}

void DataSource::refuseRecord(const QString& reason) {
    if (m_refusal.isEmpty())
        m_refusal = reason;
}

void DataSource::post() {
    if (m_state == EditState::Browse)
        return;
    requireOpen();
    // Cleared before emitting so no refusal left from an earlier post fails this one; slots
    // connected directly run within the emit and may call refuseRecord.
    m_refusal.clear();
    emit updatingRecord();
    if (!m_refusal.isEmpty()) {
        const QString reason = m_refusal;
        m_refusal.clear();
        throw DbError(reason);
    }
    const bool inserting = m_state == EditState::Insert;
    // Until the write and its commit succeeded nothing of the edit changes.
    try {
        write(inserting ? RowAction::Insert : RowAction::Modify, m_oldValues, m_newValues);
    } catch (const RowChanged& changed) {
        // Another workstation changed the row since it was read: the edit stays,
        // and what the database holds now becomes its old values, so that
        // posting it again writes it over that change knowingly.
        const RowValues& current = changed.current();
        for (int i = 0; i < current.size(); ++i)
            if (m_oldValues.contains(current.fieldNames().at(i)))
                m_oldValues.setValue(current.fieldNames().at(i), current.value(i));
        throw;
    }
    commitAfterWrite();

    // The key comes from the new values, so an insert or a changed key reopens on the value just
    // written.
    QVariant key;
    if (!m_keyField.isEmpty() && m_newValues.contains(m_keyField))
        key = m_newValues.value(m_keyField);
    // Taken before the edit is cleared: an insert uses its insert position, an edit the current
    // row.
    const int rowNumber = inserting ? m_insertAt : currentRow();
    m_oldValues = RowValues();
    m_newValues = RowValues();
    m_modified = false;
    m_insertAt = -1;
    // Set directly rather than through setState, so editStateChanged is emitted once, after the
    // reopen, whether that reopen succeeds or throws.
    m_state = EditState::Browse;
    try {
        // The written row as the database has it now, by its key where there
        // is one, else by its place.
        if (key.isValid() && !key.isNull())
            m_query->reopenAt(m_keyField, key);
        else
            m_query->reopenNear(rowNumber);
    } catch (...) {
        emit editStateChanged(m_state);
        throw;
    }
    emit editStateChanged(m_state);
}

void DataSource::cancel() {
    dropEdit();
}

void DataSource::checkBrowseMode() {
    if (m_state == EditState::Browse)
        return;
    // A modified edit is posted and may throw, keeping the edit; an unmodified one is discarded
    // without writing.
    if (m_modified)
        post();
    else
        cancel();
}

void DataSource::deleteRow() {
    if (m_state == EditState::Insert) {
        cancel();
        return;
    }
    if (!canDelete())
        throw DbError(QStringLiteral("The dataset cannot delete rows."));
    requireOpen();
    if (currentRow() < 0)
        throw DbError(QStringLiteral("The dataset has no current row."));
    // Leaves any edit first, so currentValues reads the stored row, which the writer gets as both
    // old and new values.
    cancel();
    const RowValues values = currentValues();
    const int row = currentRow();
    write(RowAction::Delete, values, values);
    commitAfterWrite();
    m_query->reopenNear(row);
}

// ---- values of the current row ---------------------------------------------------

QVariant DataSource::fieldValue(const QString& fieldName) const {
    // While editing the values come from m_newValues; in Browse they come from the query, and only
    // a missing query throws here.
    if (m_state != EditState::Browse)
        return m_newValues.value(fieldName);
    if (!m_query)
        throw DbError(QStringLiteral("The dataset is closed."));
    return m_query->value(fieldName);
}

QVariant DataSource::oldValue(const QString& fieldName) const {
    if (m_state != EditState::Browse)
        return m_oldValues.value(fieldName);
    if (!m_query)
        throw DbError(QStringLiteral("The dataset is closed."));
    return m_query->value(fieldName);
}

void DataSource::setFieldValue(const QString& fieldName, const QVariant& value) {
    if (m_state == EditState::Browse)
        throw DbError(QStringLiteral("The dataset is not being edited."));
    m_newValues.setValue(fieldName, value);
    m_modified = true;
    // Receivers get the name in upper case whatever case the caller used.
    emit fieldChanged(fieldName.toUpper());
}

// ---- announcements for code that changed the query directly -----------------------

void DataSource::notifyStateChanged() {
    emit stateChanged();
}

void DataSource::notifyDataChanged() {
    emit dataChanged();
    emit currentChanged(currentRow());
}

void DataSource::notifyCurrentChanged() {
    emit currentChanged(currentRow());
}

} // namespace db
