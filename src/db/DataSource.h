#pragma once

#include "Query.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace db {

// Edits of the rows of a dataset, for the windows whose lists can be edited
// (each supplies its own statements). A data source without an editor is
// read-only.
class DataSetEditor {
public:
    virtual ~DataSetEditor() = default;
    virtual void insertRow() = 0;
    virtual void deleteRow() = 0;
    virtual void editRow() = 0;
    virtual void post() = 0;
    virtual void cancel() = 0;
    virtual bool isEditing() const = 0; // editing or inserting
    virtual bool isInserting() const = 0;
};

// Connects one dataset to the controls that show it (grids, finders, the
// shared navigation commands): everything that opens, closes, reloads or moves
// the dataset goes through here, so that every control hears of it.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(Query* query = nullptr, QObject* parent = nullptr);

    Query* query() const { return m_query; }
    void setQuery(Query* query);
    void setEditor(DataSetEditor* editor) { m_editor = editor; }
    DataSetEditor* editor() const { return m_editor; }

    // The field that identifies a row: refreshing keeps the current row by it.
    void setKeyField(const QString& field) { m_keyField = field; }
    const QString& keyField() const { return m_keyField; }

    bool isOpen() const { return m_query && m_query->isOpen(); }
    int currentRow() const { return m_query ? m_query->currentRow() : -1; }

    // Opening moves to the first row.
    void open();
    void close();
    // Closes and opens again keeping the current row where it still exists.
    void reopen(const QString& keyField);
    void refresh() { reopen(m_keyField); }

    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveTo(int row);
    bool locate(const QString& fieldName, const QVariant& value, int options = 0);

    // For code that changed the query directly: tell the controls.
    void notifyStateChanged();
    void notifyDataChanged();
    void notifyCurrentChanged();

signals:
    // Opened or closed.
    void stateChanged();
    // The rows were read again (reopen, refresh); the current row may differ.
    void dataChanged();
    // The current row moved.
    void currentChanged(int row);
    // Rows fetched so far grew (a grid or a locate fetched more).
    void rowsFetched();

private:
    bool moved(int before, bool result);

    Query* m_query = nullptr;
    DataSetEditor* m_editor = nullptr;
    QString m_keyField;
};

} // namespace db
