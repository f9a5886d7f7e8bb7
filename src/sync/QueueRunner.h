#pragma once

// Works off the request queue in one server session: log in, run the system
// operations, call the handler of each queued request front to back, log out.

#include "protocol/Message.h"

#include <QStringList>
#include <functional>
#include <map>

namespace synchro {

class HandlerContext;
class ServerSession;
class TAkce;

// A request handler: does its request's work over the session and signals failure
// only by throwing.
using RequestHandler =
    std::function<void(HandlerContext& context, ServerSession& session, protocol::TIMessage& request)>;

// Where a run stopped, told by the session and the runner themselves.
enum class RunFailure {
    None,          // logged in, every request handled, logged out
    Unreachable,   // the server could not be reached; nothing was handled
    LoginRefused,  // the server refused the account's login
    LoginFailed,   // the login broke off otherwise (account data, a broken or silent server)
    HandlerFailed, // a handler (or the system operations) failed
    LogoutFailed,  // everything was handled, but the session did not close cleanly
};

// Told after each handler has run (the system operations included): the request
// and whether the handler returned normally. The action caption and the gauges
// still show what the handler left there.
using ActionObserver = std::function<void(const protocol::TIMessage& request, bool succeeded)>;

// The paragraph of a failure message that lists the dropped requests.
QString DroppedRequestsText(const QStringList& captions);

class QueueRunner {
public:
    QueueRunner(HandlerContext& context, ServerSession& session, TAkce& queue);

    // The handler of a request kind. The handler registered for the system
    // operations (101) runs once per session, right after the login, with a fresh
    // "RemoteSQL" request.
    void SetHandler(qint32 kind, RequestHandler handler);
    bool HasHandler(qint32 kind) const { return m_handlers.count(kind) != 0; }
    // A queued request of a kind without a handler leaves the queue as a failure
    // reported on the spot (HandlerContext::ReportHandledFailure); the run goes on.

    // Runs the queue. Each request is deleted from the queue once its handler has
    // returned. The first error ends the run: the failing request and the later
    // ones stay queued, the session is closed, and the error is shown to the user
    // once. Returns true when the run ended without an error.
    // A run that could not reach the server and offered the dial-up connections
    // instead returns true as well (nothing was shown to the user as an error);
    // Failure() tells it apart.
    bool Run();
    bool Running() const { return m_running; }
    // How the last run ended.
    RunFailure Failure() const { return m_failure; }

    void SetActionObserver(ActionObserver observer) { m_observer = std::move(observer); }

    // Captions of the requests the last run dropped from the queue because the
    // server no longer knew what they were about, in queue order.
    const QStringList& DroppedRequests() const { return m_dropped; }

private:
    void runQueue();
    void runHandler(const RequestHandler& handler, protocol::TIMessage& request);
    // Empties the queue, logging each request it drops.
    void dropQueue();

    HandlerContext& m_context;
    ServerSession& m_session;
    TAkce& m_queue;
    std::map<qint32, RequestHandler> m_handlers;
    ActionObserver m_observer;
    QStringList m_dropped;
    bool m_running = false;
    RunFailure m_failure = RunFailure::None;
};

} // namespace synchro
