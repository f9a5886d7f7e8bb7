#pragma once

// The distributor behind the protocol: checks logins and answers every request from
// its data, its order desk, its scripts and its newest program. Sessions run on
// threads of their own, so every request is answered under one lock.

#include "distributor/Answer.h"
#include "distributor/DocumentSource.h"
#include "distributor/Options.h"
#include "distributor/OrderDesk.h"
#include "distributor/ProgramVersion.h"
#include "distributor/Scripts.h"
#include "protocol/Message.h"

#include <memory>
#include <mutex>

namespace distributor {

class Distributor {
public:
    // Generates the demo data or opens the data folder; throws std::runtime_error.
    explicit Distributor(const Options& options);

    // Login (100): the account on success, with the reply's user, info and informace.
    Answer login(const protocol::TXMLMessage& request, const Account** account) const;

    // Every other request of a logged-in account. `upload` is the document the client
    // sent after the Message (orders), else null.
    Answer answer(qint32 kind, const Account& account, const protocol::TXMLMessage& request,
                  const protocol::XmlDocumentPtr& upload);

private:
    Answer sendOrder(const Account& account, const protocol::XmlDocumentPtr& upload,
                     const QDateTime& now);
    Answer completeOrder(const Account& account, const protocol::XmlDocumentPtr& upload);

    const Options m_options;
    std::mutex m_mutex;
    std::unique_ptr<DocumentSource> m_source;
    std::unique_ptr<OrderDesk> m_orders;
    MaintenanceScripts m_scripts;
    ProgramUpdate m_program;
};

// Compares a received digest with the expected one in a time that does not depend on
// where they differ.
bool SameDigest(const QString& received, const QString& expected);

} // namespace distributor
