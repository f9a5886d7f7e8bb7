// The order print over a schema database: an order with answered items,
// rendered and exported to PDF as the customer would file it.

#include "ReportFixture.h"

#include "reports/OrderReport.h"
#include "reports/Report.h"
#include "reports/ReportStream.h"
#include "util/ProgramValues.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <array>
#include <map>

using namespace reports;

namespace {

// Adds an address, three goods and one order whose items carry supplier replies to the catalog
// fixture's account, plus a second order of the same account. m_orderId names the first order for
// every test.
class OrderReportTest : public reporttest::CatalogFixture {
protected:
    void SetUp() override {
        // The base SetUp must run first, because it opens m_db and creates the account m_ruId that
        // everything below uses.
        CatalogFixture::SetUp();
        using testsupport::Exec;
        db::Database& d = *m_db;
        // The address is printed in the customer block as the street, then the postcode followed
        // by the town ("602 00 Brno").
        Exec(d,
             QStringLiteral("update USER_REMOTE set ULICE = 'Náměstí Míru 12', PSC = '602 00', "
                            "MESTO = 'Brno' where ID = :id"),
             {{"id", m_ruId}});
        // Paralen is maker 10 at catalogue price 1234.5 with 10 % VAT. The two others are maker 20
        // at 21 %, and the bandage has no KOD_PRI, which addGoods binds as NULL.
        addGoods(101, QStringLiteral("Paralen 500 mg tbl. 24"), 10, 1234.5, 10, 1,
                 QStringLiteral("PAR500"), 24);
        addGoods(102, QStringLiteral("Heřmánková mast 50 g"), 20, 80, 21, 1,
                 QStringLiteral("HM50"));
        addGoods(103, QStringLiteral("Obvaz hotový sterilní"), 20, 15, 21);
        // 4711 is the order number the print shows; the custom-template test reads it back as
        // EL_N.
        m_orderId = testsupport::AddOrder(d, m_ruId, 4711, 0);
        // EL_N_DLUH 4712, the note and the stored time are each looked for in the PDF text.
        Exec(d,
             QStringLiteral("update OBJEDNAVKA set EL_N_DLUH = 4712, POZN = 'Dodat do pátku', "
                            "DTM = '2026-12-01 10:30:00' where ID = :id"),
             {{"id", m_orderId}});
        // addItem returns the new OBJ_ZBO row's ID, which the replies need as OBJ_ZBO_ID. Purchase
        // lines: 3 × 1000 = 3000, 2 × 70 = 140, 5 × 12 = 60.
        const int paralen = addItem(101, 3, 1000);
        const int mast = addItem(102, 2, 70);
        addItem(103, 5, 12);
        // Paralen is answered with 2 pieces of batch PA2301 plus 1 piece with no batch and DLUH
        // set: 3 confirmed, 1 registered. The ointment gets 2 + 1 pieces in two batches, the
        // second with RABAT set: 3 confirmed, 1 discount. The bandage gets no reply and keeps
        // zeros.
        addReply(paralen, 1, 2, QStringLiteral("PA2301"), QStringLiteral("2027-03-31"), 0, 0);
        addReply(paralen, 2, 1, QString(), QString(), 1, 0);
        addReply(mast, 1, 2, QStringLiteral("HM777"), QStringLiteral("2027-01-15"), 0, 0);
        addReply(mast, 2, 1, QStringLiteral("HM778"), QStringLiteral("2026-12-31"), 0, 1);
        // Another order of the account stays off the print.
        const int other = testsupport::AddOrder(d, m_ruId);
        // Its 9 pieces of item 102 would change the ointment's counts and sums if the print read
        // rows of other orders.
        testsupport::Exec(d,
                          QStringLiteral("insert into OBJ_ZBO (OBJ_ID, KOD_ZBO, POCET, CENA) "
                                         "values (:o, 102, 9, 1)"),
                          {{"o", other}});
    }

    // Binds the fixture order as OBJ_ID and reads back the generated ID through the insert's
    // returning clause.
    int addItem(int kod, int pocet, double cena) {
        return testsupport::Scalar(*m_db,
                                   QStringLiteral("insert into OBJ_ZBO (OBJ_ID, KOD_ZBO, POCET, "
                                                  "CENA) values (:o, :k, :p, :c) returning ID"),
                                   {{"o", m_orderId}, {"k", kod}, {"p", pocet}, {"c", cena}})
            .toInt();
    }

    // A null QString is bound as an empty QVariant, so SARZE or EXPIRACE become SQL NULL rather
    // than an empty string. ZRUSIT is always 0.
    void addReply(int item, int id, int pocet, const QString& sarze, const QString& expirace,
                  int dluh, int rabat) {
        testsupport::Exec(
            *m_db,
            QStringLiteral("insert into OBJ_ZBO_REPLY (ID, OBJ_ZBO_ID, POCET, SARZE, EXPIRACE, "
                           "DLUH, RABAT, ZRUSIT) values (:id, :oz, :p, :s, :e, :d, :r, 0)"),
            {{"id", id},
             {"oz", item},
             {"p", pocet},
             {"s", sarze.isNull() ? QVariant() : QVariant(sarze)},
             {"e", expirace.isNull() ? QVariant() : QVariant(expirace)},
             {"d", dluh},
             {"r", rabat}});
    }

    // Zero until SetUp stores the first order's ID.
    int m_orderId = 0;
};

TEST_F(OrderReportTest, PdfHoldsTheCustomerItemsBatchesAndSums) {
    // OrderReport puts the order ID in the title and sets the obj_id variable, and the next two
    // checks read both back.
    Report report = OrderReport(m_orderId);
    EXPECT_EQ(report.title(), QStringLiteral("Objednávka č.%1").arg(m_orderId));
    EXPECT_EQ(report.value(QStringLiteral("obj_id")).toInt(), m_orderId);
    const RenderedReport r = report.run(*m_db);

    const QString pdf = folder(QStringLiteral("objednavka.pdf"));
    r.exportPdf(pdf);
    // With -layout, pdftotext keeps table rows on one line, so a batch phrase or a money sum is
    // one contiguous string.
    const QString text = QString::fromUtf8(reporttest::RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // On a miss, the whole extracted text is printed, which shows how the layout came out.
    const auto has = [&](const QString& what) {
        EXPECT_TRUE(text.contains(what)) << what.toStdString() << "\n" << text.toStdString();
    };
    has(QStringLiteral("Objednávka č.%1").arg(m_orderId));
    // The customer and the order's numbers, date, state and note.
    has(QStringLiteral("Lékárna U Zlatého hada"));
    has(QStringLiteral("Náměstí Míru 12"));
    has(QStringLiteral("602 00 Brno"));
    has(QStringLiteral("4711"));
    has(QStringLiteral("4712"));
    // The stored DTM is printed as day.month.year hours:minutes, without seconds.
    has(QStringLiteral("01.12.2026 10:30"));
    has(QStringLiteral("odeslána dodavateli"));
    has(QStringLiteral("Dodat do pátku"));
    // Every item, with its batches and their expiry dates.
    has(QStringLiteral("Paralen 500 mg tbl. 24"));
    has(QStringLiteral("Heřmánková mast 50 g"));
    has(QStringLiteral("Obvaz hotový sterilní"));
    // Each batch line joins the batch number and the expiry, with the expiry day first.
    has(QStringLiteral("šarže PA2301, exspirace 31.03.2027"));
    has(QStringLiteral("šarže HM777, exspirace 15.01.2027"));
    has(QStringLiteral("šarže HM778, exspirace 31.12.2026"));
    // Expected from the replies that have no batch, DLUH set and RABAT set respectively.
    has(QStringLiteral("bez šarže"));
    has(QStringLiteral("v evidenci"));
    has(QStringLiteral("rabat"));
    // Prices per piece and per line: 3 × 1 000, 2 × 70, 5 × 12.
    has(QStringLiteral("1 000,00"));
    has(QStringLiteral("3 000,00"));
    has(QStringLiteral("140,00"));
    has(QStringLiteral("60,00"));
    // Sums per VAT rate and in total, without and with VAT: purchase 3 000
    // at 10 %, 140 + 60 at 21 %; catalogue 3 × 1 234,50 and 2 × 80 + 5 × 15.
    has(QStringLiteral("Sazba DPH 10 %"));
    has(QStringLiteral("Sazba DPH 21 %"));
    has(QStringLiteral("Celkem"));
    // Worked: 3000 × 1.10 = 3300 and 200 × 1.21 = 242 with VAT; 3000 + 200 = 3200 without VAT and
    // 3300 + 242 = 3542 with it; catalogue 3703.5 + 160 + 75 = 3938.5.
    has(QStringLiteral("3 300,00"));
    has(QStringLiteral("242,00"));
    has(QStringLiteral("3 200,00"));
    has(QStringLiteral("3 542,00"));
    has(QStringLiteral("3 938,50"));
    has(QStringLiteral("Strana 1 z 1"));
    // None of the fixture's replies may produce this phrase.
    EXPECT_FALSE(text.contains(QStringLiteral("Neevidovat")));
    // Items by name, each batch under its item.
    EXPECT_LT(text.indexOf(QStringLiteral("Heřmánková")), text.indexOf(QStringLiteral("HM777")));
    EXPECT_LT(text.indexOf(QStringLiteral("HM778")), text.indexOf(QStringLiteral("Obvaz")));
    EXPECT_LT(text.indexOf(QStringLiteral("Obvaz")), text.indexOf(QStringLiteral("Paralen")));
    EXPECT_LT(text.indexOf(QStringLiteral("Paralen")), text.indexOf(QStringLiteral("PA2301")));

    // The counts of each item: ordered, confirmed, registered, discount.
    const QueryRows* items = nullptr;
    // Finds the row set of the query named "polozky"; the pointer stays valid only while r lives.
    for (const QueryRows& q : r.queries())
        if (q.name == QLatin1String("polozky"))
            items = &q;
    ASSERT_NE(items, nullptr);
    // A field missing from the query gives indexOf -1, which at() turns into an out_of_range
    // exception rather than a wrong column.
    const auto field = [&](const std::vector<QVariant>& row, const char* name) {
        return row.at(items->fields.indexOf(QString::fromLatin1(name))).toInt();
    };
    // Keys are trimmed names, so trailing padding does not create a separate entry. The values are
    // the ordered, confirmed, registered and discount counts.
    std::map<QString, std::array<int, 4>> counts;
    for (const auto& row : items->rows)
        counts[row.at(items->fields.indexOf(QStringLiteral("NAZEV"))).toString().trimmed()] = {
            field(row, "POCET"), field(row, "POCET_OBJ"), field(row, "POCET_DLUH"),
            field(row, "POCET_RABAT")};
    // One entry for each item of the fixture's order.
    EXPECT_EQ(counts.size(), 3u);
    // Paralen: 3 ordered, 2 + 1 = 3 confirmed, and the DLUH reply gives 1 registered.
    EXPECT_EQ((counts[QStringLiteral("Paralen 500 mg tbl. 24")]), (std::array<int, 4>{3, 3, 1, 0}));
    // Ointment: 2 ordered but 3 confirmed, and the RABAT reply gives 1 discount.
    EXPECT_EQ((counts[QStringLiteral("Heřmánková mast 50 g")]), (std::array<int, 4>{2, 3, 0, 1}));
    EXPECT_EQ((counts[QStringLiteral("Obvaz hotový sterilní")]), (std::array<int, 4>{5, 0, 0, 0}));
}

TEST_F(OrderReportTest, OrderInPreparationWithoutItemsSaysSo) {
    // An order made with AddOrder's defaults and given no items prints as in preparation.
    const int empty = testsupport::AddOrder(*m_db, m_ruId);
    const RenderedReport r = OrderReport(empty).run(*m_db);
    const QString pdf = folder(QStringLiteral("prazdna.pdf"));
    r.exportPdf(pdf);
    const QString text = QString::fromUtf8(
        reporttest::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    // Runs without -layout, since these checks need only the words. The totals heading still
    // appears when there are no items.
    EXPECT_TRUE(text.contains(QStringLiteral("rozpracovaná, neodeslaná"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Objednávka neobsahuje žádné položky.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Paralen")));
    EXPECT_TRUE(text.contains(QStringLiteral("Celkem")));
}

TEST_F(OrderReportTest, CustomersOwnTemplateReplacesTheShippedOne) {
    // The shipped template must exist, or a pass would not show that the user's copy takes its
    // place.
    ASSERT_TRUE(QFile::exists(util::ProgramDir() + QStringLiteral("Report/Objednavka.frf")))
        << "the build ships the template next to the program";
    // The fixture has pointed APPDATA into its temporary folder, so this user folder belongs to
    // the test.
    const QString userDir = util::UserDataDir() + QStringLiteral("Report/");
    ASSERT_TRUE(QDir().mkpath(userDir));
    QFile own(userDir + QStringLiteral("Objednavka.frf"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    // The template declares obj_id, selects that order's EL_N and prints the title before it. The
    // title comes from OrderReport, because the template sets none.
    own.write("[variables]\nobj_id = integer\n[query o]\nselect EL_N from OBJEDNAVKA where ID = "
              ":obj_id\n[body]\n{{title}}: {{#o}}{{EL_N}}{{/o}}\n");
    own.close();
    const RenderedReport r = OrderReport(m_orderId).run(*m_db);
    // "Objednávka č.<id>: 4711" shows that both the title and the obj_id binding from OrderReport
    // reached the user's template.
    EXPECT_TRUE(r.html().contains(QStringLiteral("Objednávka č.%1: 4711").arg(m_orderId)))
        << r.html().toStdString();
}

} // namespace

// The order print made page by page: in one body document it reads as the
// whole layout does; in documents of two rows (cut inside the items' table,
// whose columns then follow each document's own rows) it holds the same
// words.
TEST_F(OrderReportTest, PageByPageGivesTheWholeLayoutsText) {
    const Report report = OrderReport(m_orderId);
    const QString whole = folder(QStringLiteral("whole.pdf"));
    report.run(*m_db).exportPdf(whole);
    // Extracts the text with or without layout and drops the print-time phrase and blank lines,
    // because the time differs between the two PDFs.
    const auto text = [](const QString& file, bool layout) {
        QStringList args = {file, QStringLiteral("-")};
        if (layout)
            args.prepend(QStringLiteral("-layout"));
        QString t = QString::fromUtf8(reporttest::RunTool(QStringLiteral("pdftotext"), args));
        t.remove(QRegularExpression(QStringLiteral("Vytištěno \\S+ \\S*")));
        t.remove(QRegularExpression(QStringLiteral("\\n[ \\t]*(?=\\n)")));
        return t;
    };
    // With 1000 rows the whole order fits in one body document, whose layout text must match
    // exactly. With 2 the cut falls inside the items table, where each document sizes its own
    // columns, so only sorted word lists are compared.
    for (const int blockRows : {1000, 2}) {
        SCOPED_TRACE(blockRows);
        // false gives portrait pages.
        auto spool = std::make_shared<PageSpool>(report.title(), false);
        ReportStream stream(report, spool);
        stream.setBlockRows(blockRows);
        // Never set, so both the run and WritePdf must report success.
        const std::atomic<bool> cancel{false};
        ASSERT_TRUE(stream.run(*m_db, cancel));
        const QString pdf = folder(QStringLiteral("stream%1.pdf").arg(blockRows));
        ASSERT_TRUE(WritePdf(*spool, pdf, cancel));
        if (blockRows == 1000) {
            EXPECT_EQ(text(pdf, true).toStdString(), text(whole, true).toStdString());
        } else {
            const auto words = [&](const QString& file) {
                QStringList list = text(file, false).split(QRegularExpression(QStringLiteral("\\s+")),
                                                           Qt::SkipEmptyParts);
                // Sorting makes the comparison ignore where the column widths put each word.
                list.sort();
                return list.join(QLatin1Char(' ')).toStdString();
            };
            EXPECT_EQ(words(pdf), words(whole));
        }
        // A picture of the spool is written only when VITRANT_PICTURES names a folder.
        if (const QByteArray dir = qgetenv("VITRANT_PICTURES"); !dir.isEmpty())
            WriteSpoolImage(*spool, QString::fromLocal8Bit(dir) + QStringLiteral("/order%1.png").arg(blockRows), 1, 90);
    }
}
