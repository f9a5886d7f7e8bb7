#include "sync/OrderExchange.h"

#include "db/Query.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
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

namespace synchro {

namespace {

// The server's answer when it no longer knows the order (it was deleted there).
constexpr qint32 UnknownOrderSendReply = 350;
constexpr qint32 UnknownOrderCompleteReply = 351;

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

// A reply that is not an answer ends the request with the server's text. When
// the server refused the order at once because it no longer knows it, the
// order becomes an order in preparation again and nothing else queued still
// makes sense.
void RequireOrderAnswer(HandlerContext& context, ServerSession& session,
                        const TRetStdXMLRec& result, int orderId, qint32 unknownOrderReply) {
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
                transaction.commit();
            }
            emit context.Notifications().orderDeleted(orderId);
            if (OrderEntryLink* window = context.OrderWindow())
                window->CloseOpenObj();
        }
        throw RefusedError(result.Msg.TEXT());
    }
    // A Message with ID 0 in place of the data leaves nothing to store either.
    if (result.MsgCount != 1 || !result.Doc) {
        CommitIfActive(transaction);
        throw RefusedError(result.Msg.TEXT());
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

std::optional<OrderHeader> ReadOrderHeader(db::Query& query, int orderId) {
    query.close();
    query.setSql(QStringLiteral("Select * from objednavka where id=%1").arg(orderId));
    query.open();
    if (query.isEmpty()) {
        query.close();
        return std::nullopt;
    }
    OrderHeader header;
    header.elN =
        query.isNull(QStringLiteral("EL_N")) ? 0 : query.value(QStringLiteral("EL_N")).toInt();
    header.pozn = query.isNull(QStringLiteral("POZN"))
                      ? QString()
                      : query.value(QStringLiteral("POZN")).toString();
    header.neevidovat = query.isNull(QStringLiteral("NEEVIDOVAT"))
                            ? 0
                            : qint16(query.value(QStringLiteral("NEEVIDOVAT")).toInt());
    query.close();
    return header;
}

protocol::TXMLOrderTyp BuildOrderDocument(HandlerContext& context, db::Query& query, int orderId,
                                          const OrderHeader& header) {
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
        QStringLiteral("Select ozr.id from obj_zbo_reply ozr join obj_zbo oz"),
        QStringLiteral("on oz.id=ozr.obj_zbo_id and oz.obj_id=%1 and ozr.zrusit=1").arg(orderId)});
    query.open();
    query.fetchAll();
    context.SetStepMaximum(query.fetchedCount());
    {
        protocol::TXMLDPolozkaList cancelled = order.DPolozka();
        for (bool row = query.first(); row; row = query.next()) {
            context.StepProgress();
            cancelled.Add().Set_ID_VYDEJ(RequiredInteger(query, 0, "ID"));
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

    TRetStdXMLRec result;
    {
        RollbackOnFailure readsEnd(transaction);
        const std::optional<OrderHeader> header = ReadOrderHeader(query, orderId);
        if (!header) {
            ReportMissingOrder(context, transaction, orderId);
            return;
        }
        const protocol::TXMLOrderTyp order = BuildOrderDocument(context, query, orderId, *header);
        result = session.ExchangeData(request, order.ownerDocument());
    }
    RequireOrderAnswer(context, session, result, orderId, UnknownOrderSendReply);

    const protocol::TXMLOrderReplyTyp reply = protocol::BindOrderReply(result.Doc);
    const int lines = reply.Count();
    context.ResetProgress();
    context.SetStepMaximum(lines);
    RestartTransaction(transaction);
    {
        RollbackOnFailure storing(transaction);
        db::StoredProc procedure(database, transaction);
        // The new number stays even when storing the answer rows fails below.
        StoreHeader(procedure, orderId, reply.EL_N(), QVariant(), 0);
        transaction.commitRetaining();

        db::StoredProc::executeWithId(transaction, QStringLiteral("OBJ_ZBO_POST_DELETE"), orderId);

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

    TRetStdXMLRec result;
    {
        RollbackOnFailure readsEnd(transaction);
        const std::optional<OrderHeader> header = ReadOrderHeader(query, orderId);
        if (!header) {
            ReportMissingOrder(context, transaction, orderId);
            return;
        }
        protocol::TXMLOrderInfo info = protocol::NewOrderInfo();
        info.Set_EL_N(header->elN);
        info.Set_POZN(header->pozn);
        info.ownerDocument()->setFileName(QLatin1String(protocol::OrderEntryName));
        result = session.ExchangeData(request, info.ownerDocument());
    }
    RequireOrderAnswer(context, session, result, orderId, UnknownOrderCompleteReply);

    const protocol::TXMLOrderInfo answer = protocol::BindOrderInfo(result.Doc);
    const qint32 elN = answer.EL_N();
    const qint32 elNDluh = answer.EL_N_DLUH();
    context.ResetProgress();
    context.SetStepMaximum(1);
    RestartTransaction(transaction);
    {
        RollbackOnFailure storing(transaction);
        db::StoredProc procedure(database, transaction);
        // 0 means none: a null keeps what the order holds.
        StoreHeader(procedure, orderId, elN != 0 ? QVariant(elN) : QVariant(),
                    elNDluh != 0 ? QVariant(elNDluh) : QVariant(), 1);
        context.StepProgress();
        transaction.commitRetaining();
        transaction.commit();
    }
    emit context.Notifications().orderAnswered(orderId);

    // The registered rest moves into a new order, and the window lets the
    // completed one go.
    if (OrderEntryLink* window = context.OrderWindow()) {
        window->ActionMoveEvidovane();
        window->ActionSaveObj();
    }
}

void RegisterOrderExchange(QueueRunner& runner) {
    runner.SetHandler(protocol::Request::OrderSend, &OrderSend);
    runner.SetHandler(protocol::Request::OrderComplete, &OrderComplete);
}

} // namespace synchro
