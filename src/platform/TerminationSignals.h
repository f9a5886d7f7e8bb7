#pragma once

#include <QObject>
#include <functional>
#include <signal.h>

class QSocketNotifier;

namespace platform {

// Turns a termination request (SIGTERM, SIGINT) into a call on the event
// loop's thread, so that the program ends in order. The database library
// catches these signals itself once a database is attached and then leaves
// the program running, so this is installed after the connection is open.
// One instance at a time; the earlier handlers come back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> onRequest, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    static void handle(int signal);

    std::function<void()> m_onRequest;
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previousTerm {};
    struct sigaction m_previousInt {};
};

} // namespace platform
