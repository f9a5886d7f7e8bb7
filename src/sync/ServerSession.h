#pragma once

// One session with the distributor's server: the login (greeting, client
// identification, Login Message), the request operations the handlers use, and
// the logout. Everything blocks the calling thread; the connection's progress
// goes to the handler context, which may let a window repaint.

#include "db/Transaction.h"
#include "platform/Secrets.h"
#include "protocol/Message.h"
#include "protocol/TcpConnection.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace db {
class Database;
}
namespace platform {
class DialUpService;
}

namespace synchro {

class HandlerContext;

// The client identification sent right after the server's greeting: exactly 15
// ASCII characters, agreed with the distributor's server. An installation may set
// its own as ClientId in section [SETUP] of the program's INI file.
inline constexpr char DefaultClientId[] = "VITRANT-DESK-09";
inline constexpr int ClientIdLength = 15;

// The ClientId setting of [SETUP] in the INI file; DefaultClientId when the file
// or the setting is missing or empty.
QByteArray ReadClientId(const QString& iniFilePath);

// The ServerCertificate setting of [SETUP]: the PEM file of the certificate a
// TLS account's server must present, a relative path taken from the INI
// file's folder; empty when not set (the system's trust store decides).
QString ReadServerCertificate(const QString& iniFilePath);

// The version the Login Message carries: major * 100 + minor of a file version
// "a.b.c.d" ("9.0.0.0" -> 900, "8.12.3.4" -> 812).
int LoginVersion(const QString& fileVersionText);

// Errors of the session that the user reads as they are: a refused request
// ("Došlo k chybě!" and the server's text), an unreachable server.
class SessionError : public std::runtime_error {
public:
    explicit SessionError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// "Došlo k chybě!", a carriage return and the server's text.
SessionError RefusedError(const QString& serverText);
// Throws RefusedError when the reply's ID is not 0.
void RequireAccepted(const protocol::TXMLMessage& reply);

// Result of RequestData and ExchangeData.
struct TRetStdXMLRec {
    protocol::XmlDocumentPtr Doc; // the data document, or none
    protocol::XmlTextPtr Text;    // RequestText: the data document's text, or none
    protocol::TXMLMessage Msg;    // the last Message received
    quint16 MsgCount = 0;         // 1: answered (Doc set) or refused (no Doc);
                                  // 2: a Message came in place of the data
};

struct SessionSettings {
    QByteArray clientId = DefaultClientId;
    // The program's file version "a.b.c.d"; empty: this build's.
    QString fileVersion;
    int readTimeoutMs = protocol::TcpConnection::DefaultReadTimeoutMs;
    // When the whole session must have ended (an unattended run); none: no limit.
    std::optional<protocol::TcpConnection::Clock::time_point> deadline;
    // Opens the account's stored password.
    platform::SecretVault vault;
    // What the server's certificate is checked against when the account
    // requires TLS; a plain account does not use it.
    protocol::TlsClientSettings tls;
};

class ServerSession {
public:
    ServerSession(HandlerContext& context, platform::DialUpService& dialUp,
                  SessionSettings settings = SessionSettings());
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    // Connects and logs in with the session user's account. True: logged in, go
    // on. False: the server could not be reached and the user was offered the
    // dial-up connections. Every other failure is thrown; a refused login closes
    // the connection first.
    bool ServerLogin();
    // Sends the Exit Message and disconnects; when HangUpOnLogout, the context
    // offers to hang up the dial-up connections. Nothing happens when the
    // connection is not open.
    void ServerLogout();

    // Sends the message (and the document after it when given) and returns the
    // reply Message; a refusal is logged, not thrown.
    protocol::TXMLMessage SendRequest(protocol::TIMessage& message,
                                      const protocol::XmlDocumentPtr& document = nullptr);
    // Sends the message and receives the reply Message and, when it was accepted,
    // the data document. A refusal is logged, not thrown.
    TRetStdXMLRec RequestData(protocol::TIMessage& message);
    // As RequestData, but the data document comes as its text, unparsed (Text,
    // not Doc), for a handler that reads a large document piece by piece. A
    // Message in place of the data is parsed as with RequestData.
    TRetStdXMLRec RequestText(protocol::TIMessage& message);
    // What a handler does once the server has accepted its request and before
    // the data document is read (the data may still break off).
    using AcceptedHook = std::function<void(const protocol::TXMLMessage& reply)>;
    // As RequestData, sending the document right after the message; accepted
    // runs between the accepting reply and the data.
    TRetStdXMLRec ExchangeData(protocol::TIMessage& message,
                               const protocol::XmlDocumentPtr& document,
                               const AcceptedHook& accepted = AcceptedHook());

    // How the last ServerLogin ended, so that a caller can tell an unreachable
    // server from a refused login without reading the error's text.
    enum class LoginOutcome {
        NotTried,
        LoggedIn,
        Unreachable, // no connection (also when the dial-up connections were offered)
        Refused,     // the server answered the Login Message with a refusal
        Failed,      // anything else: account data, greeting, a broken or silent server
    };
    LoginOutcome LastLogin() const { return m_lastLogin; }

    bool Connected() const { return m_connection.connected(); }
    bool HangUpOnLogout() const { return m_hangUpOnLogout; }
    void SetHangUpOnLogout(bool value) { m_hangUpOnLogout = value; }

    HandlerContext& Context() { return m_context; }
    protocol::TcpConnection& Connection() { return m_connection; }
    // The session's own transaction (read committed, rec_version, nowait).
    db::Transaction& Transaction() { return m_transaction; }

private:
    // The socket error of an unreachable server: the dial-up connections are
    // offered, or the error says what to check. `where` names server and port.
    bool unreachable(const QString& socketText, const QString& where);
    // The server was not trusted (or spoke no TLS): nothing was sent.
    [[noreturn]] void untrusted(const QString& tlsText, const QString& where);
    [[noreturn]] void endedByServer(const QString& errorText, const QString& where);
    // Greeting, handshake and Login over the open connection.
    void loginOverConnection(protocol::TIMessage& request, const QString& where);
    TRetStdXMLRec exchange(protocol::TIMessage& message, const protocol::XmlDocumentPtr& document,
                           bool keepsText = false, const AcceptedHook& accepted = AcceptedHook());

    HandlerContext& m_context;
    platform::DialUpService& m_dialUp;
    SessionSettings m_settings;
    protocol::TcpConnection m_connection;
    db::Transaction m_transaction;
    bool m_hangUpOnLogout = true;
    LoginOutcome m_lastLogin = LoginOutcome::NotTried;
};

} // namespace synchro
