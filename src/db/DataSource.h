#pragma once

#include "Query.h"
#include "RowWriter.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {

// The row edits the shared navigation commands ask of the focused list
// (insert, delete, edit, post, cancel). A data source whose rows can be
// written offers them (DataSource::editor()).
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

// Browsing, editing the current row, or filling a new one.
enum class EditState { Browse, Edit, Insert };

// What a post does after the write.
enum class PostCommit {
    CommitRetaining, // the list windows' way: committed at once, the transaction stays open
    None,            // the window commits when it chooses
};

// Connects one dataset to the controls that show it (grids, finders, the
// shared navigation commands): everything that opens, closes, reloads or moves
// the dataset is announced here, also when it was done through another data
// source over the same query or by the query's transaction ending.
//
// Editing: Edit takes the current row's values as old and new values; the
// controls change the new values; Post hands both to the row writer (the
// dataset's update statements or a window's callback), commits as the window
// chose and reopens the dataset on the written row. A post that fails leaves
// the row in its edit state with the values as the user left them.
class DataSource : public QObject, public DataSetEditor, private QueryListener {
    Q_OBJECT
public:
    explicit DataSource(Query* query = nullptr, QObject* parent = nullptr);
    ~DataSource() override;

    Query* query() const { return m_query; }
    void setQuery(Query* query);

    // The field that identifies a row: every reopen keeps the current row by it.
    void setKeyField(const QString& field) { m_keyField = field; }
    const QString& keyField() const { return m_keyField; }

    bool isOpen() const { return m_query && m_query->isOpen(); }
    int currentRow() const { return m_query ? m_query->currentRow() : -1; }

    // Opening moves to the first row. Opening or closing drops an edit.
    void open();
    void close();
    // Closes and opens again keeping the current row (by the key field) where
    // it still exists; a pending edit is posted first.
    void reopen();
    void refresh() { reopen(); }
    // Reopens with another SQL text (a new sort, a filter section). When that
    // fails the previous text is put back and opened again, and the error is
    // thrown: the query never keeps a text it cannot open.
    void reopenWithSql(const QStringList& sql);

    // Moves post a pending edit first (and stay when that fails).
    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveTo(int row);
    bool locate(const QString& fieldName, const QVariant& value, int options = 0);

    // ---- writing rows ----

    // The dataset's own statements, or a window's callback; setting one drops
    // the other. Without either the data source is read-only.
    void setUpdateSql(const UpdateSql& sql);
    void setRowWriter(RowWriter writer);
    bool canModify() const;
    bool canInsert() const;
    bool canDelete() const;
    // The navigation commands' editor: this data source when it can write rows.
    DataSetEditor* editor() { return canModify() || canInsert() || canDelete() ? this : nullptr; }
    const DataSetEditor* editor() const {
        return canModify() || canInsert() || canDelete() ? this : nullptr;
    }

    void setPostCommit(PostCommit commit) { m_postCommit = commit; }
    PostCommit postCommit() const { return m_postCommit; }
    // Fills the values of a new row (defaults, a new key); the query still
    // stands on the row that was current when the insertion began.
    void setNewRowDefaults(std::function<void(RowValues& values)> defaults) {
        m_newRowDefaults = std::move(defaults);
    }

    EditState state() const { return m_state; }
    bool isEditing() const override { return m_state != EditState::Browse; }
    bool isInserting() const override { return m_state == EditState::Insert; }
    // Something was changed since Edit or Insert.
    bool isModified() const { return m_modified; }
    // While inserting: the row number before which the new row stands.
    int insertPosition() const { return m_state == EditState::Insert ? m_insertAt : -1; }

    void editRow() override;   // the current row; nothing when already editing
    void insertRow() override; // a new row before the current one
    // Posts the pending edit; nothing in browse state.
    void post() override;
    void cancel() override;
    // Deletes the current row (an insertion is cancelled instead) and reopens
    // on its neighbour. The question whether to delete is the window's.
    void deleteRow() override;
    // Posts a modified edit, cancels an unmodified one.
    void checkBrowseMode();

    // The current row's value: the edited one while editing.
    QVariant fieldValue(const QString& fieldName) const;
    // The value the field had when the edit began (null while inserting).
    QVariant oldValue(const QString& fieldName) const;
    // Only while editing or inserting (DbError otherwise).
    void setFieldValue(const QString& fieldName, const QVariant& value);
    const RowValues& oldValues() const { return m_oldValues; }
    const RowValues& newValues() const { return m_newValues; }

    // For a control answering updatingRecord: the value it holds cannot be
    // taken, so the post fails with this text.
    void refuseRecord(const QString& reason);

    // While disabled (the calls nest), the controls hear nothing of what the
    // query does: code walking the rows (a tree being built) does not make
    // every control follow each step. Enabling again tells them once what
    // changed meanwhile.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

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
    // Browse, edit or insert began.
    void editStateChanged(db::EditState state);
    // A value of the edited row changed.
    void fieldChanged(const QString& fieldName);
    // A post begins: controls write what they hold into the edited row now.
    void updatingRecord();

private:
    void queryChanged(Query& query, QueryChange change) override;
    void requireOpen() const;
    RowValues currentValues() const;
    void setState(EditState state);
    void dropEdit();
    void write(RowAction action, const RowValues& oldValues, const RowValues& newValues);
    void commitAfterWrite();
    QVariant currentKey() const;

    Query* m_query = nullptr;
    QString m_keyField;
    bool m_open = false; // as last told by the query

    UpdateSql m_updateSql;
    RowWriter m_writer;
    PostCommit m_postCommit = PostCommit::CommitRetaining;
    std::function<void(RowValues&)> m_newRowDefaults;

    EditState m_state = EditState::Browse;
    bool m_modified = false;
    int m_insertAt = -1;
    RowValues m_oldValues;
    RowValues m_newValues;
    QString m_refusal;

    // Changes held back while the controls are disabled.
    int m_controlsDisabled = 0;
    struct Held {
        bool state = false;
        bool data = false;
        bool moved = false;
        bool fetched = false;
    } m_held;
};

// Disables a data source's controls for a scope.
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSource* source) : m_source(source) {
        if (m_source)
            m_source->disableControls();
    }
    ~ControlsDisabled() {
        if (m_source)
            m_source->enableControls();
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    DataSource* m_source;
};

} // namespace db
