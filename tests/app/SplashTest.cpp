/*
 * Checks the start-up splash window: its frameless, always-on-top window flags, its size and its
 * centring on the primary screen, and that its lower left strip starts as an unchanged copy of the
 * splash picture and changes once a status text is set.
 */
#include "app/Splash.h"
#include "widgets/ImageList.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// The lower left corner of the window, where the progress line stands.
QImage statusArea(app::TSplash& splash) {
    return splash.grab(QRect(0, splash.height() - 30, 250, 30)).toImage();
}

TEST(SplashTest, BorderlessOnTopCentredWithoutBackgroundErase) {
    app::TSplash splash;

    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(splash.size(), QSize(470, 265));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    // The centres may differ by one pixel in Manhattan distance, which leaves room for rounding
    // when a size is centred on the screen.
    EXPECT_LE((splash.geometry().center() - screenCentre).manhattanLength(), 1);
}

TEST(SplashTest, ProgressLineIsEmptyAtFirstAndShowsTheStatusText) {
    app::TSplash splash;
    splash.show();
    const QImage picture =
        widgets::SplashPicture().copy(QRect(0, splash.height() - 30, 250, 30)).toImage();
    EXPECT_TRUE(splash.status().isEmpty());
    // The picture is converted to the grab's own format, so QImage equality compares pixels and
    // not two formats.
    EXPECT_EQ(statusArea(splash), picture.convertToFormat(statusArea(splash).format()));

    splash.SetStatus(QStringLiteral("Konektuji se k databázi..."));

    EXPECT_EQ(splash.status(), QStringLiteral("Konektuji se k databázi..."));
    EXPECT_NE(statusArea(splash), picture.convertToFormat(statusArea(splash).format()));
}

} // namespace
