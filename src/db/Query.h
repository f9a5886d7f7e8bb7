#pragma once

#include "SqlObject.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {

// Options of Query::locate.
enum LocateOption {
    LocateCaseInsensitive = 1,
    LocatePartialKey = 2,
    LocateAccentInsensitive = 4, // letters match with or without diacritics ("zubni", "Zubní")
};

// Whether a field's value matches the wanted one as Query::locate compares
// them under its options (LocateOption flags).
bool LocateMatches(const QVariant& field, const QVariant& wanted, int options);

// What a query tells the data sources bound to it. Several data sources (and
// so several grids) may show one query: each of them hears every change, by
// whichever of them (or by whatever other code) it was made.
enum class QueryChange {
    Opened,    // opened or read again: the rows and the current row may all differ
    Closed,    // closed by a call, by its transaction ending, or by an open that failed
    Moved,     // the current row moved
    Fetched,   // more rows arrived
    Destroyed, // the query is going away: forget it
};

class Query;

class QueryListener {
public:
    virtual void queryChanged(Query& query, QueryChange change) = 0;

protected:
    ~QueryListener() = default;
};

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
    // What an open (and every reopen) runs for the held text: the map gives
    // an equivalent statement, with the same fields and rows in the same
    // order, or an empty text to run the held text as it stands. The held
    // text stays what the query shows and what sql() edits.
    using ExecutedText = std::function<QString(const QStringList& sql)>;
    void setExecutedText(ExecutedText map) { m_executedText = std::move(map); }
    // The text an open runs now: the open window's or the executed form of the
    // held text, else the held text.
    QString executedText() const;

    void open();
    void close();
    bool isOpen() const { return m_open; }
    // Runs a statement that returns no rows (INSERT, UPDATE, DDL, ...).
    void execSql();

    // Rows fetched so far, and fetching more of them. After openWindowAt the
    // rows before the window count as fetched, whether read yet or not.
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
    // Opens (again) and goes to the row whose key field has the value, else to
    // the first row (a null key or an empty field name: the first row).
    void reopenAt(const QString& keyField, const QVariant& key);
    // Opens (again) and goes to the row of that number, or the last row when
    // there are fewer rows now (a deleted row's neighbour).
    void reopenNear(int row);
    // Opens (again) on the rows from `firstRow` on without reading the rows
    // before them, so that a row far down a large list is reached without
    // fetching everything above it. `windowSql` must yield the rows of the
    // query's text from `firstRow` on and `headSql` exactly the `firstRow`
    // rows before them, both with the query's fields, in one and the same
    // order; the query's own text stays as it is. The rows before the window
    // are read the first time any of them is needed (shown, located, moved to
    // and read). Goes to the row whose key field has the value among the first
    // `searchRows` rows of the window; false, with the query open on the
    // window's first row, when none of them has it.
    bool openWindowAt(int firstRow, const QString& windowSql, const QString& headSql,
                      const QString& keyField, const QVariant& key, int searchRows);
    // Rows before an open window that have not been read yet.
    int unreadHeadRows() const { return m_headUnread; }

    // Listeners hear of every change once the outermost operation that made
    // it has finished (a reopen is one change, not a close, an open and a move).
    // A listener that throws is not allowed to break the query: the error is
    // logged and dropped.
    void addListener(QueryListener* listener);
    void removeListener(QueryListener* listener);

protected:
    QString currentSqlText() const override {
        return m_openText.isEmpty() ? sqlText() : m_openText;
    }
    void transactionEnding() noexcept override;

private:
    // Counts nested operations; the outermost one tells the listeners.
    class ChangeScope {
    public:
        explicit ChangeScope(Query& query) : m_query(query) { ++m_query.m_changeDepth; }
        ~ChangeScope() {
            if (--m_query.m_changeDepth == 0)
                m_query.tellListeners();
        }
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        Query& m_query;
    };
    void tellListeners() noexcept;
    void tell(QueryChange change) noexcept;

    const unsigned char* rowData(int row) const;
    void openText(const QString& text);
    void readHead() const;
    unsigned char* appendRow();
    void requireCurrentRow() const;
    void clearRows();

    static constexpr int RowsPerBlock = 256;
    QStringList m_sql;
    ExecutedText m_executedText;
    bool m_open = false;
    bool m_allFetched = true;
    int m_rowCount = 0;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    unsigned m_rowLength = 0;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    // A window opened by openWindowAt: the text its cursor runs, and the rows
    // before it, read on first need by the head text.
    QString m_openText;
    QString m_headSql;
    mutable int m_headUnread = 0;

    std::vector<QueryListener*> m_listeners;
    int m_changeDepth = 0;
    bool m_telling = false;
    bool m_tellAgain = false;
    quint64 m_generation = 0; // counts opens: rows read again
    // What the listeners were last told.
    struct Told {
        bool open = false;
        quint64 generation = 0;
        int row = -1;
        int fetched = 0;
    } m_told;
};

} // namespace db
