#pragma once

// The statistics update: the distributor's monthly sales figures of the current
// account (turnover, range, per goods, per manufacturer, per price group), stored
// month by month; months the answer leaves out keep their figures.

#include "protocol/Message.h"

namespace synchro {

class HandlerContext;
class QueueRunner;
class ServerSession;

// Handler of request kind 20 ("Akt. statistik"). Everything it stores, with the
// new update date, is one transaction: a failure leaves nothing of the run.
void StatisticsUpdate(HandlerContext& context, ServerSession& session,
                      protocol::TIMessage& request);

void RegisterStatisticsUpdate(QueueRunner& runner);

} // namespace synchro
