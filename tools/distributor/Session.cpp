/*
 * Drives one client connection on the server side. run() optionally does the TLS handshake, sends
 * the greeting, checks the client identification, sends the welcome and then loops: it receives
 * Messages and passes each to handle(). handle() reads any document the request carries, applies
 * delays and holds, and collects this request's faults into m_faults. It then lets carryOut()
 * decide the answer through the Distributor, and reply() sends the Message and, for data requests,
 * the data block. Only a login request sets m_account, and it gates every other request.
 */
#include "distributor/Session.h"

#include "distributor/Distributor.h"
#include "distributor/Options.h"
#include "distributor/ReplyCodes.h"
#include "distributor/ServerLog.h"
#include "protocol/ProtocolError.h"
#include "protocol/ZipBlock.h"

#include <QFile>
#include <QtEndian>
#include <chrono>
#include <thread>

namespace distributor {

namespace {

// An end of central directory record is 22 bytes at the end of an archive without comment.
constexpr int EndRecordSize = 22;

const char Greeting[] = "VITRANT distributor server ready";

// Builds a block's bytes by hand: the document zipped into one entry, preceded by the archive
// length as a 4-byte big-endian integer, so that sendBlock can damage or cut them.
QByteArray blockOf(const protocol::XmlDocumentPtr& document, const QString& entryName) {
    const QByteArray archive = protocol::PackZipEntry(entryName, document->toText());
    QByteArray block(4, Qt::Uninitialized);
    qToBigEndian(qint32(archive.size()), block.data());
    return block + archive;
}

} // namespace

Session::Session(Distributor& distributor, const SessionSettings& settings, ServerLog& log,
                 std::unique_ptr<protocol::TcpConnection> connection, int number)
    : m_distributor(distributor), m_settings(settings), m_log(log),
      m_connection(std::move(connection)), m_number(number) {
    // The client reads in small chunks; the server need not write in them.
    m_connection->setSendBufferSize(64 * 1024);
    m_connection->setRecvBufferSize(64 * 1024);
    // Clients send Messages and orders: small documents.
    m_connection->setMaxBlockSize(64 << 20);
    // 64 << 20 is 64 MiB per block; 256 << 20 is 256 MiB per entry.
    m_connection->setMaxEntrySize(256 << 20);
}

QString Session::login() const {
    // Empty until a login succeeds, so log lines before then show "-".
    return m_account ? m_account->login : QString();
}

namespace {
constexpr int TlsHandshakeTimeoutMs = 10000;
} // namespace

void Session::run() {
    m_log.line(m_number, QString(), QStringLiteral("connected"));
    try {
        if (m_settings.tls) {
            // A client that does not start TLS (one of a plain account) is
            // not waited for long: it waits for the greeting meanwhile.
            const int readTimeout = m_connection->readTimeout();
            m_connection->setReadTimeout(TlsHandshakeTimeoutMs);
            m_connection->startServerTls(*m_settings.tls);
            // The earlier read timeout is restored for the rest of the session; a failed handshake
            // throws into the handlers below.
            m_connection->setReadTimeout(readTimeout);
            m_log.line(m_number, QString(),
                       QStringLiteral("encrypted (%1)").arg(m_connection->tlsProtocol()));
        }
        // The greeting is written before handshake() reads the client identification.
        m_connection->writeLn(QByteArray(Greeting));
        // A wrong identification has already been answered with UnknownClient inside handshake();
        // the session just ends.
        if (!handshake())
            return;
        sendMessage(Reply::Ok, QStringLiteral("Vítejte na serveru distributora VITRANT."));
        for (;;) {
            protocol::TIMessage incoming;
            const protocol::XmlDocumentPtr document = incoming.Receive(*m_connection);
            // Anything but a Message ends the session, after the received entry name is logged.
            if (!incoming.IsMessage()) {
                m_log.line(m_number, login(),
                           QStringLiteral("expected a Message, received \"%1\"; closing")
                               .arg(incoming.ReceivedEntryName()));
                return;
            }
            // handle() returns false on Exit, on a cut connection or when the client left during a
            // hold.
            if (!handle(protocol::BindMessage(document)))
                return;
        }
    } catch (const protocol::ConnectionClosedError&) {
        // A closed connection counts as an ordinary disconnect. Other protocol errors and std
        // exceptions end the session with their message logged, so none of them leaves the worker
        // thread.
        m_log.line(m_number, login(), QStringLiteral("disconnected"));
    } catch (const protocol::ProtocolError& error) {
        m_log.line(m_number, login(), QStringLiteral("session ended: ") + error.message());
    } catch (const std::exception& error) {
        m_log.line(m_number, login(),
                   QStringLiteral("session failed: ") + QString::fromUtf8(error.what()));
    }
}

bool Session::handshake() {
    const QByteArray clientId = m_connection->readBytes(ClientIdLength);
    if (clientId == m_settings.clientId)
        return true;
    sendMessage(Reply::UnknownClient, QStringLiteral("Neznámý klient, spojení bude ukončeno."));
    m_log.line(m_number, QString(), QStringLiteral("wrong client identification; closing"));
    return false;
}

bool Session::handle(const protocol::TXMLMessage& request) {
    const qint32 kind = request.ID();
    const QString caption = request.TEXT();
    // Exit is logged with code 0 and gets no reply.
    if (kind == Request::Exit) {
        m_log.request(m_number, login(), kind, caption, 0, QStringLiteral("bye"));
        return false;
    }
    protocol::XmlDocumentPtr upload;
    // The uploaded document follows the Message and is read before any check, even for a request
    // that will be refused; otherwise it would be taken for the next Message.
    if (RequestCarriesDocument(kind)) {
        protocol::TIXML document;
        upload = document.Receive(*m_connection);
    }
    // Delay and HoldRequest are looked up before the login check, so they also act on requests
    // refused as not logged in.
    if (const Fault* delay = m_settings.faults.find(kind, FaultType::Delay))
        std::this_thread::sleep_for(std::chrono::milliseconds(delay->amount));
    if (const Fault* hold = m_settings.faults.find(kind, FaultType::HoldRequest)) {
        holdAnswer(*hold, kind);
        // A client that went away during the hold is not served: the request is dropped and the
        // session ends.
        if (m_connection->peerClosed()) {
            m_log.line(m_number, login(),
                       QStringLiteral("the client left; request %1 not carried out").arg(kind));
            return false;
        }
    }
    // Faults are reset for each request and looked up only for Login or a logged-in session, so
    // requests refused for want of a login take none of them.
    m_faults = RequestFaults();
    if (kind == Request::Login || m_account) {
        m_faults.refuse = m_settings.faults.find(kind, FaultType::Refuse);
        // A refusal takes precedence, and messageFor is then not even looked up.
        if (!m_faults.refuse)
            m_faults.messageFor = m_settings.faults.find(kind, FaultType::MessageFor);
        m_faults.cut = m_settings.faults.find(kind, FaultType::Cut);
        m_faults.damage = m_settings.faults.find(kind, FaultType::Damage);
        m_faults.hold = m_settings.faults.find(kind, FaultType::Hold);
        m_faults.holdData = m_settings.faults.find(kind, FaultType::HoldData);
    }
    const Answer answer = carryOut(kind, request, upload);
    m_log.request(m_number, login(), kind, caption, answer.code, answer.summary);
    // Hold waits after the answer is computed and logged, but before anything is sent.
    if (m_faults.hold)
        holdAnswer(*m_faults.hold, kind);
    return reply(kind, answer);
}

// Polls every 5 ms for the file at hold.path for up to 120000 ms, two minutes, and then goes on
// whether or not it appeared. Removing the file afterwards makes the next hold wait again.
void Session::holdAnswer(const Fault& hold, qint32 kind) {
    m_log.line(m_number, login(),
               QStringLiteral("holding request %1 until %2 exists").arg(kind).arg(hold.path));
    // Bounded, so that a test that never releases it cannot hold the server for ever.
    for (int waited = 0; waited < 120000 && !QFile::exists(hold.path); waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QFile::remove(hold.path);
    m_log.line(m_number, login(), QStringLiteral("going on with request %1").arg(kind));
}

Answer Session::carryOut(qint32 kind, const protocol::TXMLMessage& request,
                         const protocol::XmlDocumentPtr& upload) {
    // This check comes before any fault, so no fault lets a request pass without a login.
    if (kind != Request::Login && !m_account)
        return Answer::refused(Reply::NotLoggedIn,
                               QStringLiteral("Nejste přihlášen. Nejprve se přihlaste."));
    if (const Fault* refuse = m_faults.refuse) {
        // The code and text come from the fault; the summary only marks it for the log.
        Answer refused = Answer::refused(refuse->code, refuse->text);
        refused.summary = QStringLiteral("(refused on request) ") + refuse->text;
        return refused;
    }
    // No document is given; reply() sends the fault's Message in place of the data, so the missing
    // document is not read.
    if (m_faults.messageFor)
        return Answer::data(QStringLiteral("Požadavek přijat."), nullptr,
                            QStringLiteral("(a Message in place of the data)"));
    if (kind == Request::Login) {
        const Account* account = nullptr;
        // account starts null, so unless login() stores an account, m_account becomes null, even
        // after an earlier successful login.
        Answer answer = m_distributor.login(request, &account);
        m_account = account;
        return answer;
    }
    // Unknown kinds are checked only after the login check, so a client that is not logged in gets
    // NotLoggedIn for them.
    if (!IsKnownRequest(kind))
        return Answer::refused(Reply::UnknownRequest,
                               QStringLiteral("Neznámý požadavek č. %1.").arg(kind));
    // m_account is non-null here, since the check at the top returns otherwise.
    return m_distributor.answer(kind, *m_account, request, upload);
}

bool Session::reply(qint32 kind, const Answer& answer) {
    protocol::TIMessage message(answer.code, answer.text);
    for (const auto& [name, value] : answer.params)
        protocol::SetParam(message.Message(), name, value);
    // A request without a data document gets its reply Message as the block itself, so cut and
    // damage act on the Message.
    if (!RequestHasDataDocument(kind))
        return sendBlock(kind, message.Document(), QLatin1String(protocol::MessageEntryName));
    // For data requests the Message goes out plainly, and the data block follows only when the
    // code is Ok.
    message.Send(*m_connection);
    if (answer.code != Reply::Ok)
        return true;
    // HoldData waits between the Message and the data block.
    if (m_faults.holdData)
        holdAnswer(*m_faults.holdData, kind);
    // The fault's Message, with its code and text, replaces the data block.
    if (const Fault* messageFor = m_faults.messageFor) {
        sendMessage(messageFor->code, messageFor->text);
        return true;
    }
    return sendBlock(kind, answer.document, QLatin1String(protocol::DefaultEntryName));
}

bool Session::sendBlock(qint32 kind, const protocol::XmlDocumentPtr& document,
                        const QString& entryName) {
    const Fault* cut = m_faults.cut;
    const Fault* damage = m_faults.damage;
    // With neither fault, the document goes out the ordinary way under the given entry name.
    if (!cut && !damage) {
        document->setFileName(entryName);
        protocol::TISendXML(document).Send(*m_connection);
        return true;
    }
    QByteArray block = blockOf(document, entryName);
    if (damage) {
        // Without its end record the archive cannot be opened at all.
        block.replace(block.size() - EndRecordSize, EndRecordSize, QByteArray(EndRecordSize, '\0'));
    }
    // Damage and cut can both apply, and then the damaged block is cut.
    if (cut) {
        // At most size − 1 bytes are sent, so the last byte is always left out: an amount of 10000
        // on a 4000-byte block sends 3999.
        const qint64 sent = std::min<qint64>(cut->amount, block.size() - 1);
        m_connection->write(block.constData(), sent);
        // The connection is dropped, and false ends the session.
        m_connection->disconnect();
        m_log.line(
            m_number, login(),
            QStringLiteral("connection cut after %1 of %2 bytes").arg(sent).arg(block.size()));
        return false;
    }
    m_connection->write(block);
    return true;
}

void Session::sendMessage(qint32 id, const QString& text) {
    protocol::TIMessage(id, text).Send(*m_connection);
}

} // namespace distributor
