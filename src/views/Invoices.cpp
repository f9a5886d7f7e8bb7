/*
 * Builds the SQL text of the account's invoice list and the statements derived from it: aggregated
 * totals and a print report. It also decides how a row is painted and exports the list as CSV.
 * Invoices owns a chain of transaction, query and data source. open sets :urid, setFilterLines
 * rewrites the query's "filtr" section and reopens, and totals runs a second query on the same
 * transaction with the list's current text and :urid, so the totals follow the active filter.
 */
#include "views/Invoices.h"

#include "util/SqlText.h"
#include "util/Windows1250.h"

#include <QDateTime>
#include <QSaveFile>
#include <QStringEncoder>
#include <stdexcept>

namespace views {

namespace {

// InvoiceTotalsSql finds the list's select line by comparing it, trimmed and case-insensitively,
// with this value, so the list text and the totals rewrite must keep using the same string.
const QString SelectLine = QStringLiteral("select F.*");

// Quotes a cell only when it contains ";", a quote, CR or LF, doubling every quote inside: a"b;c
// becomes "a""b;c". Any other text passes unchanged.
QString csvCell(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Null or invalid values give an empty cell.
QString csvValue(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        // A value at exactly 00:00 gets only dd.MM.yyyy; one at 14:30 also gets " 14:30".
        return at.time() == QTime(0, 0) ? at.toString(QStringLiteral("dd.MM.yyyy"))
                                        : at.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
    case QMetaType::Float:
        // QString::number ignores the locale, so 1234.5 gives "1234.50", and the swap makes it
        // "1234,50", with no thousands separator.
        return QString::number(value.toDouble(), 'f', 2).replace(QLatin1Char('.'),
                                                                 QLatin1Char(','));
    case QMetaType::QString:
        // Strings are trimmed to drop padding; every other type uses QVariant's own toString.
        return value.toString().trimmed();
    default:
        return value.toString();
    }
}

} // namespace

// The empty filter section sits after the account condition and before the sort, so inserted lines
// extend the WHERE. The last line is the one InvoiceTotalsSql and InvoicesReport drop.
QStringList InvoicesSql() {
    return {SelectLine,
            QStringLiteral("from FAKTURA F"),
            QStringLiteral("where f.user_remote_id=:urid"),
            QStringLiteral("/*filtr_start*/"),
            QStringLiteral("/*filtr_end*/"),
            QStringLiteral("order by f.datum_f desc")};
}

// Red overrides the yellow text of a selected credit note, but not the yellow background of an
// unselected one. With dobropis 1, pspl 10 and the row selected, the text is Red. pspl 7 is not
// overdue. Only sumaDluh above zero is bold.
InvoiceLook LookOfInvoice(int dobropis, int pspl, double sumaDluh, bool selectedRow) {
    InvoiceLook look;
    if (dobropis == 1) {
        // In the selected row the background belongs to the selection.
        if (selectedRow)
            look.text = InvoiceLook::Text::Yellow;
        else
            look.yellowBackground = true;
    }
    if (pspl > OverdueDays)
        look.text = InvoiceLook::Text::Red;
    if (sumaDluh > 0)
        look.bold = true;
    return look;
}

// Only a line equal to "select F.*" is swapped for the three aggregate lines. ORDER BY lines are
// dropped because the result is one aggregated row. Overdue uses the same OverdueDays as
// LookOfInvoice, so red rows and PO_SPLATNOSTI agree. Negative balances are counted as 0 and do
// not lower NEUHRAZENO.
QStringList InvoiceTotalsSql(const QStringList& listSql) {
    QStringList sql;
    for (const QString& line : listSql) {
        if (line.trimmed().compare(SelectLine, Qt::CaseInsensitive) == 0) {
            sql << QStringLiteral("select count(*) POCET,")
                << QStringLiteral(" sum(iif(f.suma_dluh > 0, f.suma_dluh, 0)) NEUHRAZENO,")
                << QStringLiteral(" sum(iif(f.pspl > %1, f.suma_dluh, 0)) PO_SPLATNOSTI")
                       .arg(OverdueDays);
            continue;
        }
        if (line.trimmed().startsWith(QLatin1String("order by"), Qt::CaseInsensitive))
            continue;
        sql << line;
    }
    return sql;
}

// The remaining lines, filter included, go into the template as the "podm" fragment joined by
// newlines, with the account passed as the variable "urid".
reports::Report InvoicesReport(const QStringList& listSql, int ruId) {
    QStringList lines;
    for (const QString& line : listSql)
        if (!line.trimmed().startsWith(QLatin1String("order by"), Qt::CaseInsensitive))
            lines << line;
    reports::Report report = reports::Report::load(QStringLiteral("Faktury.frf"));
    report.setFragment(QStringLiteral("podm"), lines.join(QLatin1Char('\n')));
    report.setVariable(QStringLiteral("urid"), ruId);
    report.setTitle(QStringLiteral("Faktury"));
    return report;
}

// Members are initialised in declaration order, so the transaction exists before the query that
// takes it, and the query exists before the source that points at it.
Invoices::Invoices(db::Database& database)
    : m_database(database),
      m_transaction(
          std::make_unique<db::Transaction>(database, db::TransactionKind::ReadOnlyCommitted)),
      m_query(std::make_unique<db::Query>(database, *m_transaction)),
      m_source(std::make_unique<db::DataSource>(m_query.get())) {
    m_query->setSql(InvoicesSql());
    m_source->setKeyField(QStringLiteral("ID_FAKTURA"));
}

// Closes the source before the unique_ptr members are destroyed in reverse order: source, query,
// transaction.
Invoices::~Invoices() {
    close();
}

// The source is closed first so the new :urid is set on a closed query and takes effect on open.
void Invoices::open(int ruId) {
    m_source->close();
    m_query->setParam(QStringLiteral("urid"), ruId);
    m_source->open();
}

void Invoices::refresh() {
    if (m_source->isOpen())
        m_source->reopen();
    else
        m_source->open();
}

void Invoices::close() {
    m_source->close();
}

// The previous filter is cleared before inserting, so repeated calls replace rather than stack.
// m_filterOn is assigned only after reopenWithSql returns, so if it throws, the flag keeps its old
// value.
void Invoices::setFilterLines(const QStringList& lines) {
    QStringList sql = m_query->sql();
    util::SqlSectionClear(sql, FiltrSection);
    // Each insertion lands directly under the marker: the last line goes first.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        util::SqlSectionInsert(sql, *line, FiltrSection);
    m_source->reopenWithSql(sql);
    m_filterOn = !lines.isEmpty();
}

// Returns zeros when the list is not open or the aggregate yields no current row.
InvoiceTotals Invoices::totals() {
    InvoiceTotals totals;
    if (!m_query->isOpen())
        return totals;
    db::Query sum(m_database, *m_transaction);
    sum.setSql(InvoiceTotalsSql(m_query->sql()));
    sum.setParam(QStringLiteral("urid"), m_query->param(QStringLiteral("urid")));
    sum.open();
    if (sum.currentRow() >= 0) {
        totals.count = sum.value(QStringLiteral("POCET")).toInt();
        totals.unpaid = sum.value(QStringLiteral("NEUHRAZENO")).toDouble();
        totals.overdue = sum.value(QStringLiteral("PO_SPLATNOSTI")).toDouble();
    }
    sum.close();
    return totals;
}

// The header line is always written, even when the list is closed. fieldIndexOrThrow runs for
// every column before any row is read, so an unknown field throws before any data row is built.
// fetchAll runs first so fetchedCount covers every row, not only those read so far.
QByteArray Invoices::csv(const QList<CsvColumn>& columns, CsvEncoding encoding) {
    QString text;
    QStringList cells;
    for (const CsvColumn& c : columns)
        cells << csvCell(c.title);
    text += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    if (m_query->isOpen()) {
        m_query->fetchAll();
        QList<int> fields;
        for (const CsvColumn& c : columns)
            fields << m_query->fieldIndexOrThrow(c.field);
        for (int row = 0; row < m_query->fetchedCount(); ++row) {
            cells.clear();
            for (int field : fields)
                cells << csvCell(csvValue(m_query->valueAt(row, field)));
            text += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        }
    }
    // The three bytes are the UTF-8 byte order mark.
    if (encoding == CsvEncoding::Utf8WithBom)
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // Everything the database holds fits; a title that would not is fitted.
    QStringEncoder encoder("windows-1250");
    return encoder.encode(util::FitToWindows1250(text));
}

// QSaveFile writes to a temporary file and commit replaces the target. An open, write or commit
// failure throws with the path and QSaveFile's error text.
void Invoices::exportCsv(const QString& path, const QList<CsvColumn>& columns,
                         CsvEncoding encoding) {
    const QByteArray bytes = csv(columns, encoding);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Soubor %1 nelze zapsat: %2").arg(path, file.errorString()).toStdString());
}

} // namespace views
