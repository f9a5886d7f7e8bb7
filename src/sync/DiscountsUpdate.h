#pragma once

// The two updates that replace a whole data set at once: the distributor's
// discount actions (the same for every account) and the items the supplier keeps
// on record for the current account.

#include "protocol/Message.h"

namespace synchro {

class HandlerContext;
class QueueRunner;
class ServerSession;

// Handler of request kind 16 ("Akt. rabatů"): replaces R_RABAT with its R_ZA and
// R_CO. The deletion and the new set are one transaction, so a failure leaves
// the previous set complete.
void DiscountsUpdate(HandlerContext& context, ServerSession& session, protocol::TIMessage& request);

// Handler of request kind 17 ("Akt. obj. položek"): replaces the account's rows of
// EVID_POL; other accounts' rows stay. One transaction, as above.
void OrderedItemsUpdate(HandlerContext& context, ServerSession& session,
                        protocol::TIMessage& request);

void RegisterDiscountsUpdates(QueueRunner& runner);

} // namespace synchro
