#pragma once

// A report of one picture (a chart) on a landscape page: printed, previewed
// and exported like every other report.

#include "RenderedReport.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace reports {

// The resolution pictures are made at for printing.
constexpr int PictureDpi = 300;

// The largest size in millimetres of a picture of the given shape that fits
// the landscape page's body; a shape without area counts as 16:9.
QSizeF PictureSizeMm(QSizeF shape);
// The same in pixels at PictureDpi: the size to draw the picture at.
QSize PicturePixels(QSizeF shape);

// The picture under the title in the page's header, at PictureSizeMm of its
// shape. The picture travels inside the report (as PNG), so the report
// needs no file.
RenderedReport PictureReport(const QString& title, const QImage& picture);

} // namespace reports
