/*
 * Carries one row's values between a dataset and its write statements. RowValues keeps field names
 * and values side by side, looked up case-insensitively; writeRowWithSql picks the modify, insert
 * or delete text by action, binds each parameter from the old or new values and runs it. A Modify
 * that changed no row, when a refresh text is given, reads the row again and throws RowChanged
 * with what it found.
 */
#include "RowWriter.h"

#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"

namespace db {

// Each value starts as an invalid QVariant, one per name.
RowValues::RowValues(const QStringList& fieldNames)
    : m_names(fieldNames), m_values(size_t(fieldNames.size())) {}

// Linear search; with duplicate names the first wins, and an unknown name gives -1.
int RowValues::indexOf(const QString& fieldName) const {
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RowValues::value(const QString& fieldName) const {
    const int index = indexOf(fieldName);
    if (index < 0)
        throw DbError(QStringLiteral("Field %1 not found.").arg(fieldName));
    return m_values[size_t(index)];
}

void RowValues::setValue(const QString& fieldName, const QVariant& value) {
    const int index = indexOf(fieldName);
    if (index < 0)
        throw DbError(QStringLiteral("Field %1 not found.").arg(fieldName));
    m_values[size_t(index)] = value;
}

void writeRowWithSql(Transaction& transaction, const UpdateSql& sql, RowAction action,
                     const RowValues& oldValues, const RowValues& newValues) {
    // Any action other than Modify or Insert selects the delete text.
    const QString& text = action == RowAction::Modify   ? sql.modifySql
                          : action == RowAction::Insert ? sql.insertSql
                                                        : sql.deleteSql;
    if (text.trimmed().isEmpty())
        throw DbError(QStringLiteral("The dataset has no statement for this change."));
    static const QString OldPrefix = QStringLiteral("OLD_");
    const auto bind = [&](Statement& statement) {
        for (const QString& name : statement.paramNames()) {
            // A parameter named OLD_ID takes ID from the old values, and NAME takes NAME from the
            // new ones; OLD_X with no X among the old values is looked up in the new values under
            // the full name OLD_X.
            if (name.startsWith(OldPrefix) && oldValues.contains(name.mid(OldPrefix.size())))
                statement.setParam(name, oldValues.value(name.mid(OldPrefix.size())));
            else if (newValues.contains(name))
                statement.setParam(name, newValues.value(name));
            else
                throw DbError(
                    QStringLiteral("The parameter %1 names no field of the dataset.").arg(name));
        }
    };
    Statement statement(transaction.database(), transaction);
    statement.setSql(text);
    statement.prepare();
    bind(statement);
    statement.execute();
    // Only a Modify that changed no row, with a refresh text, goes on to the refresh.
    if (action != RowAction::Modify || sql.refreshSql.trimmed().isEmpty() ||
        statement.rowsChanged() > 0)
        return;

    Statement refresh(transaction.database(), transaction);
    refresh.setSql(sql.refreshSql);
    refresh.prepare();
    bind(refresh);
    refresh.execute();
    // Stays empty when the refresh finds no row, so RowChanged then carries no values.
    RowValues current;
    if (!refresh.eof()) {
        QStringList names;
        for (int i = 0; i < refresh.fieldCount(); ++i)
            names << refresh.fieldDesc(i).name;
        current = RowValues(names);
        for (int i = 0; i < current.size(); ++i)
            current.setValue(i, refresh.value(i));
    }
    throw RowChanged(current);
}

} // namespace db
