#include "reports/PictureReport.h"
#include "reports/ReportError.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// The smallest rectangle holding every pixel of the colour.
QRect areaOf(const QImage& page, QRgb colour) {
    QRect area;
    for (int y = 0; y < page.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
            if ((line[x] & 0xffffff) == (colour & 0xffffff))
                area |= QRect(x, y, 1, 1);
    }
    return area;
}

} // namespace

// A picture drawn at its print size lands on the one page of its report at
// that size, whatever its shape: wide pictures fill the width, squarer ones
// the height the page leaves.
TEST(PictureReport, ThePictureFillsItsPlaceOnOnePage) {
    constexpr int Dpi = 100;
    const QRgb blue = qRgb(20, 60, 200);
    for (const QSizeF shape : {QSizeF(1200, 500), QSizeF(600, 600)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(shape.width()).arg(shape.height()).toStdString());
        const QSize pixels = PicturePixels(shape);
        const QSizeF mm = PictureSizeMm(shape);
        ASSERT_EQ(pixels.width(), qRound(mm.width() / 25.4 * PictureDpi));
        EXPECT_LE(mm.width(), 267.0);
        EXPECT_LE(mm.height(), 150.0);
        QImage picture(pixels, QImage::Format_RGB32);
        picture.fill(blue);

        const RenderedReport report = PictureReport(QStringLiteral("Obrat s DPH"), picture);
        EXPECT_EQ(report.headerText(1, 1), QStringLiteral("Obrat s DPH"));
        const QImage page = report.pageImage(1, Dpi);
        EXPECT_THROW(report.pageImage(2, Dpi), ReportError);
        const QRect area = areaOf(page, blue);
        ASSERT_FALSE(area.isEmpty());
        EXPECT_NEAR(area.width(), mm.width() / 25.4 * Dpi, 3);
        EXPECT_NEAR(area.height(), mm.height() / 25.4 * Dpi, 3);
        EXPECT_TRUE(page.rect().contains(area));
    }
    // A picture without area (a chart never laid out) takes the screen's shape.
    EXPECT_EQ(PictureSizeMm(QSizeF()), PictureSizeMm(QSizeF(16, 9)));
}
