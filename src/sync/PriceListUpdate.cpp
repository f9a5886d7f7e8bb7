/*
 * Runs the purchase-price request over an open session. It sends the queued request and requires
 * an accepted reply, then reads the price list and writes each entry through the CENIK_IU
 * procedure for the logged-in account. After that it stores the update date and notifies the
 * windows. Both failure paths throw the same short error, and the server's own text goes only to
 * the session log.
 */
#include "sync/PriceListUpdate.h"

#include "db/StoredProc.h"
#include "db/TransactionScope.h"
#include "protocol/Cenik.h"
#include "protocol/RequestKinds.h"
#include "protocol/TcpConnection.h"
#include "sync/HandlerContext.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "sync/UpdateSupport.h"
#include "util/ChangeNotifications.h"

namespace synchro {

namespace {

// The user reads only this; what the server said is in the session log.
SessionError PriceListError() {
    return SessionError(QStringLiteral("Došlo k chybě!"));
}

} // namespace

void PriceListUpdate(HandlerContext& context, ServerSession& session, protocol::TIMessage& request) {
    // Without a connection the handler returns without an error, so the queue runner deletes the
    // request as if it had been done.
    if (!session.Connected())
        return;
    const int accountId = context.User().RuId;

    context.SetActionCaption(QStringLiteral("Aktualizace ceníku..."));
    protocol::TcpConnection& connection = session.Connection();
    request.Send(connection);
    protocol::TIMessage received;
    const protocol::TXMLMessage reply = protocol::BindMessage(received.Receive(connection));
    context.LogLine(reply.TEXT());
    if (reply.ID() != 0)
        throw PriceListError();

    protocol::TIXML data;
    const protocol::XmlDocumentPtr document = data.Receive(connection);
    if (data.IsMessage()) {
        // The server had no prices to give and said why.
        context.LogLine(protocol::BindMessage(document).TEXT());
        throw PriceListError();
    }

    const protocol::TXMLCenikTyp cenik = protocol::BindCenik(document);
    // The gauge gets one step per entry, advanced at the top of each pass, so the count shows how
    // far the writing got when an entry fails.
    context.SetStepMaximum(cenik.Count());

    {
        db::Transaction& transaction = session.Transaction();
        db::TransactionScope scope(transaction);
        db::StoredProc price(context.Database(), transaction);
        price.setProcedureName(QStringLiteral("CENIK_IU"));
        for (int i = 0; i < cenik.Count(); ++i) {
            context.StepProgress();
            const protocol::TXMLCeny entry = cenik[i];
            // Parameters are cleared for each entry so nothing of the previous goods carries over;
            // the account id keys every price to this user.
            price.clearParams();
            price.setParam(QStringLiteral("KOD_ZBO"), entry.KOD_ZBO());
            price.setParam(QStringLiteral("USER_REMOTE_ID"), accountId);
            price.setParam(QStringLiteral("CENA"),
                           protocol::ToDecimal(entry.CENA(), QStringLiteral("CENA")));
            price.execProc();
        }

        // The date is written in the same transaction scope as the prices, so the rule that a
        // failure leaves nothing of the run covers the date as well.
        StoreLocalUpdateDate(transaction, protocol::UpdateKind::PurchasePrices, accountId);
    }
    // The information panel shows the dates of the last updates; the catalog
    // windows show the purchase prices.
    emit context.Notifications().updateDatesChanged();
    emit context.Notifications().pricesChanged();
}

void RegisterPriceListUpdate(QueueRunner& runner) {
    runner.SetHandler(protocol::Request::PriceList, &PriceListUpdate);
}

} // namespace synchro
