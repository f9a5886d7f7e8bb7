/*
 * Draws a small pool of product pictures with QPainter and turns each into Base64 JPEG text.
 * MakeDemoPictures runs one DemoRandom through all the pictures in turn, and makePicture takes
 * exactly five numbers from it per picture. Picture i therefore uses numbers 5i to 5i+4 of the
 * stream, and its look depends only on the seed and its position.
 */
#include "distributor/DemoPictures.h"

#include "distributor/DemoRandom.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <stdexcept>

namespace distributor {

namespace {

// The shape and label coordinates below are fixed pixel values laid out for this size; changing it
// alone only resizes the canvas and the background gradient.
constexpr int PictureSize = 240;

// A product as a supplier photographs it: a box, a bottle or a tube in its
// colours with a white label, on a light background with a shadow. Drawn from
// shapes only (no text: the simulator has no fonts), different per seed.
QImage makePicture(DemoRandom& random) {
    // Hue covers the whole circle, saturation is 110..179 and value 140..199, so the body colours
    // stay fairly saturated and mid-bright.
    const QColor colour =
        QColor::fromHsv(random.below(360), 110 + random.below(70), 140 + random.below(60));
    const QColor stripe = QColor::fromHsv(random.below(360), 160, 190);
    // The five draws happen in this order (three for the body colour, one for the stripe hue, one
    // for the kind), so reordering or adding a draw changes every picture made from a seed.
    const int kind = random.below(3);
    QImage image(PictureSize, PictureSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, PictureSize);
    background.setColorAt(0, QColor(250, 250, 250));
    background.setColorAt(1, QColor(215, 218, 222));
    // Painting order is background, shadow, body, label, because each layer covers the one before
    // it.
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QRectF(50, 196, 140, 18)); // shadow

    // The gradient runs across the width, with a light band at 35%, so the body looks like a lit,
    // rounded object.
    QLinearGradient body(0, 0, PictureSize, 0);
    body.setColorAt(0, colour.darker(130));
    body.setColorAt(0.35, colour.lighter(115));
    body.setColorAt(1, colour.darker(150));
    QPainterPath shape;
    QRectF label;
    switch (kind) {
    case 0: // box
        shape.addRoundedRect(QRectF(60, 40, 120, 165), 6, 6);
        label = QRectF(70, 95, 100, 60);
        break;
    case 1: // bottle with a cap
        shape.addRoundedRect(QRectF(75, 70, 90, 135), 22, 22);
        // The cap is added to the same path, so the body and cap are filled with one gradient in a
        // single drawPath.
        shape.addRect(QRectF(100, 45, 40, 30));
        label = QRectF(80, 110, 80, 55);
        break;
    default: // tube lying on the ground
        // The tube is a trapezoid 22 pixels tall on the left and 70 on the right, with a square
        // cap attached at x 175.
        shape.moveTo(35, 150);
        shape.lineTo(175, 120);
        shape.lineTo(175, 190);
        shape.lineTo(35, 172);
        shape.closeSubpath();
        shape.addRoundedRect(QRectF(175, 140, 30, 30), 4, 4);
        label = QRectF(80, 140, 70, 32);
        break;
    }
    painter.setBrush(body);
    painter.drawPath(shape);
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRoundedRect(label, 4, 4);
    painter.setBrush(stripe);
    // The stripe starts a quarter of the label height above its bottom. For the box label (top 95,
    // height 60) it runs from y 140 and is 7.5 pixels tall.
    painter.drawRect(QRectF(label.left(), label.bottom() - label.height() / 4, label.width(),
                            label.height() / 8));
    painter.setBrush(colour.darker(120));
    // For the box label the mark is a 20-pixel circle at (78, 101). The two grey bars start at x
    // 104, at y 103 and 114, each 56 wide and 5 tall.
    const double mark = label.height() / 3;
    painter.drawEllipse(QRectF(label.left() + 8, label.top() + 6, mark, mark));
    painter.setBrush(QColor(120, 120, 120));
    for (int line = 0; line < 2; ++line)
        painter.drawRect(QRectF(label.left() + 14 + mark, label.top() + 8 + line * mark * 0.55,
                                label.width() - 24 - mark, mark * 0.25));
    // Painting on the image has to stop before it is returned and saved.
    painter.end();
    return image;
}

} // namespace

std::vector<QString> MakeDemoPictures(int count, quint64 seed) {
    // A constant is mixed into the seed, so the picture stream starts at a different state than a
    // generator seeded with the plain seed.
    DemoRandom random(seed ^ 0x70696374ULL);
    std::vector<QString> pictures;
    pictures.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // The quality is 85. A false result means no JPEG writer is available, and the whole pool
        // fails instead of containing empty pictures.
        if (!makePicture(random).save(&buffer, "JPEG", 85))
            throw std::runtime_error(
                "JPEG pictures cannot be written: the Qt JPEG plugin is missing");
        // Base64 output is ASCII, so reading it as Latin-1 loses nothing.
        pictures.push_back(QString::fromLatin1(jpeg.toBase64()));
    }
    return pictures;
}

} // namespace distributor
