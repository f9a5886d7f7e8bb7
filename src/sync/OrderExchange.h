#pragma once

// The two order requests of the session: the send (50) hands the order's items
// and the cancelled answer rows to the supplier and stores the supplier's answer
// (batches, registered remainders, discount goods and the order's number EL_N);
// the completion (51) tells the supplier the order is final and stores the
// numbers it answers with. Both carry one Param "obj_id", the local order number.

#include "protocol/Message.h"
#include "protocol/Objednavka.h"

#include <QString>
#include <optional>

namespace db {
class Query;
}

namespace synchro {

class HandlerContext;
class QueueRunner;
class ServerSession;

// The local order number of a queued order request: VALUE of its first Param.
// Anything but an integer fails with a conversion error.
int OrderNumberOf(const protocol::TIMessage& request);

// What an order puts into the queue: the captions (the queue tells requests
// apart by them, so every place that queues an order uses these) and the Param.
QString OrderSendCaption(int orderId);     // "Odeslání objednávky č.%d"
QString OrderCompleteCaption(int orderId); // "Potvrzení objednávky č.%d"
QString OrderParam(int orderId);           // "obj_id=%d"

// What the requests take from the order's header.
struct OrderHeader {
    qint32 elN = 0; // null reads as 0: not yet at the supplier
    QString pozn;   // null reads as empty
    qint16 neevidovat = 0;
};

// Reads the header through the query (closed afterwards); nothing when the
// order does not exist.
std::optional<OrderHeader> ReadOrderHeader(db::Query& query, int orderId);

// The Order document of a send: the items to order (EVIDOVAT 0 for every item
// of an order not to be registered) and the answer rows the customer
// cancelled. Steps the processing gauge per row read.
protocol::TXMLOrderTyp BuildOrderDocument(HandlerContext& context, db::Query& query, int orderId,
                                          const OrderHeader& header);

void OrderSend(HandlerContext& context, ServerSession& session, protocol::TIMessage& request);
void OrderComplete(HandlerContext& context, ServerSession& session, protocol::TIMessage& request);

void RegisterOrderExchange(QueueRunner& runner);

} // namespace synchro
