/*
 * Tests the preview window for a finished price list report. ShowReportPreview places the preview
 * in a QMdiArea as a maximized child window. Its page counter and tool bar actions drive page
 * navigation and zoom, and exportTo chooses the output format from the file suffix. Each test
 * first adds goods to the catalog fixture and then runs the report, so the number of goods sets
 * how many pages there are.
 */
#include "reports/ReportFixture.h"

#include "reports/PriceList.h"
#include "reports/ReportError.h"
#include "reports/ui/ReportPreview.h"
#include "support/QtPrinters.h"

#include "support/ToolBarPictures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewWidget>

using namespace reports;

class ReportPreviewTest : public reporttest::CatalogFixture {
protected:
    // Adds goods with codes starting at 1000, then runs the price list for the fixture account on
    // the fixture database. For example, goods = 3 adds codes 1000 to 1002, and the third argument
    // of each row is 10 + index.
    RenderedReport priceList(int goods) {
        for (int i = 0; i < goods; ++i)
            addGoods(1000 + i, QStringLiteral("Položka %1").arg(i), 10, 10 + i, 21);
        PriceListParams p;
        p.podm = PriceListCondition(reporttest::CatalogSql(m_ruId));
        p.volne = 1;
        p.prir = 1.1;
        p.ruId = m_ruId;
        return PriceListReport(p).run(*m_db);
    }
};

TEST_F(ReportPreviewTest, OpensAsChildWindowWithTitleAndPages) {
    QMdiArea area;
    area.resize(1000, 800);
    area.show();
    // 150 added goods give at least three pages, which the page checks below rely on.
    ReportPreview* preview = ShowReportPreview(area, priceList(150));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Ceník"));
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList().front()->windowTitle(), QStringLiteral("Ceník"));
    EXPECT_TRUE(area.subWindowList().front()->isMaximized());

    const int pages = preview->pageCount();
    EXPECT_GE(pages, 3);
    EXPECT_EQ(preview->currentPage(), 1);
    // The page text carries the total, so between these checks only the current page number
    // changes.
    EXPECT_EQ(preview->pageText(), QStringLiteral(" Strana 1 z %1 ").arg(pages));

    preview->setCurrentPage(2);
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_EQ(preview->pageText(), QStringLiteral(" Strana 2 z %1 ").arg(pages));
    // A page past the end is clamped to the last page instead of being ignored.
    preview->setCurrentPage(pages + 5);
    EXPECT_EQ(preview->currentPage(), pages);
    // The navigation and zoom commands are on the tool bar.
    for (const char* name :
         {"Print", "Export", "ZoomIn", "ZoomOut", "FirstPage", "PriorPage", "NextPage", "LastPage"})
        EXPECT_TRUE(preview->findChild<QAction*>(QString::fromLatin1(name))) << name;
    // Each button shows a picture of its own.
    EXPECT_EQ(testsupport::ButtonsWithoutPicture(*preview), QStringList());
    // This counts tool buttons, not actions, so at least ten are expected even though eight
    // actions are named above.
    EXPECT_GE(testsupport::ToolButtonCount(*preview), 10);
    // The view is on the last page after the clamp above, so FirstPage must move it back to 1.
    preview->findChild<QAction*>(QStringLiteral("FirstPage"))->trigger();
    EXPECT_EQ(preview->currentPage(), 1);
    // The zoom is only compared with its earlier value, because no fixed step is assumed.
    const qreal zoom = preview->previewWidget()->zoomFactor();
    preview->findChild<QAction*>(QStringLiteral("ZoomIn"))->trigger();
    EXPECT_GT(preview->previewWidget()->zoomFactor(), zoom);
}

TEST_F(ReportPreviewTest, ANewPreviewReplacesTheOldOneOfTheSameTitle) {
    QMdiArea area;
    area.show();
    ShowReportPreview(area, priceList(2));
    // Both previews share the report title, so the second one takes the place of the first instead
    // of adding a window.
    ReportPreview* second = ShowReportPreview(area, priceList(0));
    QCoreApplication::processEvents();
    // The old subwindow is removed by deferred deletion, which processEvents alone does not carry
    // out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList().front()->widget(), second);
}

TEST_F(ReportPreviewTest, ExportsByTheFileSuffix) {
    ReportPreview preview(priceList(3));
    // Every supported suffix must give a non-empty file. A .doc path is expected to throw
    // ReportError instead.
    for (const char* name : {"c.pdf", "c.csv", "c.html", "c.txt", "c.png", "c.jpg"}) {
        const QString path = folder(QString::fromLatin1(name));
        preview.exportTo(path);
        EXPECT_GT(QFile(path).size(), 0) << name;
    }
    EXPECT_THROW(preview.exportTo(folder(QStringLiteral("c.doc"))), ReportError);
    QFile csv(folder(QStringLiteral("c.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("NAZEV;KOD_PRI;KOD_ZBO")));
    // This is the row of the goods with code 1002 added by priceList, and its second column is
    // empty.
    EXPECT_TRUE(text.contains(QStringLiteral("Položka 2;;1002;1;21;21;12;")));
}
