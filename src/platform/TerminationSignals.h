#pragma once

#include <QObject>
#include <functional>
#include <signal.h>

class QSocketNotifier;

namespace platform {

// Turns a termination request (SIGTERM, SIGINT) into a call on the event
// loop's thread, so that the program ends in order. The database library
// catches these signals itself once it attached a database and then leaves
// the program running, so the owner claims them again after each attachment.
// One instance at a time; the earlier handlers come back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> onRequest, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Takes the signals back after a library replaced their handlers (the
    // database library does so when it first attaches a database, whether or
    // not the attachment succeeds). The handlers restored at the end stay those
    // from before this instance.
    void Claim();

private:
    static void handle(int signal);

    std::function<void()> m_onRequest;
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previousTerm {};
    struct sigaction m_previousInt {};
};

} // namespace platform
