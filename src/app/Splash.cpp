/*
 * Builds the borderless start-up window, sized to the splash picture and centred on its screen
 * when constructed. Each paint draws the picture, then the status text in bold dark grey, 12
 * pixels in from the left and with its baseline 12 pixels above the bottom edge. SetStatus
 * repaints at once and then processes pending events, so new text appears even during long
 * start-up work.
 */
#include "Splash.h"

#include "widgets/ImageList.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScreen>

namespace app {

namespace {
constexpr int StatusLeft = 12;
constexpr int StatusBottomMargin = 12;
} // namespace

TSplash::TSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(widgets::SplashPicture()) {
    // The picture covers the whole window: no background erase before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(m_picture.size());
    centreOnScreen();
}

void TSplash::centreOnScreen() {
    const QScreen* display = screen();
    // The window has no screen yet, so it keeps its default position.
    if (!display)
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(display->geometry().center());
    move(frame.topLeft());
}

void TSplash::SetStatus(const QString& text) {
    m_status = text;
    repaint();
    QCoreApplication::processEvents();
}

void TSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    if (m_status.isEmpty())
        return;
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawText(StatusLeft, height() - StatusBottomMargin, m_status);
}

} // namespace app
