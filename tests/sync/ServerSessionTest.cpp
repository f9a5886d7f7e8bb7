// The server session against the distributor's simulator on 127.0.0.1.

#include "sync/ServerSession.h"

#include "protocol/ProtocolError.h"
#include "protocol/RequestKinds.h"
#include "sync/SessionFixture.h"

#include <QSettings>
#include <QStringEncoder>
#include <functional>
#include <thread>

using namespace synchro;
using synctest::SessionTest;

namespace {

// A server on 127.0.0.1 that plays one session on its own thread: the greeting
// bytes as given, the handshake, a welcome and an accepted login, then holds the
// connection without a word until the client closes it.
class SilentServer {
public:
    // Port 0 lets the system pick a free port. listen happens before the thread starts, so port()
    // is valid at once and a client may connect before accept is reached. The greeting is captured
    // by value for the thread.
    explicit SilentServer(const QByteArray& greeting) {
        m_listener.listen(QStringLiteral("127.0.0.1"), 0);
        m_thread = std::thread([this, greeting] { play(greeting); });
    }
    // A std::thread still joinable at destruction terminates the program, so the destructor joins
    // before the listener is destroyed.
    ~SilentServer() { join(); }

    int port() const { return m_listener.port(); }
    // The session has ended; what the client sent may be read.
    void join() {
        // Safe to call twice: tests join explicitly and the destructor joins again.
        if (m_thread.joinable())
            m_thread.join();
    }
    // Written by the server thread; read them only after join().
    QByteArray handshake;  // the client's identification
    QStringList requests; // the texts of the Messages after the login

private:
    void play(const QByteArray& greeting) {
        try {
            // Waits at most 60 s for the client; on a null result the thread ends without serving.
            const std::unique_ptr<protocol::TcpConnection> peer = m_listener.accept(60000);
            if (!peer)
                return;
            peer->setReadTimeout(60000);
            peer->write(greeting);
            // Exactly ClientIdLength bytes are taken as the client's identification, with no check
            // of their content.
            handshake = peer->readBytes(ClientIdLength);
            protocol::TIMessage(0, QStringLiteral("Vítejte")).Send(*peer);
            protocol::TIMessage login;
            // The Login Message is read but never checked, so any account logs in.
            login.Receive(*peer);
            // An accepted login: ID 0, one parameter line and the text.
            protocol::TIMessage(0, QStringList{QStringLiteral("user=Zkušební ordinace")},
                                QStringLiteral("Přihlášen."))
                .Send(*peer);
            // The loop ends only when Receive throws: the client closed the connection, or the 60
            // s read timeout expired. Every Message text after the login is recorded, the Exit
            // included.
            for (;;) {
                protocol::TIMessage request;
                requests << protocol::BindMessage(request.Receive(*peer)).TEXT();
            }
        } catch (const std::exception&) {
            // The client closed the connection: the session is over.
        }
    }

    protocol::TcpListener m_listener;
    std::thread m_thread;
};

// The simulator's reply to a wrong password, shared by the login tests.
const QString Refusal = QStringLiteral("Neplatné přihlašovací jméno nebo heslo.");

// The parse failure is non-fatal, with the parser's error printed, and the options are returned
// with whatever faults were parsed.
distributor::Options WithFaults(const QString& faults) {
    distributor::Options options = synctest::SimulatorOptions();
    QString error;
    EXPECT_TRUE(distributor::ParseFaults(faults, &options.faults, &error)) << error.toStdString();
    return options;
}

TEST(LoginVersionTest, IsMajorTimesHundredPlusMinor) {
    const struct {
        const char* fileVersion;
        int expected;
    } cases[] = {{"9.0.0.0", 900}, {"8.12.3.4", 812}, {"10.1", 1001}, {"7", 700}};
    for (const auto& c : cases)
        EXPECT_EQ(LoginVersion(QString::fromLatin1(c.fileVersion)), c.expected) << c.fileVersion;
}

// The default applies when the file is missing and when SETUP has other keys but no ClientId.
TEST(ClientIdSettingTest, ComesFromTheSetupSectionWithADefault) {
    testsupport::TempFolder folder;
    const QString ini = folder.path(QStringLiteral("vitrant.ini"));
    EXPECT_EQ(ReadClientId(ini), QByteArray(DefaultClientId));
    {
        // Each QSettings sits in its own block, so its destructor writes the file before
        // ReadClientId reads it.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETUP/DatabaseName"), QStringLiteral("db/OFF.fbd"));
    }
    EXPECT_EQ(ReadClientId(ini), QByteArray(DefaultClientId));
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETUP/ClientId"), QStringLiteral("LAB-CLIENT-0001"));
    }
    EXPECT_EQ(ReadClientId(ini), QByteArray("LAB-CLIENT-0001"));
}

TEST_F(SessionTest, LoginLogsTheSessionOpeningAndTheReplyParametersInTheirColours) {
    startServer();
    ServerSession& s = makeSession();
    // The login clears the log once and shows the login caption.
    ASSERT_TRUE(s.ServerLogin());
    EXPECT_TRUE(s.Connected());
    EXPECT_EQ(context.logCleared, 1);
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Přihlašování...")));

    using Line = RecordingHandlerContext::Line;
    const std::vector<std::tuple<QString, LogKind, LogStyle>> expected = {
        {QStringLiteral("VITRANT distributor server ready"), LogKind::Normal, LogStyle::Plain},
        {QStringLiteral("Vítejte na serveru distributora VITRANT."), LogKind::Normal, LogStyle::Plain},
        {QStringLiteral("Přihlášení proběhlo úspěšně."), LogKind::Normal, LogStyle::Plain},
        {QStringLiteral("Welcome ") + synctest::DisplayName, LogKind::Normal, LogStyle::Bold},
        {QStringLiteral("Server distributora VITRANT (simulátor)."), LogKind::ServerInfo,
         LogStyle::Plain},
        {QStringLiteral("Objednávky přijaté do 14:00 expedujeme týž pracovní den."),
         LogKind::ServerInfo2, LogStyle::Plain},
    };
    // On a count mismatch, the whole log is printed joined by '|'.
    ASSERT_EQ(context.lines.size(), expected.size()) << context.texts().join('|').toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        const Line& line = context.lines[i];
        EXPECT_EQ(line.text, std::get<0>(expected[i]));
        EXPECT_EQ(line.kind, std::get<1>(expected[i])) << i;
        EXPECT_EQ(line.style, std::get<2>(expected[i])) << i;
    }
    // The two server information kinds differ in colour.
    EXPECT_EQ(ColourOf(LogKind::ServerInfo), (LogColour{255, 255, 0}));
    EXPECT_EQ(ColourOf(LogKind::ServerInfo2), (LogColour{0, 255, 255}));

    // Logged in already: nothing more happens.
    EXPECT_TRUE(s.ServerLogin());
    EXPECT_EQ(context.logCleared, 1);

    // Logout logs the Exit Message in bold and hangs up the dial-up connection once.
    s.ServerLogout();
    EXPECT_FALSE(s.Connected());
    ASSERT_NE(context.find(QStringLiteral("Exit")), nullptr);
    EXPECT_EQ(context.find(QStringLiteral("Exit"))->style, LogStyle::Bold);
    EXPECT_EQ(context.dialUpHangUps, 1);

    // The server saw the digest of the right password, the login version and the Exit.
    const QString log = stopServerAndReadLog();
    EXPECT_TRUE(log.contains(QStringLiteral("verze klienta 900"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("request -1 \"Exit\""))) << log.toStdString();
}

// Logging out without a login logs nothing, sets no caption and does not hang up.
TEST_F(SessionTest, LogoutOfAClosedSessionDoesNothing) {
    startServer();
    ServerSession& s = makeSession();
    s.ServerLogout();
    EXPECT_TRUE(context.lines.empty());
    EXPECT_TRUE(context.captions.isEmpty());
    EXPECT_EQ(context.dialUpHangUps, 0);
}

TEST_F(SessionTest, LogoutWithoutHangUpKeepsTheDialUpConnection) {
    startServer();
    ServerSession& s = makeSession();
    ASSERT_TRUE(s.ServerLogin());
    // Hanging up is turned off after the login, and only the hang-up is skipped; the session still
    // disconnects.
    s.SetHangUpOnLogout(false);
    s.ServerLogout();
    EXPECT_FALSE(s.Connected());
    EXPECT_EQ(context.dialUpHangUps, 0);
}

TEST_F(SessionTest, RefusedLoginClosesTheConnectionAndRaisesTheServersText) {
    startServer();
    setAccount(server->port(), synctest::Login, QStringLiteral("zluty kun"));
    ServerSession& s = makeSession();
    try {
        s.ServerLogin();
        FAIL() << "the login was not refused";
    } catch (const SessionError& error) {
        // The login throws rather than returning false, with the server's refusal after the common
        // error prefix.
        EXPECT_EQ(error.message(), QStringLiteral("Došlo k chybě!\r") + Refusal);
    }
    EXPECT_FALSE(s.Connected());
    const auto* line = context.find(Refusal);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, LogKind::Refused);
    // Refusals are logged orange, unlike the Error kind.
    EXPECT_EQ(ColourOf(line->kind), (LogColour{255, 128, 64}));
}

TEST_F(SessionTest, WrongClientIdIsTurnedAwayByTheServer) {
    startServer();
    // "SOMEONE-ELSE-15" has 15 characters like the fixture's ClientId, so it is sent and the
    // server itself refuses it, unlike the shorter ids below.
    ServerSession& s = makeSession("SOMEONE-ELSE-15");
    // The server says why and closes. The login then finds the connection closed,
    // or reset when the server's close overtook the Login Message: either way the
    // login fails and the server's reason is in the log.
    try {
        s.ServerLogin();
        FAIL() << "a client the server does not know logged in";
    } catch (const SessionError& error) {
        // The user is told what to check, the client identification first.
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Nelze se přihlásit k serveru distributora.\rServer 127.0.0.1, port %1: ")
                .arg(server->port())))
            << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("ClientId v oddílu SETUP")))
            << error.what();
    }
    // The dial-up connection is not offered, since the server was reached.
    EXPECT_EQ(context.dialUpOpened, 0);
    EXPECT_NE(context.find(QStringLiteral("Neznámý klient, spojení bude ukončeno.")), nullptr);
    // The Exit Message may find no one to hear it; the connection closes all the same.
    try {
        // Logout may throw ProtocolError when the server is gone, yet Connected must be false
        // afterwards either way.
        s.ServerLogout();
    } catch (const protocol::ProtocolError&) {
    }
    EXPECT_FALSE(s.Connected());
}

// "SHORT" has 5 characters against the 15 of the fixture's ClientId, so the session refuses it
// itself, and the error names the ClientId setting.
TEST_F(SessionTest, AClientIdOfAnotherLengthIsNotSent) {
    startServer();
    ServerSession& s = makeSession("SHORT");
    try {
        s.ServerLogin();
        FAIL() << "a wrong client identification was accepted";
    } catch (const SessionError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("ClientId"))) << error.what();
    }
    EXPECT_FALSE(s.Connected());
}

// One case of an unreachable server. The dial-up connection is offered only when the dial-up
// service is available and no connection is active.
struct Unreachable {
    const char* name;
    bool dialUpAvailable;
    bool dialUpActive;
    bool offersDialUp; // else the error
};

// gtest prints the case by its name instead of its bytes.
void PrintTo(const Unreachable& c, std::ostream* os) { *os << c.name; }

class UnreachableServerTest : public SessionTest,
                              public ::testing::WithParamInterface<Unreachable> {};

TEST_P(UnreachableServerTest, OffersDialUpOrRaisesTheConnectionError) {
    setAccount(synctest::ClosedPort(), synctest::Login, synctest::Password);
    dialUp.available = GetParam().dialUpAvailable;
    if (GetParam().dialUpActive)
        dialUp.active = {{QStringLiteral("Modem"), QStringLiteral("/ppp0")}};
    ServerSession& s = makeSession();
    if (GetParam().offersDialUp) {
        // Offering dial-up is a false return with two log lines, not an exception.
        EXPECT_FALSE(s.ServerLogin());
        ASSERT_EQ(context.lines.size(), 2u);
        EXPECT_TRUE(context.lines[0].text.startsWith(QStringLiteral("CHYBA: ")));
        // Longer than the 7-character "CHYBA: " prefix, so a reason follows it.
        EXPECT_GT(context.lines[0].text.size(), 7);
        EXPECT_EQ(context.lines[0].kind, LogKind::Error);
        EXPECT_EQ(context.lines[1].text,
                  QStringLiteral("Nelze navázat spojení, zkuste vytočit připojení..."));
        EXPECT_EQ(context.lines[1].style, LogStyle::Bold);
        EXPECT_EQ(context.dialUpOpened, 1);
    } else {
        try {
            s.ServerLogin();
            FAIL() << "an unreachable server was not reported";
        } catch (const SessionError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Nelze navázat spojení.\n\r")));
            EXPECT_GT(error.message().size(), QStringLiteral("Nelze navázat spojení.\n\r").size());
        }
        EXPECT_EQ(context.dialUpOpened, 0);
    }
    // Active connections are queried exactly once when the service is available, and never
    // otherwise.
    EXPECT_EQ(dialUp.refreshed, GetParam().dialUpAvailable ? 1 : 0);
    EXPECT_FALSE(s.Connected());
}

// The name lambda turns each case's name into the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreachableServerTest,
    ::testing::Values(Unreachable{"NoDialUp", false, false, false},
                      Unreachable{"DialUpNotConnected", true, false, true},
                      Unreachable{"DialUpConnected", true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, RequestDataBringsTheDocumentAndMovesTheByteGauge) {
    startServer();
    ServerSession& s = makeSession();
    ASSERT_TRUE(s.ServerLogin());
    protocol::TIMessage request(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    const TRetStdXMLRec result = s.RequestData(request);
    EXPECT_EQ(result.MsgCount, 1);
    EXPECT_EQ(result.Msg.ID(), 0);
    // An accepted reply has ID 0, is the only Message, and comes with a document.
    ASSERT_TRUE(result.Doc);
    EXPECT_EQ(context.lines.back().kind, LogKind::Normal);
    EXPECT_EQ(context.lines.back().text, result.Msg.TEXT());
    // The byte gauge was given the block size and was filled to it.
    EXPECT_GT(context.Transfer().maximum, 0);
    EXPECT_EQ(context.transferPeak, context.Transfer().maximum);
    s.ServerLogout();
}

TEST_F(SessionTest, ARefusedRequestIsLoggedInOrangeAndReadsNoDocument) {
    startServer(WithFaults(QStringLiteral("refuse:24:412:Účet je zablokován.")));
    ServerSession& s = makeSession();
    ASSERT_TRUE(s.ServerLogin());
    protocol::TIMessage request(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    // A refusal is a single Message with the refusal ID and no document. RequestData returns it;
    // only RequireAccepted throws.
    const TRetStdXMLRec result = s.RequestData(request);
    EXPECT_EQ(result.MsgCount, 1);
    EXPECT_EQ(result.Msg.ID(), 412);
    EXPECT_FALSE(result.Doc);
    EXPECT_EQ(context.lines.back().text, QStringLiteral("Účet je zablokován."));
    EXPECT_EQ(context.lines.back().kind, LogKind::Refused);
    try {
        RequireAccepted(result.Msg);
        FAIL() << "a refusal was accepted";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Došlo k chybě!\rÚčet je zablokován."));
    }
    // The session goes on: the next request is answered.
    protocol::TIMessage next(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    // The refusal left the session usable.
    EXPECT_EQ(s.RequestData(next).Msg.ID(), 0);
    s.ServerLogout();
}

TEST_F(SessionTest, AMessageInPlaceOfTheDataIsLoggedInRed) {
    startServer(WithFaults(QStringLiteral("message-for:16:7:Žádné rabaty.")));
    ServerSession& s = makeSession();
    ASSERT_TRUE(s.ServerLogin());
    protocol::TIMessage request(protocol::Request::Discounts, QStringLiteral("Akt. rabatů"));
    // Two Messages arrived. The returned one carries the server's ID and text in place of the
    // data, and it is logged as an Error.
    const TRetStdXMLRec result = s.RequestData(request);
    EXPECT_EQ(result.MsgCount, 2);
    EXPECT_EQ(result.Msg.ID(), 7);
    EXPECT_EQ(result.Msg.TEXT(), QStringLiteral("Žádné rabaty."));
    EXPECT_EQ(context.lines.back().text, QStringLiteral("Žádné rabaty."));
    EXPECT_EQ(context.lines.back().kind, LogKind::Error);
    s.ServerLogout();
}

// The greeting is a line of the server's code page ending in CR LF; the welcome
// Message follows right behind it.
TEST_F(SessionTest, AGreetingEndingInCrLfIsLoggedWithoutItsLineEnd) {
    // The greeting is sent in windows-1250 with its CR LF. The session must decode it in that code
    // page and drop the line end.
    SilentServer peer(QStringEncoder("windows-1250").encode(
        QStringLiteral("Server distributora připraven\r\n")));
    setAccount(peer.port(), synctest::Login, synctest::Password);
    ServerSession& s = makeSession();
    ASSERT_TRUE(s.ServerLogin());
    const QStringList logged = context.texts();
    // At least three lines are needed; on failure the whole log is printed.
    ASSERT_GE(logged.size(), 3) << logged.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(logged[0], QStringLiteral("Server distributora připraven"));
    EXPECT_EQ(logged[1], QStringLiteral("Vítejte"));
    EXPECT_EQ(logged[2], QStringLiteral("Přihlášen."));
    s.ServerLogout();
    peer.join();
    // The fixture's 15-byte ClientId arrived as the handshake.
    EXPECT_EQ(peer.handshake, synctest::ClientId);
    // After the login the client sent only the Exit Message.
    EXPECT_EQ(peer.requests, QStringList{QStringLiteral("Exit")});
}

// The server closes the connection in the middle of a data block: the request
// fails as a closed connection, the session ends, and the next login starts a
// fresh one.
TEST_F(SessionTest, AServerClosingInsideADataBlockFailsTheRequestAndEndsTheSession) {
    startServer(WithFaults(QStringLiteral("cut:7:200")));
    ServerSession& s = makeSession();
    ASSERT_TRUE(s.ServerLogin());
    protocol::TIMessage request(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    // The broken block raises ConnectionClosedError out of RequestData.
    EXPECT_THROW(s.RequestData(request), protocol::ConnectionClosedError);
    EXPECT_GT(context.Transfer().maximum, 200); // the block was announced whole
    // The peak stayed below the announced size: not every byte arrived.
    EXPECT_LT(context.transferPeak, context.Transfer().maximum);
    // The Exit Message may find no one to hear it; the connection closes all the same.
    try {
        s.ServerLogout();
    } catch (const protocol::ProtocolError&) {
    }
    EXPECT_FALSE(s.Connected());
    // The same session object logs in again over a new connection and serves the next request.
    EXPECT_TRUE(s.ServerLogin());
    protocol::TIMessage other(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    EXPECT_EQ(s.RequestData(other).Msg.ID(), 0);
    s.ServerLogout();
}

// A server that takes a request and says nothing more: the read timeout of the
// session's settings ends the wait, instead of the ten minutes of the default.
TEST_F(SessionTest, ASilentServerRunsIntoTheSessionsReadTimeout) {
    // This server never answers a request. With a 500 ms read timeout, RequestData throws
    // ReadTimeoutError instead of waiting the server's full 60 s.
    SilentServer peer("Server\r\n");
    setAccount(peer.port(), synctest::Login, synctest::Password);
    ServerSession& s = makeSession(synctest::ClientId, 500);
    ASSERT_TRUE(s.ServerLogin());
    protocol::TIMessage request(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    EXPECT_THROW(s.RequestData(request), protocol::ReadTimeoutError);
    try {
        s.ServerLogout();
    } catch (const protocol::ProtocolError&) {
    }
    EXPECT_FALSE(s.Connected());
    peer.join();
    // The request did reach the server before the wait started.
    EXPECT_EQ(peer.requests.value(0), QStringLiteral("Akt. uživatele"));
}

TEST_F(SessionTest, SendRequestReturnsARefusalWithoutRaising) {
    startServer(WithFaults(QStringLiteral("refuse:51:351:Objednávku server nezná.")));
    ServerSession& s = makeSession();
    ASSERT_TRUE(s.ServerLogin());
    protocol::TIMessage request(protocol::Request::OrderComplete,
                                QStringList{QStringLiteral("obj_id=5")},
                                QStringLiteral("Potvrzení objednávky č.5"));
    auto document = protocol::NewXmlDocument("OrderInfo");
    // SendRequest sends the request with the document and returns the server's reply as it is. A
    // refusal comes back as its ID and is logged as Refused, with no exception.
    const protocol::TXMLMessage reply = s.SendRequest(request, document);
    EXPECT_EQ(reply.ID(), 351);
    EXPECT_EQ(context.lines.back().kind, LogKind::Refused);
    s.ServerLogout();
}

} // namespace
