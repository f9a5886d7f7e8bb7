// The invoices' data without a window: how a row is painted, the totals of the
// listed documents with and without a filter section, and the CSV export.

#include "views/Invoices.h"

#include "support/TestDatabase.h"
#include "views/InvoiceRows.h"
#include "reports/RenderedReport.h"

#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

using views::InvoiceLook;
using Text = InvoiceLook::Text;
using namespace viewstest;

// Each case pins one boundary of the rules. Red text starts at 8 days overdue, so 7 days stays
// plain. Bold starts at any positive balance, down to 0.01, and an overpaid row (-3.0) is not
// bold. A credit note gets the yellow background unless its row is selected; selected, it gets
// yellow text instead. Red text wins over that yellow text.
TEST(InvoiceLook, EachRuleAndTheirCombination) {
    struct Case {
        const char* what;
        int dobropis, pspl;
        double dluh;
        bool selected;
        bool yellow;
        Text text;
        bool bold;
    };
    const Case cases[] = {
        {"paid invoice", 0, 0, 0.0, false, false, Text::Plain, false},
        {"credit note, paid, in time", 1, 0, 0.0, false, true, Text::Plain, false},
        {"credit note in the selected row", 1, 0, -50.0, true, false, Text::Yellow, false},
        {"exactly a week overdue", 0, 7, 10.0, false, false, Text::Plain, true},
        {"eight days overdue", 0, 8, 10.0, false, false, Text::Red, true},
        {"unpaid, not due", 0, 0, 0.01, false, false, Text::Plain, true},
        {"credit note overdue with a balance", 1, 20, 200.0, false, true, Text::Red, true},
        {"the same, selected", 1, 20, 200.0, true, false, Text::Red, true},
        {"overpaid", 0, 0, -3.0, false, false, Text::Plain, false},
    };
    // The case name goes with each failure, so a failing rule can be found among the combinations.
    for (const Case& c : cases) {
        const InvoiceLook look = views::LookOfInvoice(c.dobropis, c.pspl, c.dluh, c.selected);
        EXPECT_EQ(look.yellowBackground, c.yellow) << c.what;
        EXPECT_EQ(look.text, c.text) << c.what;
        EXPECT_EQ(look.bold, c.bold) << c.what;
    }
}

// Each test gets a fresh schema database in its own temporary folder, with two accounts. The
// standard invoices go to the first account, and one large overdue invoice goes to the second.
class InvoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("fakt.fdb")));
        ruId = testsupport::AddAccount(*database, QStringLiteral("Ordinace"));
        const int other = testsupport::AddAccount(*database, QStringLiteral("Jiná"));
        AddStandardInvoices(*database, ruId);
        // The other account's invoice owes 9000 and is 100 days past due. If it leaked into the
        // first account's list, the count would be 7 and the unpaid total 10900.
        AddInvoice(*database, other, {Paid, "FV-9999", 5, -100, 9000.0, 0.0, 0});
        // The view is built only after every row is in place, over the database it then keeps
        // using.
        invoices = std::make_unique<views::Invoices>(*database);
    }
    // The view is released before the database it was built over, and both go before the temporary
    // folder holding the file.
    void TearDown() override {
        invoices.reset();
        database.reset();
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<views::Invoices> invoices;
    int ruId = 0;
};

// Six documents, not seven: the other account's invoice must not count.
TEST_F(InvoicesTest, TotalsAddUpTheListedDocumentsOfTheAccount) {
    invoices->open(ruId);
    views::InvoiceTotals totals = invoices->totals();
    EXPECT_EQ(totals.count, 6);
    EXPECT_DOUBLE_EQ(totals.unpaid, StandardUnpaid);
    EXPECT_DOUBLE_EQ(totals.overdue, StandardOverdue);

    // Credit notes only: what the filter section holds counts.
    invoices->setFilterLines({QStringLiteral("AND F.DOBROPIS = 1")});
    // Setting any filter line turns the filter on.
    EXPECT_TRUE(invoices->filterOn());
    totals = invoices->totals();
    // Only CreditPaid (-200 of -200 paid, balance 0) and CreditLate (300 - 100 = 200, 20 days
    // late) remain. So 200 is unpaid, and all of it is more than a week overdue.
    EXPECT_EQ(totals.count, 2);
    EXPECT_DOUBLE_EQ(totals.unpaid, 200.0);
    EXPECT_DOUBLE_EQ(totals.overdue, 200.0);

    // A filter that matches nothing gives zero totals, not null ones.
    invoices->setFilterLines({QStringLiteral("AND F.DOBROPIS = 7")});
    totals = invoices->totals();
    EXPECT_EQ(totals.count, 0);
    EXPECT_DOUBLE_EQ(totals.unpaid, 0.0);
    EXPECT_DOUBLE_EQ(totals.overdue, 0.0);
}

// Invoice 50 has a number with a semicolon and quotes, is due in 30 days and owes 1234567.5.
// Together with invoice 4 it checks quoting, the date format, the decimal comma and the days past
// due.
TEST_F(InvoicesTest, CsvHoldsTheListedInvoicesReadableInEitherEncoding) {
    AddInvoice(*database, ruId, {50, "FV;\"50\"", 1, 30, 1234567.5, 0.0, 0});
    invoices->open(ruId);
    invoices->setFilterLines({QStringLiteral("AND F.ID_FAKTURA in (50, 4)")});
    const QList<views::CsvColumn> columns{{QStringLiteral("DOKLAD"), QStringLiteral("Doklad")},
                                          {QStringLiteral("DATUM_SPL"),
                                           QStringLiteral("Datum splatnosti")},
                                          {QStringLiteral("DATUM_ZAPL"),
                                           QStringLiteral("Datum úhrady")},
                                          {QStringLiteral("SUMA_DLUH"), QStringLiteral("Neuhrazeno")},
                                          {QStringLiteral("PSPL"), QStringLiteral("Po splatnosti")}};
    // Fields are joined by ";" and lines end in CRLF. A field holding ";" or a quote is quoted,
    // with inner quotes doubled. Amounts have two decimals, a comma and no thousands separator.
    // Each payment date is empty because AddInvoice writes one only for fully paid rows. Invoice 4
    // owes 800 - 300 = 500 and is 8 days late; invoice 50 is not due, so 0.
    const QString expected =
        QStringLiteral("Doklad;Datum splatnosti;Datum úhrady;Neuhrazeno;Po splatnosti\r\n") +
        QStringLiteral("\"FV;\"\"50\"\"\";%1;;1234567,50;0\r\n")
            .arg(DaysFromToday(30).toString(QStringLiteral("dd.MM.yyyy"))) +
        QStringLiteral("FV-1004;%1;;500,00;8\r\n")
            .arg(DaysFromToday(-8).toString(QStringLiteral("dd.MM.yyyy")));

    struct Case {
        views::CsvEncoding encoding;
        const char* decoder;
        QByteArray head;
    };
    // Windows-1250 is written without a byte order mark, while UTF-8 starts with the three BOM
    // bytes.
    for (const Case& c : {Case{views::CsvEncoding::Windows1250, "windows-1250", QByteArray()},
                          Case{views::CsvEncoding::Utf8WithBom, "UTF-8", "\xEF\xBB\xBF"}}) {
        // Both runs write to the same path, so the second export must replace the first.
        const QString path = folder.path(QStringLiteral("faktury.csv"));
        invoices->exportCsv(path, columns, c.encoding);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        ASSERT_TRUE(bytes.startsWith(c.head)) << c.decoder;
        // The mark is stripped before decoding, so the comparison is on the text alone.
        bytes.remove(0, c.head.size());
        QStringDecoder decoder(c.decoder);
        const QString text = decoder.decode(bytes);
        // A decoding error would mean the file holds bytes its encoding does not allow.
        EXPECT_FALSE(decoder.hasError()) << c.decoder;
        EXPECT_EQ(text.toStdString(), expected.toStdString()) << c.decoder;
    }
    // The Windows-1250 file holds "ú" as one byte.
    EXPECT_TRUE(invoices->csv(columns, views::CsvEncoding::Windows1250).contains("\xFA"));
}

// The folder "missing" does not exist, so the file cannot be created. The export must throw, and
// it must leave nothing behind at that path.
TEST_F(InvoicesTest, AnExportThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    invoices->open(ruId);
    const QString path = folder.path(QStringLiteral("missing/faktury.csv"));
    EXPECT_THROW(invoices->exportCsv(path, {{QStringLiteral("DOKLAD"), QStringLiteral("Doklad")}},
                                     views::CsvEncoding::Utf8WithBom),
                 std::runtime_error);
    EXPECT_FALSE(QFile::exists(path));
}

// The report takes the view's current query text, so the filter on a positive balance carries
// over. It leaves out FV-1001 and DB-2001, whose balances are 0. Since these owed nothing, the
// totals still match the standard 1900 and 700. A credit note is printed with "(dobropis)" after
// its number, and amounts have a space as the thousands separator.
TEST_F(InvoicesTest, TheReportPrintsTheListedInvoicesWithTheirTotalsAndExportsPdf) {
    invoices->open(ruId);
    invoices->setFilterLines({QStringLiteral("AND F.SUMA_DLUH > 0")});
    const reports::RenderedReport rendered =
        views::InvoicesReport(invoices->IBQ_fakt().sql(), ruId).run(*database);
    const QString text = rendered.plainText();
    for (const char* doklad : {"FV-1002", "FV-1003", "FV-1004", "DB-2002 (dobropis)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(doklad))) << doklad;
    EXPECT_FALSE(text.contains(QStringLiteral("FV-1001"))) << "filtered out";
    EXPECT_FALSE(text.contains(QStringLiteral("FV-9999"))) << "another account's";
    EXPECT_TRUE(text.contains(QStringLiteral("Dokladů: 4, neuhrazeno: 1 900,00 Kč, po splatnosti: 700,00 Kč")))
        << text.toStdString();
    const QString pdf = folder.path(QStringLiteral("faktury.pdf"));
    rendered.exportPdf(pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The PDF is checked only by its "%PDF" header.
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

} // namespace
