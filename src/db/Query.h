#pragma once

#include "SqlObject.h"

#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

// Options of Query::locate.
enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

// A dataset over a SELECT: the SQL is a list of lines (windows edit marked
// sections of it), rows are fetched lazily into a buffer that can be walked in
// both directions, fields are read by name or index. Committing its transaction
// for good closes it; the retaining forms keep it usable.
class Query : public SqlObject {
public:
    Query(Database& database, Transaction& transaction);
    ~Query() override;

    QStringList& sql() { return m_sql; }
    const QStringList& sql() const { return m_sql; }
    void setSql(const QString& text);
    void setSql(const QStringList& lines) { m_sql = lines; }
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    void open();
    void close();
    bool isOpen() const { return m_open; }
    // Runs a statement that returns no rows (INSERT, UPDATE, DDL, ...).
    void execSql();

    // Rows fetched so far, and fetching more of them.
    int fetchedCount() const { return m_rowCount; }
    bool allFetched() const { return m_allFetched; }
    int fetchMore(int count); // returns how many rows arrived
    void fetchAll();
    bool isEmpty(); // open without rows (or closed)

    // Current row. eof: moved past the last row; bof: moved before the first.
    int currentRow() const { return m_current; } // -1 when there are no rows
    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveTo(int row); // fetches up to the row; false when it does not exist
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // Values of the current row (null QVariant for SQL NULL).
    QVariant value(const QString& fieldName) const;
    QVariant value(int field) const;
    bool isNull(const QString& fieldName) const;
    // Any fetched row.
    QVariant valueAt(int row, int field) const;

    QStringList fieldNames() const;

    // Moves to the first row whose field equals the value; fetches as needed.
    bool locate(const QString& fieldName, const QVariant& value, int options = 0);
    // Closes and opens again and goes back to the row with the same key value
    // where it still exists, else to the first row.
    void reopen(const QString& keyField);

protected:
    QString currentSqlText() const override { return sqlText(); }
    void transactionEnding() noexcept override;

private:
    const unsigned char* rowData(int row) const;
    unsigned char* appendRow();
    void requireCurrentRow() const;
    void clearRows();

    static constexpr int RowsPerBlock = 256;
    QStringList m_sql;
    bool m_open = false;
    bool m_allFetched = true;
    int m_rowCount = 0;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    unsigned m_rowLength = 0;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
};

} // namespace db
