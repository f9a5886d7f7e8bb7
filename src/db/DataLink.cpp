/*
 * Binds one control to one data source at a time. setDataSource forwards each of the new source's
 * signals through the link's own and announces the switch. unbind, shared by the destructor,
 * rebinding and the source's destroyed handler, disconnects everything and clears the guarded
 * pointer.
 */
#include "DataLink.h"

namespace db {

DataLink::DataLink(QObject* owner) : QObject(owner) {}

DataLink::~DataLink() {
    unbind();
}

void DataLink::unbind() {
    for (const auto& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_source = nullptr;
}

void DataLink::setDataSource(DataSource* source) {
    if (m_source == source)
        return;
    // The old connections are cut before the new source is stored, so no late signal of the old
    // source reaches the control.
    unbind();
    m_source = source;
    if (source) {
        m_connections
            << connect(source, &DataSource::stateChanged, this, &DataLink::stateChanged)
            << connect(source, &DataSource::dataChanged, this, &DataLink::dataChanged)
            << connect(source, &DataSource::currentChanged, this, &DataLink::currentChanged)
            << connect(source, &DataSource::rowsFetched, this, &DataLink::rowsFetched)
            << connect(source, &DataSource::editStateChanged, this, &DataLink::editStateChanged)
            << connect(source, &DataSource::fieldChanged, this, &DataLink::fieldChanged)
            << connect(source, &DataSource::updatingRecord, this, &DataLink::updatingRecord)
            << connect(source, &QObject::destroyed, this, [this] {
                   unbind();
                   emit sourceChanged();
               });
    }
    emit sourceChanged();
}

} // namespace db
