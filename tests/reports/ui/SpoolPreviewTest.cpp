/*
 * Tests the preview that shows a report while the report is still being made. StartReportPreview
 * runs a price list job and spools its pages into a SpoolPreview inside a QMdiArea, alongside a
 * ReportProgress window. A semaphore in the per-page callback holds the job after its first page.
 * This lets each test check the half-made state and then release the job, either to finish or
 * after a cancel.
 */
#include "reports/ReportFixture.h"

#include "reports/PriceList.h"
#include "reports/ReportJob.h"
#include "reports/ui/ReportProgress.h"
#include "reports/ui/SpoolPreview.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>

using namespace reports;

class SpoolPreviewTest : public reporttest::CatalogFixture {
protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        // Adds 120 goods with codes 1000 to 1119. The third argument alternates: i = 0 gives 10
        // and i = 1 gives 20.
        for (int i = 0; i < 120; ++i)
            addGoods(1000 + i, QStringLiteral("Položka %1").arg(i), 10 + i % 2 * 10, 10 + i, 21);
    }

    // The price list run in blocks of 10 rows; the run waits after its
    // first page until the test lets it go on.
    ReportRunWindows start(QMdiArea& area) {
        PriceListParams p;
        p.podm = PriceListCondition(reporttest::CatalogSql(m_ruId));
        p.volne = 1;
        p.prir = 1.1;
        p.ruId = m_ruId;
        // Ten rows per block, together with the 120 goods added in SetUp, give several pages. The
        // callback blocks on m_gate only when the first page is reported, and later pages pass
        // straight through.
        return StartReportPreview(&area, &area, PriceListReport(p), m_db->params(), 10,
                                  [this](int pages) {
                                      if (pages == 1)
                                          m_gate.acquire();
                                  });
    }

    // Turns the event loop until the condition holds (or a minute passes).
    template <typename Condition>
    static bool waitFor(Condition condition) {
        // 12000 rounds of 5 ms come to about a minute. Each round runs a nested event loop, so
        // queued signals and timers are delivered while the test waits.
        for (int i = 0; i < 12000 && !condition(); ++i) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return condition();
    }

    // Starts with no permits, so the first acquire blocks until the test calls release.
    QSemaphore m_gate;
};

TEST_F(SpoolPreviewTest, ShowsTheFirstPageWhileTheRestIsMade) {
    QMdiArea area;
    area.resize(1000, 750);
    area.show();
    const ReportRunWindows run = start(area);
    QPointer<ReportJob> job = run.job;
    SpoolPreview* preview = run.preview;
    ASSERT_TRUE(waitFor([&] { return preview->isVisible() && preview->pageCount() == 1; }));
    // The run waits behind its first page: the preview shows it before the end.
    EXPECT_TRUE(job->isRunning());
    EXPECT_FALSE(preview->spool().finished());
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList().front()->windowTitle(), QStringLiteral("Ceník"));
    // The ellipsis marks a total that is not yet final; after the run ends it disappears, as
    // checked below.
    EXPECT_EQ(preview->pageText(), QStringLiteral(" Strana 1 z 1… "));
    EXPECT_EQ(run.progress->pagesText(), QStringLiteral("1"));
    // Export stays disabled until the whole report is spooled.
    EXPECT_FALSE(preview->findChild<QAction*>(QStringLiteral("Export"))->isEnabled());
    // Screenshots are saved only when the variable names a folder; otherwise nothing is written.
    if (const QByteArray dir = qgetenv("VITRANT_PICTURES"); !dir.isEmpty()) {
        preview->window()->grab().save(QString::fromLocal8Bit(dir) + "/preview-first.png");
        run.progress->grab().save(QString::fromLocal8Bit(dir) + "/progress.png");
    }

    // One permit is enough, because only the first page acquires it.
    m_gate.release(1);
    ASSERT_TRUE(waitFor([&] { return preview->spool().finished() && !job->isRunning(); }));
    const int pages = preview->spool().pageCount();
    EXPECT_GE(pages, 3);
    EXPECT_EQ(preview->pageCount(), pages);
    EXPECT_EQ(preview->pageText(), QStringLiteral(" Strana 1 z %1 ").arg(pages));
    EXPECT_TRUE(preview->findChild<QAction*>(QStringLiteral("Export"))->isEnabled());
    preview->setCurrentPage(pages);
    EXPECT_EQ(preview->currentPage(), pages);
    if (const QByteArray dir = qgetenv("VITRANT_PICTURES"); !dir.isEmpty())
        area.grab().save(QString::fromLocal8Bit(dir) + "/preview-last.png");
}

TEST_F(SpoolPreviewTest, StornoStopsTheRunAndClosesThePreview) {
    QMdiArea area;
    area.show();
    const ReportRunWindows run = start(area);
    QPointer<SpoolPreview> preview = run.preview;
    QPointer<ReportProgress> progress = run.progress;
    ASSERT_TRUE(waitFor([&] { return preview->pageCount() == 1; }));
    // Storno is clicked while the job is held. The gate must still be released, or the job would
    // stay blocked on its first page.
    progress->cancelButton()->click();
    m_gate.release(1);
    // QPointer becomes null once the preview object is deleted.
    ASSERT_TRUE(waitFor([&] { return preview.isNull(); }));
    // The progress window goes away by deferred deletion, so those events are delivered before
    // checking it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(progress.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}
