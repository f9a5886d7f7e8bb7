#pragma once

// The purchase-price update: the account's own prices of the goods, inserted or
// updated per goods; goods the answer leaves out keep their stored price.

#include "protocol/Message.h"

namespace synchro {

class HandlerContext;
class QueueRunner;
class ServerSession;

// Handler of request kind 7 ("Akt. ceníku"). The prices and the local date of
// the update are one transaction: a failure leaves nothing of the run. A refused
// request or a Message in place of the prices fails with "Došlo k chybě!" only;
// the server's text is in the session log.
void PriceListUpdate(HandlerContext& context, ServerSession& session,
                     protocol::TIMessage& request);

void RegisterPriceListUpdate(QueueRunner& runner);

} // namespace synchro
