#pragma once

// The system operations at the start of every server session: the distributor's
// maintenance scripts, run against the local database before any queued request.

#include "protocol/Message.h"

namespace synchro {

class HandlerContext;
class QueueRunner;
class ServerSession;

// Asks the server for its scripts ("RemoteSQL", kind 101) and runs them in the
// order given, each one its own transaction on the database's default
// transaction. A script that does not pass the syntax check is skipped with a
// line in the log; one whose statement fails is rolled back whole and ends the
// session, so that neither later scripts nor the queue run on a database the
// distributor did not expect.
void SystemOperations(HandlerContext& context, ServerSession& session,
                      protocol::TIMessage& request);

// Registers the step as the one the runner calls right after each login.
void RegisterSystemOperations(QueueRunner& runner);

} // namespace synchro
