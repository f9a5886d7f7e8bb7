// "Online služby" in the program's frame, opened as the main command opens it,
// against a portal on 127.0.0.1 that records what the browser asks it.

#include "accounts/ui/FOnlineServices.h"

#include "accounts/RemoteAccount.h"
#include "accounts/Session.h"
#include "app/WindowRegistry.h"
#include "db/Transaction.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "util/UserMessages.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// Polls the event loop until `done` holds; false when it did not within the
// time (a failure, never a measurement).
template <class Done>
bool waitFor(Done done, int milliseconds = 60000) {
    // The condition is tested before the deadline, so a `done` that already holds returns true at
    // once, even with a zero time.
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // WaitForMoreEvents lets each round block for up to 20 ms when nothing is queued, so the
        // loop does not spin; the deadline checked above bounds the whole wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A portal of one page. Every request is recorded as it came (its head and
// body); the login page's answer can be held back until released, so that a
// test sees the window while the page loads.
class Portal : public QObject {
public:
    // A request is recorded only once its whole body has arrived; `head` stays raw so that tests
    // can search it byte for byte for the password.
    struct Request {
        QByteArray head; // request line and header lines
        // `method` and `target` come from the request line; `contentType` stays empty when the
        // request sent no Content-Type header.
        QByteArray method, target, contentType;
        QByteArray body;
    };

    Portal() {
        // Each accepted socket feeds its readyRead into read(); the loop drains every pending
        // connection, since one newConnection signal can stand for several.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(*socket); });
        });
        // Port 0 lets the system pick a free port on loopback, which baseUrl() reads back through
        // serverPort().
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString baseUrl() const {
        // The trailing slash keeps relative names under /portal/: the first test expects the
        // page's address to be exactly this plus "LoginPage.jsp".
        return QStringLiteral("http://127.0.0.1:%1/portal/").arg(m_server.serverPort());
    }
    const QList<Request>& requests() const { return m_requests; }
    // The match is a prefix of the target, so a login request carrying a query string, such as
    // "/portal/LoginPage.jsp?x=1", is counted too, and the tests still see it.
    QList<Request> loginRequests() const {
        QList<Request> found;
        for (const Request& r : m_requests)
            if (r.target.startsWith("/portal/LoginPage.jsp"))
                found << r;
        return found;
    }

    // Must be set before the login request arrives; read() then parks that socket in m_held
    // instead of answering.
    bool holdLoginPage = false;
    // The QPointer turns null if the held socket is destroyed, so holding() also becomes false
    // when the browser drops the connection.
    bool holding() const { return !m_held.isNull(); }
    void release() {
        // The held socket gets the 200 page; with nothing held, release() only clears.
        if (QTcpSocket* socket = m_held.data())
            answer(*socket, true);
        m_held.clear();
    }

private:
    // Bytes gather per socket in m_buffers until the blank line and Content-Length body bytes are
    // present; an early return keeps the partial buffer for the next readyRead.
    void read(QTcpSocket& socket) {
        QByteArray& data = m_buffers[&socket];
        data += socket.readAll();
        // `end` is where "\r\n\r\n" begins, so the body starts at end + 4.
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        request.head = data.left(end);
        qsizetype length = 0;
        // Splitting on '\n' leaves a '\r' at the end of each line, which the trimmed() calls below
        // remove.
        const QList<QByteArray> lines = request.head.split('\n');
        // "POST /portal/LoginPage.jsp HTTP/1.1" gives method "POST" and target
        // "/portal/LoginPage.jsp"; value() yields an empty array for any missing part.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            // Header names are lowercased before comparison because HTTP names are
            // case-insensitive.
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // Without a Content-Length header `length` stays 0, so a GET is complete at its blank
            // line.
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "content-type")
                request.contentType = value;
        }
        // Example: a head ending at offset 100 with Content-Length 30 needs 100 + 4 + 30 = 134
        // buffered bytes before the request counts.
        if (data.size() < end + 4 + length)
            return;
        request.body = data.mid(end + 4, length);
        // Every answer closes its connection, so each socket carries one request and its buffer
        // can go.
        m_buffers.remove(&socket);
        m_requests << request;
        const bool login = request.target.startsWith("/portal/LoginPage.jsp");
        if (login && holdLoginPage)
            m_held = &socket;
        else
            answer(socket, login);
    }

    // Only the login page gets 200 with the titled HTML; any other path, such as an icon the
    // browser asks for, gets a 404 with an empty body.
    static void answer(QTcpSocket& socket, bool page) {
        const QByteArray body =
            page ? QStringLiteral("<html><head><title>Portál VITRANT</title></head>"
                                  "<body><h1>Vítejte</h1></body></html>")
                       .toUtf8()
                 : QByteArray();
        // Content-Length counts the UTF-8 bytes of the body, not its characters; "Portál" and
        // "Vítejte" take more bytes than letters.
        socket.write(QByteArray(page ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                     "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Together with "Connection: close", closing after the write makes the browser open a
        // fresh connection for each request, which keeps read() to one request per socket.
        socket.disconnectFromHost();
    }

    QTcpServer m_server;
    // Keyed by socket pointer; an entry lives only until its request is complete.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
    QPointer<QTcpSocket> m_held;
};

// Each test gets its own settings folder, a database with one account holding the login and
// password, and a shown MDI area whose registry knows the program's windows.
class FOnlineServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The browser's processes run sandboxed, which Chromium refuses as root
        // (tests in containers and CI); without a display it draws in software.
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Flags already present in the environment are kept; only an empty value is replaced.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    void SetUp() override {
        // Settings and XDG_CONFIG_HOME are redirected before anything reads them, so no test
        // touches the user's real configuration.
        testsupport::KeepSettingsIn(settingsDir.path());
        // The key of stored passwords stays in the test's folder.
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
        util::setUserMessages(&messages);
        database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("online.fdb")));
        ruId = testsupport::AddAccount(*database, QStringLiteral("Ordinace Na Rohu"));
        {
            db::Transaction transaction(*database);
            // The login and password contain &, = and +, so the body check fails if the form
            // fields are not escaped.
            accounts::StoreRemoteLogin(transaction, ruId, login, password);
            transaction.commit();
        }
        // The context carries this user, logged into the account just stored.
        user.Logged = true;
        user.RuId = ruId;
        user.LuId = 1;
        widgets::WindowContext context;
        context.database = database.get();
        context.user = &user;
        // A fixed, shown size gives the subwindows real geometry and makes activation observable.
        area = std::make_unique<QMdiArea>();
        area->resize(1000, 700);
        area->show();
        registry = std::make_unique<app::WindowRegistry>(*area, context);
        app::RegisterProgramWindows(*registry);
    }

    void TearDown() override {
        // The area goes first, so its open windows close while the registry and database still
        // exist.
        area.reset();
        registry.reset();
        database.reset();
        util::setUserMessages(nullptr);
        // Unset so that the next test's SetUp sets it again to its own folder.
        qunsetenv("XDG_CONFIG_HOME");
    }

    // A null QVariant writes SQL NULL and an empty QString writes an empty text; the last test
    // uses both.
    void setOnlineUrl(const QVariant& url) {
        testsupport::Exec(*database,
                          QStringLiteral("update USER_REMOTE set ONLINE_URL = :u where ID = :id"),
                          {{"u", url}, {"id", ruId}});
    }

    // The main command's way in.
    accounts::TFOnlineServices* open() {
        // Opening by the action's name goes the same way as the main command; a null result means
        // the window did not open.
        QWidget* w = registry->Open(QStringLiteral("ActionRunOnlineServices"));
        QApplication::processEvents();
        return dynamic_cast<accounts::TFOnlineServices*>(w);
    }

    // The window's page has loaded: its title is the portal's and the progress
    // bar has gone.
    static bool loaded(accounts::TFOnlineServices& w) {
        // Both conditions are needed: the title can arrive while the page is still loading and the
        // progress bar still shows.
        return w.WebBrowser()->title() == QStringLiteral("Portál VITRANT") &&
               w.ProgressBar()->isHidden();
    }

    const QString login = QStringLiteral("novák&syn");
    const QString password = QStringLiteral("tajné=heslo&x+1");
    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    util::RecordingUserMessages messages;
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    std::unique_ptr<QMdiArea> area;
    std::unique_ptr<app::WindowRegistry> registry;
    Portal portal;
    int ruId = 0;
};

TEST_F(FOnlineServicesTest, LoginPageIsPostedWithTheCredentialsInTheBodyNeverInTheAddress) {
    setOnlineUrl(portal.baseUrl());
    // Holding the login page keeps the window mid-load, so the test can see the progress bar
    // before the page arrives.
    portal.holdLoginPage = true;
    accounts::TFOnlineServices* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Online služby"));
    // The status text is a leading space followed by the account's address.
    EXPECT_EQ(w->StatusText()->text(), QLatin1Char(' ') + portal.baseUrl());
    EXPECT_TRUE(messages.shown().empty());

    // While the portal has not answered, the page loads and its progress shows.
    ASSERT_TRUE(waitFor([&] { return portal.holding(); }));
    ASSERT_TRUE(waitFor([&] { return !w->ProgressBar()->isHidden(); }));
    portal.release();
    ASSERT_TRUE(waitFor([&] { return loaded(*w); }));

    const QList<Portal::Request> logins = portal.loginRequests();
    // Exactly one login request: the window asks for the page once.
    ASSERT_EQ(logins.size(), 1);
    const Portal::Request& request = logins.front();
    EXPECT_EQ(request.method.toStdString(), "POST");
    EXPECT_EQ(request.target.toStdString(), "/portal/LoginPage.jsp");
    EXPECT_EQ(request.contentType.toStdString(), "application/x-www-form-urlencoded");
    // A form-encoded body is ASCII, so Latin-1 reads it unchanged; FullyDecoded must then give
    // back the exact login and password, which proves & = + were escaped.
    const QUrlQuery form(QString::fromLatin1(request.body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("userName"), QUrl::FullyDecoded).toStdString(),
              login.toStdString());
    EXPECT_EQ(form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded).toStdString(),
              password.toStdString());

    // No address the browser asked for, nor any request's head, nor the address
    // the page shows or its history, carries the password in any form.
    const QByteArray encoded = QUrl::toPercentEncoding(password.toUtf8());
    for (const Portal::Request& r : portal.requests()) {
        EXPECT_FALSE(r.head.contains("password")) << r.head.toStdString();
        EXPECT_FALSE(r.head.contains(encoded)) << r.head.toStdString();
        EXPECT_FALSE(r.head.contains(password.toUtf8())) << r.head.toStdString();
    }
    // The shown address is the bare page address with no query.
    EXPECT_EQ(w->WebBrowser()->url().toString().toStdString(),
              (portal.baseUrl() + QStringLiteral("LoginPage.jsp")).toStdString());
    const QList<QWebEngineHistoryItem> history = w->WebBrowser()->page()->history()->items();
    // A non-empty history makes sure the loop below checks at least one entry.
    ASSERT_FALSE(history.isEmpty());
    for (const QWebEngineHistoryItem& item : history)
        EXPECT_FALSE(item.url().hasQuery()) << item.url().toString().toStdString();
}

// One window: a second command brings it forward, even when the account's
// address changed meanwhile; closing it frees it, and the next command reads
// the account again.
TEST_F(FOnlineServicesTest, OneWindowBroughtForwardUntilItCloses) {
    setOnlineUrl(portal.baseUrl());
    accounts::TFOnlineServices* first = open();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitFor([&] { return loaded(*first); }));

    // If a second open read the account again, the status text and the count of login requests
    // would change; port 9 is never answered.
    setOnlineUrl(QStringLiteral("http://127.0.0.1:9/jinde/"));
    // Another active subwindow makes the bring-forward observable.
    auto* other = new QWidget;
    area->addSubWindow(other)->show();
    area->setActiveSubWindow(area->subWindowList().last());
    EXPECT_EQ(open(), first);
    EXPECT_EQ(area->activeSubWindow()->widget(), first);
    // Still two subwindows: no second browser window was made.
    EXPECT_EQ(area->subWindowList().size(), 2);
    EXPECT_EQ(portal.loginRequests().size(), 1);
    EXPECT_EQ(first->StatusText()->text(), QLatin1Char(' ') + portal.baseUrl());
    EXPECT_TRUE(messages.shown().empty());

    // The QPointer turns null once the window is deleted.
    QPointer<accounts::TFOnlineServices> closed = first;
    // The window is closed through its MDI subwindow, its parent widget.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    area->closeActiveSubWindow();
    ASSERT_TRUE(waitFor([&] {
        // Deferred deletions are sent here explicitly; without this the deleteLater of the closed
        // window may not take effect inside the wait loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed.isNull();
    }));
    EXPECT_EQ(registry->FindOpen(QStringLiteral("ActionRunOnlineServices")), nullptr);
    // With the address now empty, a fresh open must read the account and refuse.
    setOnlineUrl(QString());
    EXPECT_EQ(open(), nullptr);
    // The list holds only this one message, so the earlier opens showed none.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Online služby nejsou k dispozici!")});
}

// As root with the browser's sandbox on, the browser would end the program:
// the user is told why instead.
TEST_F(FOnlineServicesTest, RootWithTheBrowserSandboxOnIsToldAndNothingOpens) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root meets the browser's refusal";
    setOnlineUrl(portal.baseUrl());
    // The saved values are restored right after open(), before any assertion can end the test, so
    // later tests keep the suite's environment.
    const QByteArray disabled = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // Flags are set to the suite's value, so the sandbox is the only difference.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    accounts::TFOnlineServices* w = open();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", disabled);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    EXPECT_EQ(w, nullptr);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown().front().icon, util::UserMessages::Icon::Warning);
    EXPECT_TRUE(messages.shown().front().text.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")));
    EXPECT_TRUE(area->subWindowList().isEmpty());
    // Refusing happened before any page was asked for.
    EXPECT_TRUE(portal.requests().isEmpty());
}

TEST_F(FOnlineServicesTest, AccountWithoutAnAddressIsToldAndNothingOpens) {
    // Both a NULL column and an empty text must count as no address.
    for (const QVariant& url : {QVariant(), QVariant(QString())}) {
        // Cleared each round, so each round expects exactly its own single message.
        messages.clear();
        setOnlineUrl(url);
        EXPECT_EQ(open(), nullptr);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown().front().icon, util::UserMessages::Icon::Information);
        EXPECT_EQ(messages.shown().front().text, QStringLiteral("Online služby nejsou k dispozici!"));
        EXPECT_TRUE(area->subWindowList().isEmpty());
    }
    EXPECT_TRUE(portal.requests().isEmpty());
}

} // namespace
