/*
 * Connects the dial-up service to the program's log and to the user's confirmations. RasData
 * installs a state listener when it is constructed and clears it in its destructor, so the service
 * never calls back into a destroyed object. StateLine turns each event into a log line and drops
 * repeats of the last state. HangUpAll asks once and then hangs up every active connection.
 */
#include "accounts/RasData.h"

#include "util/UserMessages.h"

namespace accounts {

bool HangUpAll(platform::DialUpService& dialUp, util::UserMessages& messages,
               const QString& question) {
    const QList<platform::DialUpConnection> active = dialUp.ActiveConnections();
    // With nothing active, or with the question declined, it returns false and hangs nothing up. A
    // true result means hang-ups were issued; their outcome is not checked.
    if (active.isEmpty() || !messages.confirm(question))
        return false;
    for (const platform::DialUpConnection& connection : active)
        dialUp.HangUp(connection.handle);
    return true;
}

RasData::RasData(platform::DialUpService& dialUp, LogSink log)
    : m_dialUp(dialUp), m_log(std::move(log)) {
    // The lambda captures this, which is why the destructor must clear the listener.
    m_dialUp.SetStateListener([this](const platform::DialUpEvent& event) {
        if (const std::optional<QString> line = StateLine(event))
            m_log(*line);
    });
}

RasData::~RasData() {
    m_dialUp.SetStateListener({});
}

platform::DialUpEntry RasData::Details(const QString& entry) {
    m_dialUp.ActiveConnections();
    // An empty entry name gives a default DialUpEntry without asking the service.
    if (entry.isEmpty())
        return {};
    return m_dialUp.EntryDetails(entry);
}

bool RasData::Dial(const QString& entry, const QString& userName, const QString& password) {
    m_log(QStringLiteral("Starting to Dial Connection: ") + entry);
    if (m_dialUp.Dial(entry, userName, password))
        return true;
    m_log(QStringLiteral("Dialling Failed - ") + m_dialUp.StatusText());
    return false;
}

void RasData::Edit(const QString& entry, std::function<void()> done) {
    // A failed start leaves its reason in the service's status text; the
    // details are read again all the same.
    if (!m_dialUp.EditEntry(entry, done) && done)
        done();
}

std::optional<QString> RasData::StateLine(const platform::DialUpEvent& event) {
    // Only the state is compared, whatever the kind. A Dial event with the same state as the
    // previous Status event logs nothing.
    if (event.state == m_lastState)
        return std::nullopt;
    m_lastState = event.state;
    QString prefix;
    switch (event.kind) {
    case platform::DialUpEvent::Kind::Dial:
        prefix = QStringLiteral("Dial: ");
        break;
    case platform::DialUpEvent::Kind::Status:
        prefix = QStringLiteral("Status: ");
        break;
    case platform::DialUpEvent::Kind::HangUp:
        prefix = QStringLiteral("Hangup: ");
        break;
    }
    // For example, kind Status with text "Connected" and state 5 gives "Status: Connected (5)".
    return prefix + event.text + QStringLiteral(" (") + QString::number(event.state) +
           QLatin1Char(')');
}

} // namespace accounts
