#pragma once

#include "SqlObject.h"

namespace db {

// One SQL statement, prepared once and executed many times with new parameter
// values. After execute() the outputs of an EXECUTE PROCEDURE (or the first row
// of a SELECT) are read by name; next() walks further rows of a SELECT.
class Statement : public SqlObject {
public:
    Statement(Database& database, Transaction& transaction);
    ~Statement() override;

    void setSql(const QString& text) { m_sql = text; }
    const QString& sql() const { return m_sql; }

    void execute();
    bool next(); // SELECT only: moves to the next row
    bool eof() const { return m_eof; }
    QVariant value(const QString& fieldName) const;
    QVariant value(int field) const;
    bool isNull(const QString& fieldName) const;

protected:
    QString currentSqlText() const override { return m_sql; }

private:
    QString m_sql;
    bool m_hasRow = false;
    bool m_eof = true;
};

} // namespace db
