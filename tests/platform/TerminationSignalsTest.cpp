/*
 * Checks that platform::TerminationSignals turns a SIGTERM or SIGINT into exactly one call of its
 * callback, delivered through the Qt event loop. It also checks that the handlers installed before
 * it are back once the object is gone.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {

void noteSignal(int) {}

// Raises the signal while a TerminationSignals object is alive, then runs the event loop until the
// callback has run or 30 seconds pass; the object is destroyed on return.
int requestsAfter(int signal) {
    int requests = 0;
    platform::TerminationSignals termination([&] { ++requests; });
    ::raise(signal);
    for (QDeadlineTimer deadline(30000); requests == 0 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return requests;
}

} // namespace

TEST(TerminationSignalsTest, RequestsReachTheEventLoopAndEarlierHandlersComeBack) {
    // A no-op handler is installed first so the test can tell whether it comes back, and so that a
    // raised signal cannot end the test process; the saved originals are restored at the end.
    struct sigaction own {};
    own.sa_handler = &noteSignal;
    sigemptyset(&own.sa_mask);
    struct sigaction savedTerm {}, savedInt {};
    sigaction(SIGTERM, &own, &savedTerm);
    sigaction(SIGINT, &own, &savedInt);

    EXPECT_EQ(requestsAfter(SIGTERM), 1);
    EXPECT_EQ(requestsAfter(SIGINT), 1);

    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &noteSignal);
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &noteSignal);

    sigaction(SIGTERM, &savedTerm, nullptr);
    sigaction(SIGINT, &savedInt, nullptr);
}
