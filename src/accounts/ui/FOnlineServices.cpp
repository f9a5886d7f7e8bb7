/*
 * Shows the distributor's portal in an embedded web view with a status line under it. Create reads
 * the online login of the logged-in user's account and refuses, with a message, when there is none
 * or when starting the browser would end the program. Otherwise the constructor builds the view
 * and status bar, wires the load signals to the progress bar and starts by posting the login form.
 * The window is returned without a parent, for the caller to place.
 */
#include "accounts/ui/FOnlineServices.h"

#include "accounts/Session.h"
#include "platform/EmbeddedBrowser.h"
#include "util/UserMessages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace accounts {

namespace {

// The portal's pages in silent mode: what their scripts write to the console
// (their errors included) goes nowhere, neither to a dialog nor to the
// program's standard error.
class SilentPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // The empty override drops every console message the page's scripts write, errors included.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
};

} // namespace

TFOnlineServices::TFOnlineServices(const OnlineLoginRequest& request, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FOnlineServices"));
    setWindowTitle(QStringLiteral("Online služby"));

    m_browser = new QWebEngineView(this);
    m_browser->setObjectName(QStringLiteral("WebBrowser"));
    // The page is a child of the view, so it is destroyed with it.
    m_browser->setPage(new SilentPage(m_browser));

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false); // the child window's frame resizes it
    // The status text is the portal's base address after a leading space.
    m_statusText = new QLabel(QLatin1Char(' ') + request.baseUrl, m_statusBar);
    m_statusText->setObjectName(QStringLiteral("StatusText"));
    m_statusBar->addWidget(m_statusText, 1);
    m_progress = new QProgressBar(m_statusBar);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(150);
    m_progress->setRange(0, 100);
    // The progress bar stays hidden until a load starts.
    m_progress->hide();
    m_statusBar->addPermanentWidget(m_progress);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_browser, 1);
    layout->addWidget(m_statusBar);

    // Each load resets the bar to 0 and shows it; progress fills it from 0 to 100, and the end of
    // the load, success or not, hides it.
    connect(m_browser, &QWebEngineView::loadStarted, this, [this] {
        m_progress->setValue(0);
        m_progress->show();
    });
    connect(m_browser, &QWebEngineView::loadProgress, this,
            [this](int percent) { m_progress->setValue(percent); });
    connect(m_browser, &QWebEngineView::loadFinished, this, [this] { m_progress->hide(); });

    // The first page is a POST of the request's body with the online login content type, so the
    // portal receives the credentials as a form.
    QWebEngineHttpRequest login(request.url, QWebEngineHttpRequest::Post);
    login.setHeader(QByteArrayLiteral("Content-Type"), OnlineLoginContentType);
    login.setPostData(request.body);
    m_browser->load(login);
}

TFOnlineServices::~TFOnlineServices() = default;

TFOnlineServices* TFOnlineServices::Create(const widgets::WindowContext& context) {
    // The lookup uses the session's RuId, the account of the logged-in user.
    const std::optional<OnlineLoginRequest> request =
        ReadOnlineLogin(*context.database, context.user->RuId);
    if (!request) {
        util::userMessages().information(OnlineServicesNotAvailableText());
        return nullptr;
    }
    // The browser check runs on the program's own arguments, before any web view is created.
    if (platform::BrowserWouldEndTheProgram(
            platform::CurrentBrowserStartConditions(QCoreApplication::arguments()))) {
        util::userMessages().warning(OnlineServicesAsRootText());
        return nullptr;
    }
    return new TFOnlineServices(*request);
}

} // namespace accounts
