/*
 * Saves grabbed pictures of widgets as numbered PNG files in one folder. Each write that succeeds
 * is added to the saved list, which moves the next number on. A failed write only adds to the
 * failure count and prints the path on stderr.
 */
#include "ScreenShots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

ScreenShots::ScreenShots(QString folder) : m_folder(std::move(folder)) {
    // m_first starts at 1, so a folder already holding three PNGs makes the next picture
    // 04-name.png.
    m_first += int(QDir(m_folder).entryList({QStringLiteral("*.png")}, QDir::Files).size());
}

bool ScreenShots::Save(QWidget& window, const QString& name) {
    // Layouts and lazily filled grids settle before the picture is taken.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString file =
        QStringLiteral("%1-%2.png").arg(m_first + m_saved.size(), 2, 10, QLatin1Char('0')).arg(name);
    const QString path = QDir(m_folder).filePath(file);
    const bool saved = window.grab().save(path);
    if (!saved) {
        ++m_failures;
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    // Only written files count, so a failed save leaves its number free for the next picture.
    m_saved << file;
    std::printf("%s  %dx%d  %s\n", qPrintable(file), window.width(), window.height(),
                qPrintable(window.windowTitle()));
    std::fflush(stdout);
    return true;
}
