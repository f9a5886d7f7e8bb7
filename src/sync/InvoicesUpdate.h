#pragma once

// The invoices update: the invoices and credit notes the distributor issued to
// the current account since the last invoices update, and the invoices it
// withdrew.

#include "protocol/Message.h"

namespace synchro {

class HandlerContext;
class QueueRunner;
class ServerSession;

// Handler of request kind 30 ("Akt. faktur"). Insertions, then deletions, then the
// new update date, all in one transaction: a failure leaves nothing of the run, so
// the next request asks again from the previous date.
void InvoicesUpdate(HandlerContext& context, ServerSession& session, protocol::TIMessage& request);

void RegisterInvoicesUpdate(QueueRunner& runner);

} // namespace synchro
