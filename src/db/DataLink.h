#pragma once

#include "DataSource.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace db {

// How a control holds the data source it shows: a guarded pointer and the
// connections to the source, made and dropped together. The control connects
// once to the link's signals; binding another source (or none) moves the
// connections, and a source destroyed before the control leaves the link empty
// and says so. So no control paints rows of a data source that is gone, and no
// window has to unbind its controls by hand before freeing its data.
class DataLink : public QObject {
    Q_OBJECT
public:
    explicit DataLink(QObject* owner);
    ~DataLink() override;

    DataSource* dataSource() const { return m_source; }
    Query* query() const { return m_source ? m_source->query() : nullptr; }
    bool isOpen() const { return m_source && m_source->isOpen(); }
    void setDataSource(DataSource* source);

signals:
    // Another source (or none) is bound, or the bound one was destroyed.
    void sourceChanged();
    // The bound source's own signals, passed on.
    void stateChanged();
    void dataChanged();
    void currentChanged(int row);
    void rowsFetched();
    void editStateChanged(db::EditState state);
    void fieldChanged(const QString& fieldName);
    void updatingRecord();

private:
    void unbind();

    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace db
