#include "sync/OrderExchange.h"

#include "db/Query.h"
#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "protocol/ProtocolError.h"
#include "protocol/RequestKinds.h"
#include "sync/HandlerContext.h"
#include "sync/OrderEntryLink.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "sync/UpdateSupport.h"
#include "util/ChangeNotifications.h"
#include "util/UserMessages.h"

#include <exception>
#include <vector>

namespace synchro {

namespace {

// The server's answer when it no longer knows the order (it was deleted there).
constexpr qint32 UnknownOrderSendReply = 350;
constexpr qint32 UnknownOrderCompleteReply = 351;
// Room for a mark's text in the order's header.
constexpr int MarkTextLength = 500;
// What a second send of an order the supplier probably holds may cause; the
// messages go on after it.
const QString SecondOrderWarning =
    QStringLiteral("\rDalší odeslání může u distributora vytvořit druhou objednávku. Ověřte u "
                   "distributora, zda objednávku má");

// An integer field that must hold a value: null fails as a conversion would.
qint32 RequiredInteger(const db::Query& query, int field, const char* name) {
    const QVariant value = query.value(field);
    if (value.isNull())
        throw protocol::ConversionError(
            QStringLiteral("%1: null is not a valid integer value").arg(QLatin1String(name)));
    return value.toInt();
}

// Ends the session transaction when it is still open (the reads before the
// exchange); the reads have nothing to keep.
void CommitIfActive(db::Transaction& transaction) {
    if (transaction.isActive())
        transaction.commit();
}

// The missing order is the user's to know; the request leaves the queue.
void ReportMissingOrder(HandlerContext& context, db::Transaction& transaction, int orderId) {
    context.Messages().error(QStringLiteral("Objednávka č.%1 neexistuje!").arg(orderId));
    CommitIfActive(transaction);
}

// Rolls the session transaction back when a failure leaves the scope; what a
// commit-retaining made durable before stays.
class RollbackOnFailure {
public:
    explicit RollbackOnFailure(db::Transaction& transaction)
        : m_transaction(transaction), m_exceptions(std::uncaught_exceptions()) {}
    ~RollbackOnFailure() {
        if (std::uncaught_exceptions() > m_exceptions && m_transaction.isActive()) {
            try {
                m_transaction.rollback();
            } catch (...) {
                // The failure that left the scope is the one the user reads.
            }
        }
    }
    RollbackOnFailure(const RollbackOnFailure&) = delete;
    RollbackOnFailure& operator=(const RollbackOnFailure&) = delete;

private:
    db::Transaction& m_transaction;
    int m_exceptions;
};

// Sets one mark of the order (the columns of its time and its text) in a
// transaction of its own, committed at once: the mark must outlive whatever
// follows.
void MarkOrder(HandlerContext& context, int orderId, const char* timeColumn, const char* textColumn,
               const QString& text) {
    db::Transaction transaction(context.Database());
    db::TransactionScope scope(transaction);
    db::Statement mark(context.Database(), transaction);
    mark.setSql(QStringLiteral("update OBJEDNAVKA set %1 = 'now', %2 = :text where ID = %3")
                    .arg(QLatin1String(timeColumn), QLatin1String(textColumn))
                    .arg(orderId));
    mark.setParam(QStringLiteral("text"),
                  FittedText(context, QLatin1String(textColumn), text).left(MarkTextLength));
    mark.execute();
}

// The supplier refused the order's request at once: the order keeps the
// refusal, the user reads it, and the run goes on with the other requests.
void RefuseOrder(HandlerContext& context, int orderId, const QString& serverText) {
    MarkOrder(context, orderId, "ODMITNUTO", "ODMITNUTO_TEXT", serverText);
    emit context.Notifications().orderMarked(orderId);
    context.ReportHandledFailure(RefusedError(serverText).message());
}

// A reply that is not an answer ends the request with the server's text. When
// the server refused the order at once because it no longer knows it, the
// order becomes an order in preparation again and nothing else queued still
// makes sense. Any other refusal at once marks the order and is reported:
// false, the request is done. True: there is an answer to store.
bool TakeOrderAnswer(HandlerContext& context, ServerSession& session, const TRetStdXMLRec& result,
                     int orderId, qint32 unknownOrderReply) {
    db::Transaction& transaction = session.Transaction();
    if (result.Msg.ID() != 0) {
        CommitIfActive(transaction);
        if (result.Msg.ID() == unknownOrderReply && result.MsgCount == 1) {
            context.ClearQueue();
            {
                RollbackOnFailure failed(transaction);
                if (!transaction.isActive())
                    transaction.start();
                db::StoredProc::executeWithId(transaction, QStringLiteral("UPDATE_DELETED_OBJ"),
                                              orderId);
                // The supplier does not hold it: nothing of an earlier send stands.
                ClearOrderMarks(transaction, orderId);
                transaction.commit();
            }
            emit context.Notifications().orderDeleted(orderId);
            if (OrderEntryLink* window = context.OrderWindow())
                window->CloseOpenObj();
            throw RefusedError(result.Msg.TEXT());
        }
        if (result.MsgCount == 1) {
            RefuseOrder(context, orderId, result.Msg.TEXT());
            return false;
        }
        throw RefusedError(result.Msg.TEXT());
    }
    // A Message with ID 0 in place of the data leaves nothing to store either.
    if (result.MsgCount != 1 || !result.Doc) {
        CommitIfActive(transaction);
        throw RefusedError(result.Msg.TEXT());
    }
    return true;
}

// The order is of the session's account: a request for another account's
// order is left undone (the server would take it as this account's).
bool OwnOrder(HandlerContext& context, db::Transaction& transaction, int orderId,
              const OrderHeader& header) {
    if (header.account == context.User().RuId)
        return true;
    CommitIfActive(transaction);
    context.ReportHandledFailure(
        QStringLiteral("Objednávka č.%1 patří jinému účtu než přihlášenému, proto se "
                       "neodesílá.")
            .arg(orderId));
    return false;
}

// Announces that a request of the order runs, and that it has ended however.
class OrderBusy {
public:
    OrderBusy(HandlerContext& context, int orderId) : m_context(context), m_orderId(orderId) {
        emit m_context.Notifications().orderBusy(m_orderId, true);
    }
    ~OrderBusy() { emit m_context.Notifications().orderBusy(m_orderId, false); }
    OrderBusy(const OrderBusy&) = delete;
    OrderBusy& operator=(const OrderBusy&) = delete;

private:
    HandlerContext& m_context;
    int m_orderId;
};

QString MarkTime(const QDateTime& when) {
    return when.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// A cancelled answer row of the order, by goods, so that it can be found
// again among the rows of a new answer.
struct Cancellation {
    qint32 item = 0;
    qint32 id = 0;
    QVariant kodZbo;
    QVariant sarze;
    QVariant expirace;
    QVariant dluh;
};

// The answer rows the customer cancelled that the send did not carry.
std::vector<Cancellation> UnsentCancellations(db::Transaction& transaction, int orderId,
                                              const SentCancellations& sent) {
    db::Statement rows(transaction.database(), transaction);
    rows.setSql(QStringLiteral("select r.OBJ_ZBO_ID, r.ID, oz.KOD_ZBO, r.SARZE, r.EXPIRACE, "
                               "r.DLUH from OBJ_ZBO_REPLY r join OBJ_ZBO oz on oz.ID = "
                               "r.OBJ_ZBO_ID where oz.OBJ_ID = %1 and r.ZRUSIT = 1")
                    .arg(orderId));
    std::vector<Cancellation> unsent;
    for (rows.execute(); !rows.eof(); rows.next()) {
        Cancellation row{rows.value(0).toInt(), rows.value(1).toInt(), rows.value(2),
                         rows.value(3),         rows.value(4),         rows.value(5)};
        if (!sent.contains({row.item, row.id}))
            unsent.push_back(row);
    }
    return unsent;
}

// Cancels again, among the rows of the new answer, the batches the customer
// cancelled while the answer was on its way: the next send carries them.
void CancelAgain(db::Transaction& transaction, int orderId,
                 const std::vector<Cancellation>& unsent) {
    if (unsent.empty())
        return;
    db::Statement item(transaction.database(), transaction);
    db::StoredProc cancel(transaction.database(), transaction);
    cancel.setProcedureName(QStringLiteral("OBJ_ZBO_REPLY_ZRUS"));
    for (const Cancellation& row : unsent) {
        item.setSql(QStringLiteral("select ID from OBJ_ZBO where OBJ_ID = %1 and KOD_ZBO = %2")
                        .arg(orderId)
                        .arg(row.kodZbo.toInt()));
        item.execute();
        if (item.eof())
            continue;
        const QVariant itemId = item.value(0);
        cancel.clearParams();
        cancel.setParam(QStringLiteral("OBJ_ZBO_ID"), itemId);
        cancel.setParam(QStringLiteral("SARZE"), row.sarze);
        cancel.setParam(QStringLiteral("EXPIRACE"), row.expirace);
        cancel.setParam(QStringLiteral("DLUH"), row.dluh);
        cancel.execProc();
    }
}

// A fresh transaction for storing an answer: what was read before is committed.
void RestartTransaction(db::Transaction& transaction) {
    CommitIfActive(transaction);
    transaction.start();
}

// Two digits of a date text at the position; -1 when they are not digits.
int TwoDigits(const QString& text, int at) {
    const QChar a = text[at], b = text[at + 1];
    if (!a.isDigit() || !b.isDigit())
        return -1;
    return a.digitValue() * 10 + b.digitValue();
}

// An expiry of an answer row: null when empty. The supplier writes
// "dd.mm.yyyy"; an answer carries one per batch, so that form is read
// directly, every other form through the documents' general date reading.
QVariant OptionalExpiry(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QVariant();
    if (trimmed.size() == 10 && trimmed[2] == QLatin1Char('.') && trimmed[5] == QLatin1Char('.')) {
        const int day = TwoDigits(trimmed, 0);
        const int month = TwoDigits(trimmed, 3);
        const int century = TwoDigits(trimmed, 6);
        const int year = TwoDigits(trimmed, 8);
        if (day >= 0 && month >= 0 && century >= 0 && year >= 0) {
            const QDate date(century * 100 + year, month, day);
            if (date.isValid())
                return date;
        }
    }
    return protocol::ToDateTime(text, QStringLiteral("EXPIRACE"));
}

// OBJEDNAVKA_U with its four inputs, the number fields null where given as 0.
void StoreHeader(db::StoredProc& procedure, int orderId, const QVariant& elN,
                 const QVariant& elNDluh, qint16 dokonceno) {
    procedure.setProcedureName(QStringLiteral("OBJEDNAVKA_U"));
    procedure.setParam(QStringLiteral("ID"), orderId);
    procedure.setParam(QStringLiteral("EL_N"), elN);
    procedure.setParam(QStringLiteral("EL_N_DLUH"), elNDluh);
    procedure.setParam(QStringLiteral("DOKONCENO"), int(dokonceno));
    procedure.execProc();
}

} // namespace

QString OrderSendCaption(int orderId) {
    return QStringLiteral("Odeslání objednávky č.%1").arg(orderId);
}

QString OrderCompleteCaption(int orderId) {
    return QStringLiteral("Potvrzení objednávky č.%1").arg(orderId);
}

QString OrderParam(int orderId) {
    return QStringLiteral("obj_id=%1").arg(orderId);
}

int OrderNumberOf(const protocol::TIMessage& request) {
    const protocol::TXMLParamList params = request.Message().Param();
    const QString value = params.Count() > 0 ? params[0].VALUE() : QString();
    return int(protocol::ToInteger(value.trimmed(), QStringLiteral("obj_id")));
}

QString LostAnswerText(int orderId, const OrderMarks& marks) {
    return QStringLiteral("Distributor objednávku č.%1 pravděpodobně již přijal (%2: „%3“), jen "
                          "se nepodařilo uložit jeho odpověď.")
        .arg(orderId)
        .arg(MarkTime(marks.acceptedAt), marks.acceptedText);
}

QString RefusedText(int orderId, const OrderMarks& marks) {
    return QStringLiteral("Distributor objednávku č.%1 odmítl (%2: „%3“).")
        .arg(orderId)
        .arg(MarkTime(marks.refusedAt), marks.refusedText);
}

QString ResendQuestionText(int orderId, const OrderMarks& marks) {
    return LostAnswerText(orderId, marks) + SecondOrderWarning +
           QStringLiteral(".\rPřesto objednávku odeslat znovu?");
}

QString CancelQuestionText(int orderId, const OrderMarks& marks) {
    return LostAnswerText(orderId, marks) +
           QStringLiteral("\rZrušením zde se objednávka u distributora nezruší. Ověřte u "
                          "distributora, zda objednávku má.\rPřesto objednávku zrušit?");
}

QString OrderBusyText() {
    return QStringLiteral("Objednávka se právě přenáší k distributorovi, do konce přenosu ji nelze "
                          "měnit.");
}

void ClearOrderMarks(db::Transaction& transaction, int orderId) {
    ExecuteSql(transaction,
               QStringLiteral("update OBJEDNAVKA set PRIJATO_BEZ_ODPOVEDI = null, PRIJATO_TEXT = "
                              "null, ODMITNUTO = null, ODMITNUTO_TEXT = null where ID = %1")
                   .arg(orderId));
}

std::optional<OrderHeader> ReadOrderHeader(db::Query& query, int orderId) {
    query.close();
    query.setSql(QStringLiteral("Select * from objednavka where id=%1").arg(orderId));
    query.open();
    if (query.isEmpty()) {
        query.close();
        return std::nullopt;
    }
    const auto text = [&query](const char* field) {
        const QString name = QLatin1String(field);
        return query.isNull(name) ? QString() : query.value(name).toString();
    };
    const auto time = [&query](const char* field) {
        const QString name = QLatin1String(field);
        return query.isNull(name) ? QDateTime() : query.value(name).toDateTime();
    };
    OrderHeader header;
    header.elN =
        query.isNull(QStringLiteral("EL_N")) ? 0 : query.value(QStringLiteral("EL_N")).toInt();
    header.pozn = text("POZN");
    header.neevidovat = query.isNull(QStringLiteral("NEEVIDOVAT"))
                            ? 0
                            : qint16(query.value(QStringLiteral("NEEVIDOVAT")).toInt());
    header.account = query.value(QStringLiteral("USER_REMOTE_ID")).toInt();
    header.changes = query.value(QStringLiteral("POCET_ZMEN")).toInt();
    header.marks.acceptedAt = time("PRIJATO_BEZ_ODPOVEDI");
    header.marks.acceptedText = text("PRIJATO_TEXT");
    header.marks.refusedAt = time("ODMITNUTO");
    header.marks.refusedText = text("ODMITNUTO_TEXT");
    query.close();
    return header;
}

protocol::TXMLOrderTyp BuildOrderDocument(HandlerContext& context, db::Query& query, int orderId,
                                          const OrderHeader& header,
                                          SentCancellations* sentCancellations) {
    protocol::TXMLOrderTyp order = protocol::NewOrder();
    order.Set_EL_N(header.elN);
    order.Set_POZN(header.pozn);

    query.close();
    query.setSql(QStringLiteral("Select * from obj_zbo_s_1(%1)").arg(orderId));
    query.open();
    query.fetchAll();
    context.SetStepMaximum(query.fetchedCount());
    {
        const int kodZbo = query.fieldIndexOrThrow(QStringLiteral("KOD_ZBO"));
        const int pocet = query.fieldIndexOrThrow(QStringLiteral("POCET"));
        const int evidovat = query.fieldIndexOrThrow(QStringLiteral("EVIDOVAT"));
        protocol::TXMLIPolozkaList items = order.IPolozka();
        for (bool row = query.first(); row; row = query.next()) {
            context.StepProgress();
            protocol::TXMLIPolozka item = items.Add();
            item.Set_KOD_ZBO(RequiredInteger(query, kodZbo, "KOD_ZBO"));
            item.Set_POCET(RequiredInteger(query, pocet, "POCET"));
            // An order not to be registered registers none of its items.
            const qint16 ownFlag = qint16(RequiredInteger(query, evidovat, "EVIDOVAT"));
            item.Set_EVIDOVAT(header.neevidovat == 1 ? qint16(0) : ownFlag);
        }
    }
    query.close();

    query.setSql(QStringList{
        QStringLiteral("Select ozr.id, ozr.obj_zbo_id from obj_zbo_reply ozr join obj_zbo oz"),
        QStringLiteral("on oz.id=ozr.obj_zbo_id and oz.obj_id=%1 and ozr.zrusit=1").arg(orderId)});
    query.open();
    query.fetchAll();
    context.SetStepMaximum(query.fetchedCount());
    {
        protocol::TXMLDPolozkaList cancelled = order.DPolozka();
        for (bool row = query.first(); row; row = query.next()) {
            context.StepProgress();
            const qint32 id = RequiredInteger(query, 0, "ID");
            cancelled.Add().Set_ID_VYDEJ(id);
            if (sentCancellations)
                sentCancellations->insert({query.value(1).toInt(), id});
        }
    }
    query.close();
    order.ownerDocument()->setFileName(QLatin1String(protocol::OrderEntryName));
    return order;
}

void OrderSend(HandlerContext& context, ServerSession& session, protocol::TIMessage& request) {
    if (!session.Connected())
        return;
    // The dial-up connection stays up after a session whose last order request
    // was a send: the completion usually follows soon.
    session.SetHangUpOnLogout(false);
    context.SetActionCaption(QStringLiteral("Odeslání objednávky..."));

    const int orderId = OrderNumberOf(request);
    db::Database& database = context.Database();
    db::Transaction& transaction = session.Transaction();
    db::Query query(database, transaction);
    const OrderBusy busy(context, orderId);

    TRetStdXMLRec result;
    OrderHeader header;
    SentCancellations sentCancellations;
    {
        RollbackOnFailure readsEnd(transaction);
        const std::optional<OrderHeader> read = ReadOrderHeader(query, orderId);
        if (!read) {
            ReportMissingOrder(context, transaction, orderId);
            return;
        }
        header = *read;
        if (!OwnOrder(context, transaction, orderId, header))
            return;
        if (header.MayBeDoubled()) {
            CommitIfActive(transaction);
            context.LogLine(LostAnswerText(orderId, header.marks), LogKind::Refused);
            context.ReportHandledFailure(
                QStringLiteral("Objednávka č.%1 nebyla odeslána. ").arg(orderId) +
                LostAnswerText(orderId, header.marks) + SecondOrderWarning +
                QStringLiteral("; odeslat ji znovu lze jen z okna objednávky."));
            return;
        }
        if (header.marks.Refused()) {
            CommitIfActive(transaction);
            context.ReportSkipped(QStringLiteral("Objednávka č.%1 se neodesílá: ").arg(orderId) +
                                  RefusedText(orderId, header.marks) +
                                  QStringLiteral(" Odešlete ji znovu z okna objednávky."));
            return;
        }
        const protocol::TXMLOrderTyp order =
            BuildOrderDocument(context, query, orderId, header, &sentCancellations);
        // From the accepting reply on, the supplier probably holds the order,
        // whatever becomes of its answer: the order says so before the answer
        // is read.
        result = session.ExchangeData(
            request, order.ownerDocument(), [&](const protocol::TXMLMessage& reply) {
                MarkOrder(context, orderId, "PRIJATO_BEZ_ODPOVEDI", "PRIJATO_TEXT", reply.TEXT());
                emit context.Notifications().orderMarked(orderId);
            });
    }
    if (!TakeOrderAnswer(context, session, result, orderId, UnknownOrderSendReply))
        return;

    const protocol::TXMLOrderReplyTyp reply = protocol::BindOrderReply(result.Doc);
    const int lines = reply.Count();
    context.ResetProgress();
    context.SetStepMaximum(lines);
    RestartTransaction(transaction);
    {
        RollbackOnFailure storing(transaction);
        db::StoredProc procedure(database, transaction);
        // The new number stays even when storing the answer rows fails below.
        context.BeginStage(QString::fromUtf8(order_stage::Number));
        StoreHeader(procedure, orderId, reply.EL_N(), QVariant(), 0);
        transaction.commitRetaining();
        context.BeginStage(QString::fromUtf8(order_stage::AnswerRows));

        // What the customer cancelled while the answer was on its way did not
        // travel with the send; the old rows go with the old answer.
        const std::vector<Cancellation> unsent =
            UnsentCancellations(transaction, orderId, sentCancellations);
        // Unchanged only when nothing changed since the send read the order.
        ExecuteSql(transaction, QStringLiteral("execute procedure OBJ_ZBO_POST_DELETE(%1, %2)")
                                    .arg(orderId)
                                    .arg(header.changes));

        procedure.setProcedureName(QStringLiteral("OBJ_ZBO_REPLY_I"));
        for (int i = 0; i < lines; ++i) {
            context.StepProgress();
            const protocol::TXMLPolozka line = reply[i];
            procedure.clearParams();
            procedure.setParam(QStringLiteral("OBJ_ID"), orderId);
            procedure.setParam(QStringLiteral("ID"), line.ID_VYDEJ());
            procedure.setParam(QStringLiteral("POCET"), line.POCET());
            procedure.setParam(QStringLiteral("DLUH"), int(line.DLUH()));
            procedure.setParam(QStringLiteral("RABAT"), int(line.RABAT()));
            procedure.setParam(QStringLiteral("KOD_ZBO"), line.KOD_ZBO());
            procedure.setParam(QStringLiteral("SARZE"),
                               FittedText(context, QStringLiteral("SARZE"), line.SARZE()));
            procedure.setParam(QStringLiteral("EXPIRACE"), OptionalExpiry(line.EXPIRACE()));
            procedure.execProc();
        }
        CancelAgain(transaction, orderId, unsent);
        // The answer is stored: the order no longer waits for it.
        ClearOrderMarks(transaction, orderId);
        context.BeginStage(QString::fromUtf8(CommitStage));
        transaction.commit();
    }
    emit context.Notifications().orderAnswered(orderId);

    // A send the window started itself shows its answer at once; sends queued
    // for all orders leave the window as it is.
    if (OrderEntryLink* window = context.OrderWindow(); window && window->SendStarted()) {
        window->CloseOpenObj();
        window->BringToFront();
    }
}

void OrderComplete(HandlerContext& context, ServerSession& session, protocol::TIMessage& request) {
    if (!session.Connected())
        return;
    session.SetHangUpOnLogout(true);
    context.SetActionCaption(QStringLiteral("Potvrzení objednávky..."));

    const int orderId = OrderNumberOf(request);
    db::Database& database = context.Database();
    db::Transaction& transaction = session.Transaction();
    db::Query query(database, transaction);
    const OrderBusy busy(context, orderId);

    TRetStdXMLRec result;
    {
        RollbackOnFailure readsEnd(transaction);
        const std::optional<OrderHeader> header = ReadOrderHeader(query, orderId);
        if (!header) {
            ReportMissingOrder(context, transaction, orderId);
            return;
        }
        if (!OwnOrder(context, transaction, orderId, *header))
            return;
        // The supplier completes what it answered last; an order whose answer
        // is not stored here would be completed unseen.
        QString notNow;
        if (header->marks.Refused())
            notNow = RefusedText(orderId, header->marks) +
                     QStringLiteral(" Odešlete ji znovu z okna objednávky.");
        else if (header->marks.AnswerLost())
            notNow = LostAnswerText(orderId, header->marks);
        else if (header->elN <= 0)
            notNow = QStringLiteral("Distributor objednávku ještě nepřijal.");
        if (!notNow.isEmpty()) {
            CommitIfActive(transaction);
            context.ReportSkipped(QStringLiteral("Objednávka č.%1 se nedokončuje: ").arg(orderId) +
                                  notNow);
            return;
        }
        protocol::TXMLOrderInfo info = protocol::NewOrderInfo();
        info.Set_EL_N(header->elN);
        info.Set_POZN(header->pozn);
        info.ownerDocument()->setFileName(QLatin1String(protocol::OrderEntryName));
        result = session.ExchangeData(request, info.ownerDocument());
    }
    if (!TakeOrderAnswer(context, session, result, orderId, UnknownOrderCompleteReply))
        return;

    const protocol::TXMLOrderInfo answer = protocol::BindOrderInfo(result.Doc);
    const qint32 elN = answer.EL_N();
    const qint32 elNDluh = answer.EL_N_DLUH();
    context.ResetProgress();
    context.SetStepMaximum(1);
    RestartTransaction(transaction);
    {
        RollbackOnFailure storing(transaction);
        db::StoredProc procedure(database, transaction);
        context.BeginStage(QString::fromUtf8(order_stage::Completion));
        // 0 means none: a null keeps what the order holds.
        StoreHeader(procedure, orderId, elN != 0 ? QVariant(elN) : QVariant(),
                    elNDluh != 0 ? QVariant(elNDluh) : QVariant(), 1);
        // The undelivered rest of an order not to be registered moves into an
        // order in preparation with the completion itself, whichever window
        // is open.
        db::StoredProc::executeWithId(transaction, QStringLiteral("MOVE_DLUHY_TO_NEW_OBJ"),
                                      orderId);
        ClearOrderMarks(transaction, orderId);
        context.StepProgress();
        context.BeginStage(QString::fromUtf8(CommitStage));
        transaction.commit();
    }
    emit context.Notifications().orderAnswered(orderId);

    // The window lets the completed order go; one that shows another order
    // reads it again (the moved rest may have gone into it).
    if (OrderEntryLink* window = context.OrderWindow()) {
        if (window->CurrentOrderId() == orderId)
            window->ActionSaveObj();
        else
            window->CloseOpenObj();
    }
}

void RegisterOrderExchange(QueueRunner& runner) {
    runner.SetHandler(protocol::Request::OrderSend, &OrderSend);
    runner.SetHandler(protocol::Request::OrderComplete, &OrderComplete);
}

} // namespace synchro
