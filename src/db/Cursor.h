#pragma once

#include "SqlObject.h"

#include <QStringList>
#include <QVariant>

namespace db {

// A SELECT read forward one row at a time, keeping only the current row: for
// reading lists too long to hold (a report over the whole catalog).
class Cursor : public SqlObject {
public:
    Cursor(Database& database, Transaction& transaction);
    ~Cursor() override;

    void setSql(const QString& text) { m_sql = text; }

    // Prepares (if not yet) and opens the result set; no row is current yet.
    void open();
    bool next(); // false at the end
    QVariant value(int field) const;
    QStringList fieldNames() const;

protected:
    QString currentSqlText() const override { return m_sql; }

private:
    QString m_sql;
    bool m_hasRow = false;
};

} // namespace db
