#include "DataSource.h"

namespace db {

DataSource::DataSource(Query* query, QObject* parent) : QObject(parent), m_query(query) {}

void DataSource::setQuery(Query* query) {
    if (m_query == query)
        return;
    m_query = query;
    emit stateChanged();
}

void DataSource::open() {
    if (!m_query)
        return;
    m_query->open();
    m_query->first();
    emit stateChanged();
    emit currentChanged(m_query->currentRow());
}

void DataSource::close() {
    if (!m_query)
        return;
    m_query->close();
    emit stateChanged();
}

void DataSource::reopen(const QString& keyField) {
    if (!m_query)
        return;
    const bool wasOpen = m_query->isOpen();
    m_query->reopen(keyField);
    if (!wasOpen)
        emit stateChanged();
    emit dataChanged();
    emit currentChanged(m_query->currentRow());
}

// Callers read the row before the move into a variable of its own: the order in
// which function arguments are evaluated is unspecified.
bool DataSource::moved(int before, bool result) {
    if (m_query && m_query->currentRow() != before)
        emit currentChanged(m_query->currentRow());
    return result;
}

bool DataSource::first() {
    if (!m_query)
        return false;
    const int before = m_query->currentRow();
    return moved(before, m_query->first());
}

bool DataSource::last() {
    if (!m_query)
        return false;
    const int fetched = m_query->fetchedCount();
    const int before = m_query->currentRow();
    const bool result = moved(before, m_query->last());
    if (m_query->fetchedCount() != fetched)
        emit rowsFetched();
    return result;
}

bool DataSource::next() {
    if (!m_query)
        return false;
    const int fetched = m_query->fetchedCount();
    const int before = m_query->currentRow();
    const bool result = moved(before, m_query->next());
    if (m_query->fetchedCount() != fetched)
        emit rowsFetched();
    return result;
}

bool DataSource::prior() {
    if (!m_query)
        return false;
    const int before = m_query->currentRow();
    return moved(before, m_query->prior());
}

bool DataSource::moveTo(int row) {
    if (!m_query)
        return false;
    const int fetched = m_query->fetchedCount();
    const int before = m_query->currentRow();
    const bool result = moved(before, m_query->moveTo(row));
    if (m_query->fetchedCount() != fetched)
        emit rowsFetched();
    return result;
}

bool DataSource::locate(const QString& fieldName, const QVariant& value, int options) {
    if (!m_query)
        return false;
    const int fetched = m_query->fetchedCount();
    const int before = m_query->currentRow();
    const bool result = moved(before, m_query->locate(fieldName, value, options));
    if (m_query->fetchedCount() != fetched)
        emit rowsFetched();
    return result;
}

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
