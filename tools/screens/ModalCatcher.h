#pragma once

// Catches every modal window the program shows while a tour runs: it is saved
// as a picture and then ended, so that nothing waits for a user.

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;
class ScreenShots;

class ModalCatcher : public QObject {
public:
    explicit ModalCatcher(ScreenShots& shots);

    // What to do with the expected modal window before it is ended (grab its
    // pages, say). Any other modal window is saved as it is and answered No.
    using Visit = std::function<void(QWidget& modal)>;
    // Runs `open`, which shows a modal window, visits that window and ends it.
    // True when a modal window was shown.
    bool Around(const std::function<void()>& open, const Visit& visit);

private:
    void look();
    void end(QWidget& modal);

    ScreenShots& m_shots;
    QTimer m_timer;
    Visit m_visit;
    bool m_visited = false;
    bool m_busy = false;
};
