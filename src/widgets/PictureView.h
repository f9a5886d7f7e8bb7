#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace widgets {

// Shows one picture centred on the widget's own background: at its natural
// size when it fits, otherwise scaled down smoothly to fit with its
// proportions kept. The scaled copy is made for the screen's real pixels, so
// the picture stays sharp on dense screens too. Transparent parts of the
// picture show the background.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    // A null image shows nothing.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    // The rectangle the picture is drawn into, in the widget's coordinates.
    QRect pictureRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
    QPixmap m_scaled; // the picture as drawn at the current size
};

} // namespace widgets
