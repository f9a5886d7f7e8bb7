#include "ReportFixture.h"

#include "reports/OrderReport.h"
#include "reports/PriceList.h"
#include "reports/ReportStream.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace reports;

namespace {

// The pages of a PDF as pdftotext reads them, without empty lines and the
// footer's time of printing (it differs between two runs).
QStringList pdfPages(const QString& pdf) {
    QString text = QString::fromUtf8(
        reporttest::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    text.remove(QRegularExpression(QStringLiteral("Vytištěno \\S+ \\S*")));
    text.remove(QRegularExpression(QStringLiteral("\\n[ \\t]*(?=\\n)")));
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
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
        for (int i = 0; i < 170; ++i)
            addGoods(1000 + i, QStringLiteral("Položka %1").arg(i, 3, 10, QLatin1Char('0')), 10,
                     10 + i, i % 2 ? 21 : 12);
    }

    Report priceList() const {
        PriceListParams p;
        p.podm = PriceListCondition(reporttest::CatalogSql(m_ruId));
        p.volne = 1;
        p.prir = 1.2;
        p.datumAkt = QDateTime(QDate(2026, 11, 30), QTime(0, 0));
        p.ruId = m_ruId;
        return PriceListReport(p);
    }

    // The report run page by page into a spool, in blocks of `blockRows` rows.
    std::shared_ptr<PageSpool> stream(const Report& report, int blockRows,
                                      const std::atomic<bool>& cancel) {
        auto spool = std::make_shared<PageSpool>(report.title(),
                                                 report.reportTemplate().landscape);
        ReportStream run(report, spool);
        run.setBlockRows(blockRows);
        m_finished = run.run(*m_db, cancel);
        return spool;
    }

    bool m_finished = false;
};

TEST_F(ReportStreamTest, GivesThePagesOfTheWholeLayout) {
    const Report report = priceList();
    const QString whole = folder(QStringLiteral("whole.pdf"));
    report.run(*m_db).exportPdf(whole);
    const QStringList expected = pdfPages(whole);
    ASSERT_GE(expected.size(), 4);

    // One document for all rows, and documents of a few rows cut inside tables.
    for (int blockRows : {1000, 7}) {
        SCOPED_TRACE(blockRows);
        const std::atomic<bool> cancel{false};
        const auto spool = stream(report, blockRows, cancel);
        ASSERT_TRUE(m_finished);
        EXPECT_EQ(spool->rows(), 182);
        const QString pdf = folder(QStringLiteral("stream%1.pdf").arg(blockRows));
        ASSERT_TRUE(WritePdf(*spool, pdf, cancel));
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), expected.size());
        EXPECT_EQ(pages.front().toStdString(), expected.front().toStdString());
        EXPECT_EQ(pages.back().toStdString(), expected.back().toStdString());
    }
}

TEST_F(ReportStreamTest, StornoStopsTheRunAndThePdfWithoutAFinishedLookingFile) {
    const Report report = priceList();
    std::atomic<bool> cancel{false};
    auto spool = std::make_shared<PageSpool>(report.title(), false);
    ReportStream run(report, spool);
    run.setBlockRows(10);
    run.setProgress([&](int pages, qint64) {
        if (pages >= 1)
            cancel = true;
    });
    EXPECT_FALSE(run.run(*m_db, cancel));
    EXPECT_FALSE(spool->finished());
    EXPECT_LT(spool->rows(), 182);

    cancel = false;
    const auto whole = stream(report, 50, cancel);
    ASSERT_TRUE(m_finished);
    const QString pdf = folder(QStringLiteral("out/cenik.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder(QStringLiteral("out"))));
    int written = 0;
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
