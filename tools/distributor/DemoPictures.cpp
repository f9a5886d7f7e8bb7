#include "distributor/DemoPictures.h"

#include "distributor/DemoRandom.h"

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <stdexcept>

namespace distributor {

namespace {

constexpr int PictureSize = 96;

// A shaded disc on a two-colour gradient: cheap to make, clearly different per seed.
QImage makePicture(DemoRandom& random) {
    const QColor top = QColor::fromHsv(random.below(360), 60, 240);
    const QColor bottom = QColor::fromHsv(random.below(360), 90, 160);
    const QColor disc = QColor::fromHsv(random.below(360), 200, 220);
    const double cx = random.between(30, 66), cy = random.between(30, 66);
    const double radius = random.between(16, 30);
    QImage image(PictureSize, PictureSize, QImage::Format_RGB32);
    for (int y = 0; y < PictureSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double t = double(y) / (PictureSize - 1);
        for (int x = 0; x < PictureSize; ++x) {
            const double distance = std::hypot(x - cx, y - cy);
            if (distance < radius) {
                const double light = 1.0 - 0.5 * distance / radius;
                line[x] = qRgb(int(disc.red() * light), int(disc.green() * light),
                               int(disc.blue() * light));
            } else {
                line[x] = qRgb(int(top.red() * (1 - t) + bottom.red() * t),
                               int(top.green() * (1 - t) + bottom.green() * t),
                               int(top.blue() * (1 - t) + bottom.blue() * t));
            }
        }
    }
    return image;
}

} // namespace

std::vector<QString> MakeDemoPictures(int count, quint64 seed) {
    DemoRandom random(seed ^ 0x70696374ULL);
    std::vector<QString> pictures;
    pictures.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!makePicture(random).save(&buffer, "JPEG", 85))
            throw std::runtime_error(
                "JPEG pictures cannot be written: the Qt JPEG plugin is missing");
        pictures.push_back(QString::fromLatin1(jpeg.toBase64()));
    }
    return pictures;
}

} // namespace distributor
