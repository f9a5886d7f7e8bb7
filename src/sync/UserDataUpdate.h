#pragma once

// The user-data update: the account's name, address, contact, visibility level
// and points, stored in the account's own row. It is the update the program
// demands after its first start and for an account that was never updated.

#include "protocol/Message.h"

namespace synchro {

class HandlerContext;
class QueueRunner;
class ServerSession;

// Handler of request kind 24 ("Akt. uživatele"). Once the account's row is
// committed, the context hears of it (UserUpdateStored), which moves the
// program's session state on; a failure stores nothing and moves nothing.
void UserDataUpdate(HandlerContext& context, ServerSession& session,
                    protocol::TIMessage& request);

void RegisterUserDataUpdate(QueueRunner& runner);

} // namespace synchro
