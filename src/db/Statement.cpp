/*
 * Runs a prepared statement and keeps one current row in the shared output buffer. A SELECT opens
 * a cursor and fetches its first row at once. Other statements run without a cursor and offer
 * their outputs as a single row when they have fields.
 */
#include "Statement.h"

namespace db {

Statement::Statement(Database& database, Transaction& transaction)
    : SqlObject(database, transaction) {}

Statement::~Statement() = default;

void Statement::execute() {
    m_hasRow = false;
    m_eof = true;
    prepare();
    if (isSelect()) {
        openResultSet();
        next();
        return;
    }
    executePrepared();
    m_hasRow = fieldCount() > 0;
    m_eof = !m_hasRow;
}

bool Statement::next() {
    // After a non-SELECT there is no result set, so next() ends the single row and sets eof.
    m_hasRow = hasResultSet() && fetchResultRow(outputBuffer());
    m_eof = !m_hasRow;
    return m_hasRow;
}

QVariant Statement::value(const QString& fieldName) const {
    return value(fieldIndexOrThrow(fieldName));
}

QVariant Statement::value(int field) const {
    if (!m_hasRow)
        throw DbError(QStringLiteral("The statement has no current row."));
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("Field index %1 out of range.").arg(field));
    return decodeField(outputBuffer(), field);
}

bool Statement::isNull(const QString& fieldName) const {
    return !value(fieldName).isValid();
}

} // namespace db
