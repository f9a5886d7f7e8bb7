/*
 * Opens a SELECT, steps through its rows, and reads values of the current row only after next()
 * has returned true.
 */
#include "Cursor.h"

namespace db {

Cursor::Cursor(Database& database, Transaction& transaction) : SqlObject(database, transaction) {}

Cursor::~Cursor() = default;

void Cursor::open() {
    // Cleared first, so value() throws until next() finds a row, even when prepare or the SELECT
    // check fails.
    m_hasRow = false;
    prepare();
    if (!isSelect())
        throw DbError(QStringLiteral("A cursor reads only SELECT statements."));
    openResultSet();
}

bool Cursor::next() {
    // With no open result set, next() returns false without fetching.
    m_hasRow = hasResultSet() && fetchResultRow(outputBuffer());
    return m_hasRow;
}

QVariant Cursor::value(int field) const {
    if (!m_hasRow)
        throw DbError(QStringLiteral("The cursor has no current row."));
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("Field index %1 out of range.").arg(field));
    return decodeField(outputBuffer(), field);
}

QStringList Cursor::fieldNames() const {
    QStringList names;
    for (int f = 0; f < fieldCount(); ++f)
        names << fieldDesc(f).name;
    return names;
}

} // namespace db
