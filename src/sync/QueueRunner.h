#pragma once

// Works off the request queue in one server session: log in, run the system
// operations, call the handler of each queued request front to back, log out.

#include "protocol/Message.h"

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

class QueueRunner {
public:
    QueueRunner(HandlerContext& context, ServerSession& session, TAkce& queue);

    // The handler of a request kind. The handler registered for the system
    // operations (101) runs once per session, right after the login, with a fresh
    // "RemoteSQL" request.
    void SetHandler(qint32 kind, RequestHandler handler);
    bool HasHandler(qint32 kind) const { return m_handlers.count(kind) != 0; }

    // Runs the queue. Each request is deleted from the queue once its handler has
    // returned. The first error ends the run: the failing request and the later
    // ones stay queued, the session is closed, and the error is shown to the user
    // once. Returns true when the run ended without an error.
    bool Run();
    bool Running() const { return m_running; }

private:
    void runQueue();

    HandlerContext& m_context;
    ServerSession& m_session;
    TAkce& m_queue;
    std::map<qint32, RequestHandler> m_handlers;
    bool m_running = false;
};

} // namespace synchro
