/*
 * Draws one image centred in the widget, caching a copy scaled to the screen's real pixels.
 * setPicture and resizeEvent both drop that cached pixmap, and paintEvent rebuilds it only when it
 * is missing or its pixel size no longer matches pictureRect.
 */
#include "widgets/PictureView.h"

#include <QPainter>

namespace widgets {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    // The view paints all of itself: nothing of an earlier page or picture
    // can show through.
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureView::setPicture(const QImage& picture) {
    m_picture = picture;
    m_scaled = QPixmap();
    update();
}

QSize PictureView::sizeHint() const {
    return m_picture.isNull() ? QSize(200, 150) : m_picture.size().boundedTo(QSize(640, 480));
}

QRect PictureView::pictureRect() const {
    if (m_picture.isNull())
        return QRect();
    QSize size = m_picture.size();
    // Only a picture larger than the widget is scaled. For example, an 800x600 picture in a
    // 400x400 widget becomes 400x300 with its top-left at (0, 50), while a 300x200 picture keeps
    // its size.
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QPoint topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
    return QRect(topLeft, size);
}

void PictureView::resizeEvent(QResizeEvent* event) {
    m_scaled = QPixmap();
    QWidget::resizeEvent(event);
}

void PictureView::paintEvent(QPaintEvent*) {
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // With a ratio of 2, a 400x300 target needs an 800x600 pixmap. When that equals the picture's
    // own size, the picture is used without rescaling.
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    if (m_scaled.isNull() || m_scaled.size() != pixels) {
        m_scaled = QPixmap::fromImage(pixels == m_picture.size()
                                          ? m_picture
                                          : m_picture.scaled(pixels, Qt::IgnoreAspectRatio,
                                                             Qt::SmoothTransformation));
        // The pixmap's ratio makes drawPixmap cover the target's logical size rather than its
        // pixel size.
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), m_scaled);
}

} // namespace widgets
