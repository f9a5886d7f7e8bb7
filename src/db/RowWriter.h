#pragma once

#include "DbError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace db {

class Transaction;

// The values of one row by field name (upper case, as the query names its
// fields; looked up ignoring letter case). A name the row does not have is a
// DbError: a misspelt field must not be written as null.
class RowValues {
public:
    RowValues() = default;
    explicit RowValues(const QStringList& fieldNames); // every value null

    const QStringList& fieldNames() const { return m_names; }
    int size() const { return int(m_names.size()); }
    int indexOf(const QString& fieldName) const; // -1 when absent
    bool contains(const QString& fieldName) const { return indexOf(fieldName) >= 0; }

    QVariant value(const QString& fieldName) const;
    QVariant value(int index) const { return m_values.at(size_t(index)); }
    void setValue(const QString& fieldName, const QVariant& value);
    void setValue(int index, const QVariant& value) { m_values.at(size_t(index)) = value; }

private:
    QStringList m_names;
    std::vector<QVariant> m_values;
};

// What a post or a delete asks of the writer.
enum class RowAction { Modify, Insert, Delete };

// Writes one row: for Modify the old values (as read) and the new ones (as
// edited), for Insert null old values and the new row, for Delete the row's
// values in both. Throws to refuse; nothing of the edit is lost then.
using RowWriter =
    std::function<void(RowAction action, const RowValues& oldValues, const RowValues& newValues)>;

// A dataset's own statements for writing its rows. A parameter ":NAME" takes
// the new value of the field NAME, ":OLD_NAME" the value the field had when
// the row was read (so a changed key still finds its row). An empty statement
// means the dataset cannot do that.
struct UpdateSql {
    QString modifySql;
    QString insertSql;
    QString deleteSql;
    // Where rows are shared with other connections (workstations): the row as
    // the database holds it now, found by ":OLD_" parameters. With it, a
    // modify statement that compares the old values and so changes no row is
    // refused with RowChanged instead of writing over the other's change.
    QString refreshSql = {};
};

// A modify found its row changed (or deleted) by another connection since it
// was read. Carries the row's present values (none when it is gone).
class RowChanged : public DbError {
public:
    explicit RowChanged(RowValues current)
        : DbError(current.size() > 0 ? changedText() : goneText()), m_current(std::move(current)) {}
    const RowValues& current() const { return m_current; }

    static QString changedText() {
        return QStringLiteral("Záznam mezitím změnila jiná stanice, změna nebyla uložena a "
                              "zůstává v okně. Uložením ji zapíšete místo změny druhé stanice, "
                              "zrušením ponecháte změnu druhé stanice.");
    }
    static QString goneText() {
        return QStringLiteral("Záznam mezitím smazala jiná stanice, změna nebyla uložena.");
    }

private:
    RowValues m_current;
};

// Runs the statement of the action in the transaction with the row's values as
// its parameters. A parameter that names no field is a DbError.
void writeRowWithSql(Transaction& transaction, const UpdateSql& sql, RowAction action,
                     const RowValues& oldValues, const RowValues& newValues);

} // namespace db
