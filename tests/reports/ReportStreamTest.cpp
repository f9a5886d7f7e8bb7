/*
 * Streams reports page by page into a PageSpool through ReportStream and checks the result against
 * the whole-layout render of the same report. The fixture adds 12 goods for one maker and 170 for
 * the other, which gives 182 rows in all. Its stream helper runs a report with a chosen block size
 * and fast-row setting, and leaves the run's success and fast-row count in members. Tests write
 * the spool with WritePdf, compare the pages through pdftotext, and cancel both the run and the
 * writing through a shared atomic flag. ParseSimpleRow and PageSpool storage are also checked on
 * their own.
 */
#include "ReportFixture.h"

#include "reports/FastRows.h"
#include "reports/OrderReport.h"
#include "reports/PriceList.h"
#include "reports/ReportError.h"
#include "reports/ReportStream.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace reports;

namespace {

// The pages of a PDF as pdftotext reads them, without empty lines and the
// footer's time of printing (it differs between two runs).
QStringList pdfPages(const QString& pdf) {
    // With -layout the lines come out as laid out, so pages can be compared line for line.
    QString text = QString::fromUtf8(reporttest::RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // The footer's print time differs between two runs, so it is cut out first.
    text.remove(QRegularExpression(QStringLiteral("Vytištěno \\S+ \\S*")));
    // A newline followed by nothing but blanks up to the next newline is removed, so empty lines
    // vanish whatever spaces they hold.
    text.remove(QRegularExpression(QStringLiteral("\\n[ \\t]*(?=\\n)")));
    // pdftotext ends every page with a form feed, so the piece after the last one is empty and is
    // dropped; an empty extraction gives an empty list.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Returns an empty array when the file cannot be opened, which leaves the comparison to fail.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ReportStreamTest : public reporttest::CatalogFixture {
protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        // Two makers; the second one's goods run over several pages.
        for (int i = 0; i < 12; ++i)
            addGoods(500 + i, QStringLiteral("Alfa %1").arg(i, 2, 10, QLatin1Char('0')), 20, 5 + i,
                     21);
        // Alfa Pharma's 12 goods sort before Žluťoučký kůň's 170. Odd i get 21 % and even i get 12
        // %, so the long table mixes two VAT rates.
        for (int i = 0; i < 170; ++i)
            addGoods(1000 + i, QStringLiteral("Položka %1").arg(i, 3, 10, QLatin1Char('0')), 10,
                     10 + i, i % 2 ? 21 : 12);
    }

    // The whole catalog price list for the fixture account, built from the fixture's parameters.
    Report priceList() const { return PriceListReport(priceListParams()); }

    // The report run page by page into a spool, in blocks of `blockRows` rows.
    // `fast`: plain rows drawn from a measured row rather than laid out.
    std::shared_ptr<PageSpool> stream(const Report& report, int blockRows,
                                      const std::atomic<bool>& cancel, bool fast = true) {
        // The spool's orientation follows the template, so the streamed pages match the whole
        // layout's.
        auto spool = std::make_shared<PageSpool>(report.title(), report.reportTemplate().landscape);
        ReportStream run(report, spool);
        run.setBlockRows(blockRows);
        run.setFastRows(fast);
        // Each call overwrites both members, so read them right after stream() returns.
        m_finished = run.run(*m_db, cancel);
        m_fastRows = run.fastRowCount();
        return spool;
    }

    bool m_finished = false;
    qint64 m_fastRows = 0;
};

TEST_F(ReportStreamTest, GivesThePagesOfTheWholeLayout) {
    const Report report = priceList();
    const QString whole = folder(QStringLiteral("whole.pdf"));
    report.run(*m_db).exportPdf(whole);
    const QStringList expected = pdfPages(whole);
    // At least four pages are needed, so the first and last pages are different pages with breaks
    // between them.
    ASSERT_GE(expected.size(), 4);

    // One document for all rows, and documents of a few rows cut inside tables.
    for (int blockRows : {1000, 7}) {
        SCOPED_TRACE(blockRows);
        const std::atomic<bool> cancel{false};
        const auto spool = stream(report, blockRows, cancel);
        ASSERT_TRUE(m_finished);
        // 12 + 170 goods give 182 rows, whatever the block size.
        EXPECT_EQ(spool->rows(), 182);
        const QString pdf = folder(QStringLiteral("stream%1.pdf").arg(blockRows));
        ASSERT_TRUE(WritePdf(*spool, pdf, cancel));
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), expected.size());
        // Only the first and last pages are compared in full; the page count check above covers
        // where the breaks fell.
        EXPECT_EQ(pages.front().toStdString(), expected.front().toStdString());
        EXPECT_EQ(pages.back().toStdString(), expected.back().toStdString());
    }
}

TEST_F(ReportStreamTest, ADocumentEndingWithAGroupLosesNothingAfterIt) {
    // The first maker has 12 goods: a block of 12 rows ends with its table.
    const Report report = priceList();
    // A block of 12 ends exactly with Alfa Pharma's table, so the next maker's heading and all 170
    // goods must still be found, with fast rows both off and on.
    const std::atomic<bool> cancel{false};
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast);
        const auto spool = stream(report, 12, cancel, fast);
        ASSERT_TRUE(m_finished);
        const QString pdf = folder(QStringLiteral("group%1.pdf").arg(fast));
        ASSERT_TRUE(WritePdf(*spool, pdf, cancel));
        const QString text = pdfPages(pdf).join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QStringLiteral("Žluťoučký kůň")));
        for (int i = 0; i < 170; ++i)
            EXPECT_TRUE(text.contains(QStringLiteral("Položka %1").arg(i, 3, 10, QLatin1Char('0'))))
                << i;
    }
}

TEST_F(ReportStreamTest, StornoStopsTheRunAndThePdfWithoutAFinishedLookingFile) {
    const Report report = priceList();
    // Not const, so the callbacks below can set it.
    std::atomic<bool> cancel{false};
    auto spool = std::make_shared<PageSpool>(report.title(), false);
    ReportStream run(report, spool);
    run.setBlockRows(10);
    // Sets the flag once a page is done; run then returns false and leaves the spool unfinished,
    // holding fewer than 182 rows.
    run.setProgress([&](int pages, qint64) {
        if (pages >= 1)
            cancel = true;
    });
    EXPECT_FALSE(run.run(*m_db, cancel));
    EXPECT_FALSE(spool->finished());
    EXPECT_LT(spool->rows(), 182);

    cancel = false;
    // With the flag reset, a full run in blocks of 50 gives a finished spool for testing
    // cancellation of the PDF write.
    const auto whole = stream(report, 50, cancel);
    ASSERT_TRUE(m_finished);
    const QString pdf = folder(QStringLiteral("out/cenik.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder(QStringLiteral("out"))));
    int written = 0;
    // The page callback cancels after page 2, so WritePdf returns false after reporting exactly
    // two pages.
    EXPECT_FALSE(WritePdf(*whole, pdf, cancel, [&](int page, int) {
        written = page;
        if (page == 2)
            cancel = true;
    }));
    EXPECT_EQ(written, 2);
    // Neither the file nor a part of it stays behind.
    EXPECT_EQ(QDir(folder(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_F(ReportStreamTest, RowsDrawnFromTheirMeasureGiveTheSamePages) {
    // A name that wraps (drawn by the layout) and texts with entities.
    addGoods(2000, QStringLiteral("Položka <A&B> \"x\" s názvem, který se do řádku nevejde"), 10,
             99, 21);
    // The apostrophe and ampersand names must come out of the fast path exactly as the layout
    // draws them.
    addGoods(2001, QStringLiteral("Položka 'apostrof' & spol."), 10, 12, 21);
    const Report report = priceList();
    const std::atomic<bool> cancel{false};
    for (int blockRows : {ReportStream::DefaultBlockRows, 7}) {
        SCOPED_TRACE(blockRows);
        const auto slow = stream(report, blockRows, cancel, false);
        ASSERT_TRUE(m_finished);
        // With fast rows off, no row is drawn from a measure.
        EXPECT_EQ(m_fastRows, 0);
        const auto fast = stream(report, blockRows, cancel, true);
        ASSERT_TRUE(m_finished);
        EXPECT_GT(m_fastRows, 100); // the second maker's long table
        // Both ways of drawing must give the same number of rows.
        EXPECT_EQ(fast->rows(), slow->rows());

        const QString slowPdf = folder(QStringLiteral("slow%1.pdf").arg(blockRows));
        const QString fastPdf = folder(QStringLiteral("fast%1.pdf").arg(blockRows));
        ASSERT_TRUE(WritePdf(*slow, slowPdf, cancel));
        ASSERT_TRUE(WritePdf(*fast, fastPdf, cancel));
        const QStringList slowPages = pdfPages(slowPdf);
        const QStringList fastPages = pdfPages(fastPdf);
        ASSERT_EQ(fastPages.size(), slowPages.size());
        // The pages are compared one by one, and a mismatch names its page.
        for (qsizetype page = 0; page < slowPages.size(); ++page)
            EXPECT_EQ(fastPages[page].toStdString(), slowPages[page].toStdString()) << page + 1;

        const QString slowText = folder(QStringLiteral("slow%1.txt").arg(blockRows));
        const QString fastText = folder(QStringLiteral("fast%1.txt").arg(blockRows));
        // The spool's text dump must also be identical between the two runs.
        WriteSpoolText(*slow, slowText);
        WriteSpoolText(*fast, fastText);
        EXPECT_EQ(readFile(fastText).toStdString(), readFile(slowText).toStdString());
    }
}

TEST(FastRowsTest, ReadsPlainRowsOnly) {
    struct Case {
        const char* html;
        bool plain;
        QStringList texts;
    };
    // In each case, plain means a single tr whose cells hold text, or text in b. The five basic
    // entities are decoded and inner runs of whitespace collapse to one space. A leading space,
    // br, a nested table, any other entity, two rows or no row at all make it return nothing.
    const Case cases[] = {
        {"\n<tr><td>Kompozit A1</td><td class=\"n\"><b>1 234,50</b></td></tr>\n",
         true,
         {QStringLiteral("Kompozit A1"), QStringLiteral("1 234,50")}},
        {"<tr><td>A &amp; B &lt;x&gt; &quot;q&quot; &#39;</td><td></td></tr>",
         true,
         {QStringLiteral("A & B <x> \"q\" '"), QString()}},
        {"<tr><td>two\n  lines</td></tr>", true, {QStringLiteral("two lines")}},
        {"<tr><td> leading</td></tr>", false, {}},
        {"<tr><td>a<br>b</td></tr>", false, {}},
        {"<tr><td><table><tr><td>x</td></tr></table></td></tr>", false, {}},
        {"<tr><td>&copy;</td></tr>", false, {}},
        {"<tr><td>a</td></tr><tr><td>b</td></tr>", false, {}},
        {"<p>text</p>", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const auto row = ParseSimpleRow(QString::fromUtf8(c.html));
        ASSERT_EQ(row.has_value(), c.plain);
        if (row) {
            EXPECT_EQ(row->texts, c.texts);
        }
    }
    // Rows of one markup have one shape whatever their texts.
    EXPECT_EQ(ParseSimpleRow(QStringLiteral("<tr><td>a</td><td><b>1</b></td></tr>"))->shape,
              ParseSimpleRow(QStringLiteral("<tr><td></td><td><b>22</b></td></tr>"))->shape);
    // Dropping the b changes the markup, so the shape differs even though the texts are equal.
    EXPECT_NE(ParseSimpleRow(QStringLiteral("<tr><td>a</td><td><b>1</b></td></tr>"))->shape,
              ParseSimpleRow(QStringLiteral("<tr><td>a</td><td>1</td></tr>"))->shape);
}

// addLook gives the same number back for the same look object and a new number for another one.
TEST(PageSpoolTest, KeepsEachPagesRowsAsTheyWereGiven) {
    PageSpool spool(QStringLiteral("Ceník"), false);
    auto look = std::make_shared<RowLook>();
    look->cells.resize(3);
    auto other = std::make_shared<RowLook>();
    const int first = spool.addLook(look);
    EXPECT_EQ(spool.addLook(look), first); // the same look again keeps its number
    const int second = spool.addLook(other);
    EXPECT_NE(second, first);
    EXPECT_EQ(spool.look(first), look);
    EXPECT_EQ(spool.look(second), other);

    // SpoolRow fields in order are look number, y, cell texts and advances. The texts include a
    // null string, an empty string, a character outside the BMP and markup characters, and all
    // must be kept as given.
    const std::vector<SpoolRow> rows = {
        {first,
         0,
         {QStringLiteral("Žluťoučký kůň"), QString(), QStringLiteral("1 234,50")},
         {10.5, 0, 3.25}},
        {first,
         41.75,
         {QStringLiteral("𝄞 & <b>"), QStringLiteral("x"), QStringLiteral("")},
         {7, 1, 0}},
        {second, 83.5, {}, {}},
    };
    // A page of rows only, a page of a picture only, a page of both.
    spool.addPage({}, QByteArray(), rows);
    spool.addPage({{0, 0, 10, 0}}, QByteArray("picture"));
    spool.addPage({{0, 0, 10, 0}}, QByteArray("picture"), {rows[1]});
    ASSERT_EQ(spool.pageCount(), 3);
    // Page 2 has a picture and no rows; page 3 keeps only the one row it was given.
    const std::vector<std::vector<SpoolRow>> expected = {rows, {}, {rows[1]}};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const std::vector<SpoolRow> kept = spool.pageRows(page);
        ASSERT_EQ(kept.size(), expected[size_t(page - 1)].size());
        for (size_t r = 0; r < kept.size(); ++r) {
            const SpoolRow& want = expected[size_t(page - 1)][r];
            EXPECT_EQ(kept[r].look, want.look);
            EXPECT_EQ(kept[r].y, want.y);
            EXPECT_EQ(kept[r].texts, want.texts);
            EXPECT_EQ(kept[r].advances, want.advances);
        }
    }
    // Picture pages return their body bytes as stored.
    EXPECT_EQ(spool.pageBody(2), QByteArray("picture"));
    EXPECT_EQ(spool.pageBody(3), QByteArray("picture"));
    // Number 2 is not among the two numbers handed out, so looking it up throws ReportError.
    EXPECT_THROW(spool.look(2), ReportError);
}
