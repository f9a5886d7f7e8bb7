#pragma once

// One client session on the server side: greeting, the 15-byte handshake, the welcome
// Message, then requests until Exit or disconnect. Requests before a successful login
// are refused. The fault plan makes chosen requests misbehave.

#include "distributor/Answer.h"
#include "distributor/Faults.h"
#include "protocol/Message.h"
#include "protocol/TcpConnection.h"

#include <memory>

namespace distributor {

class Distributor;
class ServerLog;
struct Account;

struct SessionSettings {
    QByteArray clientId;
    FaultPlan faults;
    // Set: every session starts with the TLS handshake.
    std::shared_ptr<const protocol::TlsServerContext> tls;
};

class Session {
public:
    Session(Distributor& distributor, const SessionSettings& settings, ServerLog& log,
            std::unique_ptr<protocol::TcpConnection> connection, int number);

    // Runs until the client leaves; never throws.
    void run();

private:
    QString login() const; // empty before a login
    bool handshake();
    // Handles one request; false when the session is to end.
    bool handle(const protocol::TXMLMessage& request);
    Answer carryOut(qint32 kind, const protocol::TXMLMessage& request,
                    const protocol::XmlDocumentPtr& upload);
    // Sends the reply Message and the data document, misbehaving as the plan says.
    // False when the connection was cut.
    bool reply(qint32 kind, const Answer& answer);
    bool sendBlock(qint32 kind, const protocol::XmlDocumentPtr& document, const QString& entryName);
    void sendMessage(qint32 id, const QString& text);

    // The faults that apply to the request being handled, looked up once per
    // request (a fault given once is used up by the lookup).
    struct RequestFaults {
        const Fault* refuse = nullptr;
        const Fault* messageFor = nullptr;
        const Fault* cut = nullptr;
        const Fault* damage = nullptr;
        const Fault* hold = nullptr;
        const Fault* holdData = nullptr;
    };
    void holdAnswer(const Fault& hold, qint32 kind);

    RequestFaults m_faults;
    Distributor& m_distributor;
    const SessionSettings& m_settings;
    ServerLog& m_log;
    std::unique_ptr<protocol::TcpConnection> m_connection;
    int m_number;
    const Account* m_account = nullptr;
};

} // namespace distributor
