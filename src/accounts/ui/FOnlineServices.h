#pragma once

#include "accounts/OnlineServices.h"
#include "widgets/WindowContext.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWebEngineView;

namespace accounts {

// "Online služby": the distributor's portal in an embedded browser that fills
// the window, and below it a status line with the portal's address and, while
// a page loads, its progress. It opens on the portal's login page, requested
// with the account's credentials as a form POST (see OnlineLoginRequest).
class TFOnlineServices : public QWidget {
    Q_OBJECT
public:
    explicit TFOnlineServices(const OnlineLoginRequest& request, QWidget* parent = nullptr);
    ~TFOnlineServices() override;

    // What the command opens for the logged-in user's account: the window, or
    // nullptr after telling the user that the account has no online address
    // or that the browser cannot start here.
    static TFOnlineServices* Create(const widgets::WindowContext& context);

    // The size the window opens at in the frame.
    QSize sizeHint() const override { return QSize(900, 600); }

    QWebEngineView* WebBrowser() const { return m_browser; }
    QStatusBar* StatusBar() const { return m_statusBar; }
    QLabel* StatusText() const { return m_statusText; }
    QProgressBar* ProgressBar() const { return m_progress; }

private:
    QWebEngineView* m_browser = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace accounts
