/*
 * Keeps one server connection per run. ServerLogin connects, optionally over TLS, exchanges the
 * greeting and the client id, and logs in with the account read from the database. The request
 * helpers then send Messages and data documents and read the replies. ServerLogout sends Exit,
 * disconnects and hangs up the dial-up. m_lastLogin records how the latest login ended, so the
 * queue runner can classify a thrown failure, and the connection's transfer events are routed to
 * the handler context for the status line and the gauges.
 */
#include "sync/ServerSession.h"

#include "accounts/RemoteAccount.h"
#include "db/TransactionScope.h"
#include "platform/DialUp.h"
#include "protocol/ProtocolError.h"
#include "protocol/RequestKinds.h"
#include "protocol/md5.h"
#include "sync/HandlerContext.h"
#include "util/PrintableText.h"
#include "util/ProgramValues.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>

namespace synchro {

using protocol::TIMessage;
using protocol::TXMLMessage;
using protocol::XmlDocumentPtr;

// A missing file or an empty ClientId both fall back to DefaultClientId; the value is not checked
// here, because ServerLogin rejects a bad one.
QByteArray ReadClientId(const QString& iniFilePath) {
    if (!QFileInfo::exists(iniFilePath))
        return QByteArray(DefaultClientId);
    QSettings ini(iniFilePath, QSettings::IniFormat);
    const QString value = ini.value(QStringLiteral("SETUP/ClientId")).toString();
    if (value.isEmpty())
        return QByteArray(DefaultClientId);
    return value.toLatin1();
}

QString ReadServerCertificate(const QString& iniFilePath) {
    if (!QFileInfo::exists(iniFilePath))
        return QString();
    QSettings ini(iniFilePath, QSettings::IniFormat);
    const QString value = ini.value(QStringLiteral("SETUP/ServerCertificate")).toString().trimmed();
    if (value.isEmpty())
        return QString();
    // A relative path is resolved against the INI file's folder, not the working folder:
    // "certs/server.pem" with an INI file in /opt/app gives /opt/app/certs/server.pem. An absolute
    // path stays as it is.
    return QFileInfo(QFileInfo(iniFilePath).absoluteDir(), value).absoluteFilePath();
}

int LoginVersion(const QString& fileVersionText) {
    const QStringList parts = fileVersionText.split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    return major * 100 + minor;
}

SessionError RefusedError(const QString& serverText) {
    return SessionError(QStringLiteral("Došlo k chybě!\r") + util::PrintableText(serverText));
}

void RequireAccepted(const TXMLMessage& reply) {
    if (reply.ID() != 0)
        throw RefusedError(reply.TEXT());
}

namespace {

bool IsClientIdValid(const QByteArray& id) {
    if (id.size() != ClientIdLength)
        return false;
    // Every byte must be printable ASCII, 0x20 to 0x7e. Bytes above 0x7e fail whether char is
    // signed (they turn negative, below 0x20) or unsigned.
    for (char c : id)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

// The greeting is a line of 8-bit text in the server's code page.
QString DecodeLine(const QByteArray& line) {
    // Without a windows-1250 codec the bytes are read as Latin-1, which still keeps the ASCII part
    // of the greeting readable.
    QStringDecoder decoder("windows-1250");
    if (!decoder.isValid())
        return QString::fromLatin1(line);
    return decoder.decode(line);
}

} // namespace

ServerSession::ServerSession(HandlerContext& context, platform::DialUpService& dialUp,
                             SessionSettings settings)
    : m_context(context), m_dialUp(dialUp), m_settings(std::move(settings)),
      m_transaction(context.Database()) {
    // An empty version in the settings falls back to the program's own file version, which
    // LoginVersion turns into the login's version parameter.
    if (m_settings.fileVersion.isEmpty())
        m_settings.fileVersion = util::FileVersionText();
    m_connection.setReadTimeout(m_settings.readTimeoutMs);
    m_connection.setDeadline(m_settings.deadline);
    protocol::TransferEvents& events = m_connection.events();
    // The hooks capture this; the destructor resets them, so the connection never calls into a
    // destroyed session.
    events.status = [this](const QString& text) { m_context.TransferStatus(text); };
    events.workBegin = [this](qint64 total) { m_context.TransferBegins(total); };
    events.idle = [this] { m_context.KeepResponsive(); };
    // Messages are small; only data documents move the byte gauge.
    events.work = [this](qint64 count) {
        if (!m_connection.isMessageTransfer())
            m_context.TransferAdvanced(count);
    };
}

ServerSession::~ServerSession() {
    m_connection.events() = protocol::TransferEvents();
}

bool ServerSession::ServerLogin() {
    // This is set at every login, so the logout that follows hangs up the dial-up.
    m_hangUpOnLogout = true;
    // An open connection is reused as a successful login, without anything being sent.
    if (m_connection.connected()) {
        m_lastLogin = LoginOutcome::LoggedIn;
        return true;
    }
    // Until it is known better, whatever ends this login early is a failure.
    m_lastLogin = LoginOutcome::Failed;
    m_context.SetActionCaption(QStringLiteral("Přihlašování..."));

    // The client id is checked before the database or the network is touched, so a bad ClientId
    // fails the same way on every run.
    if (!IsClientIdValid(m_settings.clientId))
        throw SessionError(QStringLiteral(
            "Identifikace klienta (ClientId v oddílu SETUP) musí mít právě 15 znaků ASCII."));

    accounts::RemoteLogin account;
    {
        // The account is read in its own transaction scope, which closes before the network is
        // used.
        db::TransactionScope scope(m_transaction);
        account = accounts::ReadRemoteLogin(m_transaction, m_context.User().RuId, m_settings.vault);
    }

    m_context.ClearLog();
    TIMessage request(protocol::Request::Login,
                      QStringList{QStringLiteral("login=") + account.login,
                                  QStringLiteral("password=") +
                                      protocol::PasswordDigest(account.password),
                                  QStringLiteral("version=") +
                                      QString::number(LoginVersion(m_settings.fileVersion))},
                      QStringLiteral("Login"));
    // The request is built before this check, but nothing is sent until the connection is made. An
    // empty server or a port of 0 or less fails while m_lastLogin is still Failed, so the runner
    // reports LoginFailed, not Unreachable.
    if (account.server.trimmed().isEmpty() || account.port <= 0)
        throw SessionError(QStringLiteral("Účet nemá zadaný server distributora nebo jeho port.\r"
                                          "Zadejte je v okně Program → Uživatelské účty."));
    const QString where = QStringLiteral("Server %1, port %2").arg(account.server).arg(account.port);
    try {
        m_connection.setHost(account.server);
        m_connection.setPort(account.port);
        m_connection.setTls(account.tls ? std::optional(m_settings.tls) : std::nullopt);
        try {
            m_connection.connect();
        } catch (const protocol::TlsError& error) {
            // A TLS failure is marked unreachable for the runner, and untrusted then reports it by
            // throwing.
            m_lastLogin = LoginOutcome::Unreachable;
            untrusted(error.message(), where);
        }
        if (m_connection.encrypted())
            m_context.LogLine(QStringLiteral("Šifrované spojení (%1), certifikát serveru ověřen.")
                                  .arg(m_connection.tlsProtocol()));
        loginOverConnection(request, where);
    } catch (const protocol::SocketError& error) {
        m_lastLogin = LoginOutcome::Unreachable;
        return unreachable(error.message(), where);
    }
    m_lastLogin = LoginOutcome::LoggedIn;
    return true;
}

void ServerSession::loginOverConnection(TIMessage& request, const QString& where) {
    try {
        // The order is fixed: read the greeting line, write the client id, read a welcome Message,
        // and only then send Login.
        m_context.LogLine(util::PrintableText(DecodeLine(m_connection.readLn())));
        m_connection.write(m_settings.clientId);

        TIMessage welcome;
        m_context.LogLine(util::PrintableText(protocol::BindMessage(welcome.Receive(m_connection)).TEXT()));

        const TXMLMessage reply = SendRequest(request);
        // A refused login closes the connection before throwing, so ServerLogout finds nothing to
        // close and the runner reports LoginRefused.
        if (reply.ID() != 0) {
            m_connection.disconnect();
            m_lastLogin = LoginOutcome::Refused;
            throw RefusedError(reply.TEXT());
        }
        const protocol::TXMLParamList params = reply.Param();
        for (int i = 0; i < params.Count(); ++i) {
            const QString name = params[i].NAME();
            const QString value = util::PrintableText(params[i].VALUE());
            // Parameter names are compared case-insensitively; any name other than user, info and
            // informace is ignored.
            if (name.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0)
                m_context.LogLine(QStringLiteral("Welcome ") + value, LogKind::Normal,
                                  LogStyle::Bold);
            else if (name.compare(QLatin1String("info"), Qt::CaseInsensitive) == 0)
                m_context.LogLine(value, LogKind::ServerInfo);
            else if (name.compare(QLatin1String("informace"), Qt::CaseInsensitive) == 0)
                m_context.LogLine(value, LogKind::ServerInfo2);
        }
    } catch (const protocol::ConnectionClosedError& error) {
        endedByServer(error.message(), where);
    } catch (const protocol::SocketError& error) {
        endedByServer(error.message(), where);
    } catch (const protocol::ReadTimeoutError& error) {
        m_connection.disconnect();
        // The arguments fill %1 with the error text and %2 with the server and port, so the
        // location is printed first.
        throw SessionError(QStringLiteral("Nelze se přihlásit k serveru distributora.\r%2: %1\r"
                                          "Zkontrolujte server a port účtu (Program → Uživatelské "
                                          "účty) a připojení k síti.")
                               .arg(error.message(), where));
    }
}

void ServerSession::endedByServer(const QString& errorText, const QString& where) {
    // The server took the connection and then ended it during the login: it
    // did not know this client, or something else listens on that port. The
    // network itself works, so there is no dial-up to offer.
    m_connection.disconnect();
    m_context.TransferStatus(QStringLiteral("Nepřipojeno."));
    throw SessionError(QStringLiteral("Nelze se přihlásit k serveru distributora.\r%2: %1\r"
                                      "Zkontrolujte identifikaci klienta (ClientId v oddílu SETUP "
                                      "souboru vitrant.ini) a server a port účtu (Program → "
                                      "Uživatelské účty).")
                           .arg(errorText, where));
}

void ServerSession::untrusted(const QString& tlsText, const QString& where) {
    m_connection.disconnect();
    m_context.TransferStatus(QStringLiteral("Nepřipojeno."));
    throw SessionError(QStringLiteral("Nelze navázat šifrované spojení se serverem distributora.\r"
                                      "%2: %1\rNic nebylo odesláno. Zkontrolujte certifikát "
                                      "serveru (ServerCertificate v oddílu SETUP souboru "
                                      "vitrant.ini) a server účtu (Program → Uživatelské účty).")
                           .arg(tlsText, where));
}

bool ServerSession::unreachable(const QString& socketText, const QString& where) {
    const QString errorText = QStringLiteral("%1: %2\rZkontrolujte server a port účtu (Program → "
                                             "Uživatelské účty) a připojení k síti.")
                                  .arg(where, socketText);
    // A session broken half-way is not resumed: the next run starts afresh.
    m_connection.disconnect();
    m_context.TransferStatus(QStringLiteral("Nepřipojeno."));
    // Dial-up is offered only when the service exists and no dial-up connection is active. In that
    // case nothing is thrown, and false tells the runner the run ended unreachable.
    if (m_dialUp.IsAvailable() && m_dialUp.ActiveConnections().isEmpty()) {
        m_context.LogLine(QStringLiteral("CHYBA: %1: %2").arg(where, socketText), LogKind::Error);
        m_context.LogLine(QStringLiteral("Nelze navázat spojení, zkuste vytočit připojení..."),
                          LogKind::Normal, LogStyle::Bold);
        m_context.OpenDialUp();
        return false;
    }
    throw SessionError(QStringLiteral("Nelze navázat spojení.\n\r") + errorText);
}

void ServerSession::ServerLogout() {
    // Without a connection, for example after a refused or unreachable login, logout does nothing
    // and does not hang up.
    if (!m_connection.connected())
        return;
    m_context.SetActionCaption(QStringLiteral("Odhlašování..."));
    // The connection is closed and the dial-up hung up also when the Exit Message
    // cannot be sent, so that the next run starts with a fresh login.
    try {
        TIMessage(protocol::Request::Exit, QStringLiteral("Exit")).Send(m_connection);
    } catch (...) {
        m_connection.disconnect();
        if (m_hangUpOnLogout)
            m_context.HangUpDialUp();
        throw;
    }
    m_connection.disconnect();
    m_context.LogLine(QStringLiteral("Exit"), LogKind::Normal, LogStyle::Bold);
    if (m_hangUpOnLogout)
        m_context.HangUpDialUp();
}

// A refusal is not thrown here: the text is logged as refused and the reply is returned, so the
// check is left to the caller, for example RequireAccepted.
TXMLMessage ServerSession::SendRequest(TIMessage& message, const XmlDocumentPtr& document) {
    message.Send(m_connection);
    if (document)
        protocol::TISendXML(document).Send(m_connection);
    TIMessage received;
    const TXMLMessage reply = protocol::BindMessage(received.Receive(m_connection));
    m_context.LogLine(util::PrintableText(reply.TEXT()), reply.ID() != 0 ? LogKind::Refused : LogKind::Normal);
    return reply;
}

TRetStdXMLRec ServerSession::RequestData(TIMessage& message) {
    return exchange(message, nullptr);
}

// This is the same exchange, but the data reader keeps the received text, which is returned in
// result.Text.
TRetStdXMLRec ServerSession::RequestText(TIMessage& message) {
    return exchange(message, nullptr, true);
}

TRetStdXMLRec ServerSession::ExchangeData(TIMessage& message, const XmlDocumentPtr& document,
                                          const AcceptedHook& accepted) {
    return exchange(message, document, false, accepted);
}

TRetStdXMLRec ServerSession::exchange(TIMessage& message, const XmlDocumentPtr& document,
                                      bool keepsText, const AcceptedHook& accepted) {
    TRetStdXMLRec result;
    message.Send(m_connection);
    if (document)
        protocol::TISendXML(document).Send(m_connection);
    TIMessage received;
    result.Msg = protocol::BindMessage(received.Receive(m_connection));
    result.MsgCount = 1;
    // A refused first reply ends the exchange with MsgCount 1 and no document; nothing more is
    // read for it.
    if (result.Msg.ID() != 0) {
        m_context.LogLine(util::PrintableText(result.Msg.TEXT()), LogKind::Refused);
        return result;
    }
    // What the handler must keep of the acceptance is kept before anything
    // else can fail.
    if (accepted)
        accepted(result.Msg);
    m_context.LogLine(util::PrintableText(result.Msg.TEXT()));

    protocol::TIXML data;
    data.SetKeepsText(keepsText);
    result.Doc = data.Receive(m_connection);
    result.Text = data.Text();
    // A Message sent in place of the data replaces the accepted reply and sets MsgCount to 2, so
    // callers can tell a refusal before the data from one in its place.
    if (data.IsMessage()) {
        // The server had no data to give and said why.
        result.Msg = protocol::BindMessage(result.Doc);
        result.MsgCount = 2;
        m_context.LogLine(util::PrintableText(result.Msg.TEXT()), LogKind::Error);
    }
    return result;
}

} // namespace synchro
