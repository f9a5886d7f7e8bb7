/*
 * Sizes a chart picture to fit the body of a landscape A4 page and wraps it in a RenderedReport.
 * The PNG is carried in a data URI, the header shows the title and the footer shows the page
 * number. PictureSizeMm is the shared measure: PicturePixels turns it into the pixel size to draw
 * at, and PictureReport turns it into the HTML width and height the text layout uses.
 */
#include "reports/PictureReport.h"

#include <QBuffer>
#include <QByteArray>

namespace reports {

namespace {

// The landscape A4 page's body (15 mm margins), less room for the header
// and the footer lines.
constexpr qreal BodyWidthMm = 297.0 - 2 * 15.0;
constexpr qreal BodyHeightMm = 210.0 - 2 * 15.0 - 30.0;
constexpr qreal MmPerInch = 25.4;
// The text layout measures pictures in pixels of 96 per inch.
constexpr qreal LayoutDpi = 96.0;

} // namespace

QSizeF PictureSizeMm(QSizeF shape) {
    // A shape with no area would divide by zero below, so it falls back to 16:9.
    if (shape.width() <= 0 || shape.height() <= 0)
        shape = QSizeF(16, 9);
    // Fit to the width first, then to the height if that overflows. Example: 16:9 gives 267 ×
    // 150.19 mm, which is taller than 150, so the result becomes 266.67 × 150 mm.
    QSizeF size(BodyWidthMm, BodyWidthMm * shape.height() / shape.width());
    if (size.height() > BodyHeightMm)
        size = QSizeF(BodyHeightMm * shape.width() / shape.height(), BodyHeightMm);
    return size;
}

QSize PicturePixels(QSizeF shape) {
    const QSizeF mm = PictureSizeMm(shape);
    // Example at 300 dpi: 267 mm becomes round(267 / 25.4 × 300) = 3154 pixels.
    return QSize(qRound(mm.width() / MmPerInch * PictureDpi),
                 qRound(mm.height() / MmPerInch * PictureDpi));
}

RenderedReport PictureReport(const QString& title, const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QSizeF mm = PictureSizeMm(picture.size());
    const QString html =
        QStringLiteral("<html><body><p align=\"center\"><img src=\"data:image/png;base64,%1\" "
                       "width=\"%2\" height=\"%3\"></p></body></html>")
            .arg(QString::fromLatin1(png.toBase64()))
            .arg(qRound(mm.width() / MmPerInch * LayoutDpi))
            .arg(qRound(mm.height() / MmPerInch * LayoutDpi));
    RenderedReport::PageTexts texts;
    texts.headerTemplate = QStringLiteral("{{title}}");
    texts.footerTemplate = QStringLiteral("Strana {{page}} z {{pages}}");
    texts.values[QStringLiteral("title")] = title;
    // No query rows are passed, so csvText of this report is empty.
    return RenderedReport(title, html, std::move(texts), true, {});
}

} // namespace reports
