/*
 * Turns SIGTERM and SIGINT into a call of onRequest on the event loop's thread. The handler writes
 * one byte into a socket pair, and a QSocketNotifier on the other end reads it and calls the
 * callback. The pair is a global, so the constructor refuses a second instance while one exists;
 * the destructor puts back the saved handlers before it closes the pair.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
// The handler may only write a byte; the notifier reads it on the loop's thread.
int g_pipe[2] = {-1, -1};
} // namespace

void TerminationSignals::handle(int) {
    const char byte = 1;
    // write is async-signal-safe; its result is ignored because a handler has no way to report it.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}

TerminationSignals::TerminationSignals(std::function<void()> onRequest, QObject* parent)
    : QObject(parent), m_onRequest(std::move(onRequest)) {
    if (g_pipe[0] != -1)
        throw std::logic_error("TerminationSignals: only one instance at a time");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        throw std::runtime_error("TerminationSignals: no socket pair");
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Drains the byte so that the notifier does not fire again for the same signal.
        [[maybe_unused]] const ssize_t read = ::read(g_pipe[1], &byte, 1);
        if (m_onRequest)
            m_onRequest();
    });
    struct sigaction action {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The earlier handlers are saved only here; Claim passes nullptr so that they are never
    // overwritten.
    sigaction(SIGTERM, &action, &m_previousTerm);
    sigaction(SIGINT, &action, &m_previousInt);
}

void TerminationSignals::Claim() {
    struct sigaction action {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    sigaction(SIGINT, &m_previousInt, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    // Resetting to -1 lets a later instance pass the one-at-a-time check.
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace platform
