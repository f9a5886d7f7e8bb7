#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace app {

// The start-up window: the product picture with one line of progress text near
// its lower left corner. Borderless, always on top, centred on the screen.
class TSplash : public QWidget {
    Q_OBJECT
public:
    explicit TSplash(QWidget* parent = nullptr);

    // Shows the progress text and paints it at once, also while the caller
    // keeps the event loop busy.
    void SetStatus(const QString& text);
    const QString& status() const { return m_status; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void centreOnScreen();

    QPixmap m_picture;
    QString m_status;
};

} // namespace app
