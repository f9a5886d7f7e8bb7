#pragma once

// The invoices and credit notes the distributor issued to the account
// (FAKTURA): their query with its filter section, how a row is painted, the
// totals of what is listed and the export of the list to CSV.

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "reports/Report.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace db {
class Database;
}

namespace views {

// The account's invoices, newest first; parameter :urid; the "filtr" section
// takes the filter's condition lines.
QStringList InvoicesSql();
// The section of the list's SQL text that the filter replaces.
inline const QString FiltrSection = QStringLiteral("filtr");

// Invoices more than this many days past due are shown red (and count as
// overdue in the totals).
constexpr int OverdueDays = 7;

// How an invoice's row is painted. The rules add up: a credit note more than
// a week overdue with a balance is red and bold on yellow.
struct InvoiceLook {
    enum class Text { Plain, Yellow, Red };
    bool yellowBackground = false; // a credit note outside the selected row
    Text text = Text::Plain;       // yellow: a credit note in the selected row; red: overdue
    bool bold = false;             // something remains unpaid
};
InvoiceLook LookOfInvoice(int dobropis, int pspl, double sumaDluh, bool selectedRow);

// What the listed documents add up to.
struct InvoiceTotals {
    int count = 0;
    double unpaid = 0;  // the positive balances (SUMA_DLUH > 0)
    double overdue = 0; // the balances of invoices more than OverdueDays past due
};
// The totals' statement for a list's SQL text: the same rows and filter,
// aggregated; parameter :urid.
QStringList InvoiceTotalsSql(const QStringList& listSql);

// The report "Report/Faktury.frf" over the list's SQL text (its filter
// included, its ORDER BY left out) for the account, titled "Faktury".
// reports::ReportError when the template is missing or malformed.
reports::Report InvoicesReport(const QStringList& listSql, int ruId);

// The characters of an exported file.
enum class CsvEncoding { Windows1250, Utf8WithBom };

// A column of an export: the field and the title of its header cell.
struct CsvColumn {
    QString field;
    QString title;
};

// The list of the window: one read-only read-committed transaction, rows kept
// by ID_FAKTURA over every reread.
class Invoices {
public:
    explicit Invoices(db::Database& database);
    ~Invoices();

    db::Query& IBQ_fakt() { return *m_query; }
    db::DataSource& DS_fakt() { return *m_source; }

    // Opens the account's invoices on the newest.
    void open(int ruId);
    // Closes and opens again, back on the current invoice where it still exists.
    void refresh();
    void close();
    bool isOpen() const { return m_source->isOpen(); }

    // Puts the filter's condition lines into the "filtr" section (none: no
    // filter) and reopens keeping the current invoice. When the filtered text
    // cannot be opened, the previous one is opened again and the error thrown.
    void setFilterLines(const QStringList& lines);
    bool filterOn() const { return m_filterOn; }

    // The totals of the documents the list holds now (with its filter).
    InvoiceTotals totals();

    // The listed documents, all of them, as CSV: a header line of titles, then
    // one line per document; ";" between cells, CRLF after each line; a cell
    // with ";", a quote or a line break is quoted. Dates "dd.mm.yyyy" (with
    // the time when it is not midnight), amounts with two decimals and a
    // decimal comma, texts without their padding.
    QByteArray csv(const QList<CsvColumn>& columns, CsvEncoding encoding);
    // Writes csv() to the file in one piece: a failed write leaves any
    // previous file as it was. Throws std::runtime_error with a Czech text.
    void exportCsv(const QString& path, const QList<CsvColumn>& columns, CsvEncoding encoding);

private:
    db::Database& m_database;
    std::unique_ptr<db::Transaction> m_transaction;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<db::DataSource> m_source;
    bool m_filterOn = false;
};

} // namespace views
