#pragma once

// The two order requests of the session: the send (50) hands the order's items
// and the cancelled answer rows to the supplier and stores the supplier's answer
// (batches, registered remainders, discount goods and the order's number EL_N);
// the completion (51) tells the supplier the order is final, stores the
// numbers it answers with and moves the undelivered rest of an order not to be
// registered into an order in preparation. Both carry one Param "obj_id", the
// local order number.
//
// Neither is ever sent for an order of another account than the session's.
// A send the supplier accepted marks the order at once, before the answer is
// read; storing the answer clears the mark. While the mark stands and the
// order has no supplier number, the order is not sent again from the queue
// (a second send would make a second order) and never completed. A refused
// request marks its order with the refusal and lets the run go on; a marked
// order is skipped until the user sends it again from its window.

#include "protocol/Message.h"
#include "protocol/Objednavka.h"

#include <QDateTime>
#include <QPair>
#include <QSet>
#include <QString>
#include <optional>

namespace db {
class Query;
class Transaction;
} // namespace db

namespace synchro {

class HandlerContext;
class QueueRunner;

// The stages of storing an answer (HandlerContext::BeginStage), before
// CommitStage: a send's answer stores the supplier's number first and
// commits it on its own, then its rows; a completion stores its numbers.
namespace order_stage {
inline constexpr char Number[] = "číslo objednávky";
inline constexpr char AnswerRows[] = "řádky odpovědi";
inline constexpr char Completion[] = "dokončení objednávky";
} // namespace order_stage
class ServerSession;

// The local order number of a queued order request: VALUE of its first Param.
// Anything but an integer fails with a conversion error.
int OrderNumberOf(const protocol::TIMessage& request);

// What an order puts into the queue: the captions (the queue tells requests
// apart by them, so every place that queues an order uses these) and the Param.
QString OrderSendCaption(int orderId);     // "Odeslání objednávky č.%d"
QString OrderCompleteCaption(int orderId); // "Potvrzení objednávky č.%d"
QString OrderParam(int orderId);           // "obj_id=%d"

// The marks an order carries after a send or completion went wrong.
struct OrderMarks {
    // The supplier accepted a send whose answer was not stored: when, and the
    // accepting reply's text. Invalid: no such send.
    QDateTime acceptedAt;
    QString acceptedText;
    // The supplier refused the order's last send or completion.
    QDateTime refusedAt;
    QString refusedText;

    bool AnswerLost() const { return acceptedAt.isValid(); }
    bool Refused() const { return refusedAt.isValid(); }
};

// What the requests take from the order's header.
struct OrderHeader {
    qint32 elN = 0; // null reads as 0: not yet at the supplier
    QString pozn;   // null reads as empty
    qint16 neevidovat = 0;
    qint32 account = 0; // USER_REMOTE_ID
    qint32 changes = 0; // POCET_ZMEN as read
    OrderMarks marks;

    // Accepted by the supplier without a stored answer and without its
    // number: the supplier probably holds it, and a send would make it anew.
    bool MayBeDoubled() const { return marks.AnswerLost() && elN <= 0; }
};

// Reads the header through the query (closed afterwards); nothing when the
// order does not exist.
std::optional<OrderHeader> ReadOrderHeader(db::Query& query, int orderId);

// The cancelled answer rows a send carried, by item and the supplier's row
// number: what the customer cancels while the answer is on its way is not
// among them.
using SentCancellations = QSet<QPair<qint32, qint32>>;

// The Order document of a send: the items to order (EVIDOVAT 0 for every item
// of an order not to be registered) and the answer rows the customer
// cancelled (also given in cancelled when asked). Steps the processing gauge
// per row read.
protocol::TXMLOrderTyp BuildOrderDocument(HandlerContext& context, db::Query& query, int orderId,
                                          const OrderHeader& header,
                                          SentCancellations* cancelled = nullptr);

// What the user reads about a marked order: the order window and the
// overview show it, the questions and skips start with it.
QString LostAnswerText(int orderId, const OrderMarks& marks);
QString RefusedText(int orderId, const OrderMarks& marks);
// The question before an order accepted without a stored answer is sent
// again, and before it is cancelled (both answered No by default).
QString ResendQuestionText(int orderId, const OrderMarks& marks);
QString CancelQuestionText(int orderId, const OrderMarks& marks);
// The line of the order window while the order's send or completion runs.
QString OrderBusyText();

// Clears both marks of an order: the user sends it again on purpose.
void ClearOrderMarks(db::Transaction& transaction, int orderId);

void OrderSend(HandlerContext& context, ServerSession& session, protocol::TIMessage& request);
void OrderComplete(HandlerContext& context, ServerSession& session, protocol::TIMessage& request);

void RegisterOrderExchange(QueueRunner& runner);

} // namespace synchro
