/*
 * Two handlers that each replace a whole data set from the server's reply, and the call that
 * registers them on the queue runner. Each one returns at once when the session is not connected,
 * sets its caption, requests the document and binds it, and sets the step count to the number of
 * items. It then deletes the old rows and inserts each item through a stored procedure, all inside
 * one TransactionScope on the session's transaction. Change notifications go out only after that
 * scope has ended. The discounts handler stores its lines only after their actions, and checks
 * each line against the action IDs it has just inserted.
 */
#include "sync/DiscountsUpdate.h"

#include "db/StoredProc.h"
#include "db/TransactionScope.h"
#include "protocol/Obchod.h"
#include "protocol/Objednavka.h"
#include "protocol/RequestKinds.h"
#include "sync/HandlerContext.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "sync/UpdateSupport.h"
#include "util/ChangeNotifications.h"

#include <QSet>

namespace synchro {

namespace {

// A date that may be empty: null then.
QVariant optionalDate(const QString& text, const QString& field) {
    // Whitespace-only text also counts as empty. A blank date therefore stores null and never
    // reaches ToDateTime, which would otherwise fail the update as it does for a missing action
    // period.
    if (text.trimmed().isEmpty())
        return QVariant();
    return protocol::ToDateTime(text, field);
}

} // namespace

void DiscountsUpdate(HandlerContext& context, ServerSession& session, protocol::TIMessage& request) {
    // Without a connection nothing is shown, requested or changed.
    if (!session.Connected())
        return;

    context.SetActionCaption(QStringLiteral("Aktualizace nových rabatů..."));
    const TRetStdXMLRec result = session.RequestData(request);
    RequireData(result);

    const protocol::TXMLRabatsTyp rabats = protocol::BindRabats(result.Doc);
    const protocol::TXMLTRABAT actions = rabats.RABAT();
    const protocol::TXMLTR_ZA bought = rabats.R_ZA();
    const protocol::TXMLTR_CO given = rabats.R_CO();
    // The sum is taken in 64 bits. For example, 10 actions, 40 R_ZA lines and 5 R_CO lines give 55
    // steps. Orphan lines also step, so the gauge still reaches 55.
    context.SetStepMaximum(qint64(actions.Count()) + bought.Count() + given.Count());

    {
        db::Transaction& transaction = session.Transaction();
        db::TransactionScope scope(transaction);
        // R_ZA and R_CO go with their actions.
        ExecuteSql(transaction, QStringLiteral("DELETE FROM R_RABAT"));

        db::StoredProc action(context.Database(), transaction);
        action.setProcedureName(QStringLiteral("R_RABAT_I"));
        // Holds the IDs of every action inserted in this run. The two line loops below keep only
        // the lines whose ID_RAB is in this set.
        QSet<qint32> actionIds;
        for (int i = 0; i < actions.Count(); ++i) {
            context.StepProgress();
            const protocol::TXMLRABAT r = actions[i];
            actionIds.insert(r.ID());
            // Parameters are cleared for each row, so no value from the previous action carries
            // over into this call.
            action.clearParams();
            action.setParam(QStringLiteral("ID"), r.ID());
            action.setParam(QStringLiteral("POPIS"), FittedText(context, QStringLiteral("POPIS"), r.POPIS()));
            // An action without its period does not convert and fails the update.
            action.setParam(QStringLiteral("DATUM_OD"),
                            protocol::ToDateTime(r.DATUM_OD(), QStringLiteral("DATUM_OD")));
            action.setParam(QStringLiteral("DATUM_DO"),
                            protocol::ToDateTime(r.DATUM_DO(), QStringLiteral("DATUM_DO")));
            action.setParam(QStringLiteral("ZA_POCET"), r.ZA_POCET());
            action.execProc();
        }

        db::StoredProc toBuy(context.Database(), transaction);
        toBuy.setProcedureName(QStringLiteral("R_ZA_I"));
        // A line naming an action the document lacks cannot be stored (its
        // action is the foreign key); it is left out, and the rest is stored.
        int orphansBought = 0;
        for (int i = 0; i < bought.Count(); ++i) {
            context.StepProgress();
            const protocol::TXMLR_ZA z = bought[i];
            // The step is counted before this check. With actions 1 and 2 in the document, a line
            // with ID_RAB 3 adds 1 to orphansBought and is skipped.
            if (!actionIds.contains(z.ID_RAB())) {
                ++orphansBought;
                continue;
            }
            toBuy.clearParams();
            toBuy.setParam(QStringLiteral("ID"), z.ID());
            toBuy.setParam(QStringLiteral("ID_RABAT"), z.ID_RAB());
            toBuy.setParam(QStringLiteral("KOD_ZBO"), z.KOD_ZBO());
            toBuy.setParam(QStringLiteral("KOEF"), protocol::ToDecimal(z.KOEF(), QStringLiteral("KOEF")));
            toBuy.execProc();
        }

        db::StoredProc toGive(context.Database(), transaction);
        toGive.setProcedureName(QStringLiteral("R_CO_I"));
        int orphansGiven = 0;
        for (int i = 0; i < given.Count(); ++i) {
            context.StepProgress();
            const protocol::TXMLR_CO c = given[i];
            // Same filter as for R_ZA, counted separately so the log can split the two.
            if (!actionIds.contains(c.ID_RAB())) {
                ++orphansGiven;
                continue;
            }
            toGive.clearParams();
            toGive.setParam(QStringLiteral("ID"), c.ID());
            toGive.setParam(QStringLiteral("ID_RABAT"), c.ID_RAB());
            toGive.setParam(QStringLiteral("KOD_ZBO"), c.KOD_ZBO());
            toGive.setParam(QStringLiteral("POCET"), c.POCET());
            toGive.setParam(QStringLiteral("INFO"), FittedText(context, QStringLiteral("INFO"), c.INFO()));
            toGive.execProc();
        }

        // Logged only when something was dropped, as a Refused (orange) line. With 2 R_ZA and 1
        // R_CO orphans, the total reads 3 and the parts read 2 and 1.
        if (orphansBought + orphansGiven > 0)
            context.LogLine(QStringLiteral("Rabaty: vynecháno %1 řádků bez své akce (R_ZA: %2, R_CO: %3).")
                                .arg(orphansBought + orphansGiven)
                                .arg(orphansBought)
                                .arg(orphansGiven),
                            LogKind::Refused);

        // One discount set for all accounts: every account's date moves.
        ExecuteSql(transaction, QStringLiteral("UPDATE AKTUALIZACE SET DATUM_LOCAL='now' WHERE ID_CIS_AKT=%1 ")
                                    .arg(protocol::UpdateKind::Discounts));
    }
    // Emitted after the block, so listeners hear of the change only once the transaction scope has
    // ended.
    emit context.Notifications().pricesChanged();
    emit context.Notifications().updateDatesChanged();
}

void OrderedItemsUpdate(HandlerContext& context, ServerSession& session,
                        protocol::TIMessage& request) {
    if (!session.Connected())
        return;
    // Read once. The delete, every inserted row and the stored update date all use this same
    // account.
    const int accountId = context.User().RuId;

    context.SetActionCaption(QStringLiteral("Aktualizace objednaných položek..."));
    const TRetStdXMLRec result = session.RequestData(request);
    RequireData(result);

    const protocol::TXMLEvidPolTyp items = protocol::BindEvidPol(result.Doc);
    context.SetStepMaximum(items.Count());

    {
        db::Transaction& transaction = session.Transaction();
        db::TransactionScope scope(transaction);
        // Only this account's rows are removed; rows of other accounts in EVID_POL stay.
        ExecuteSql(transaction, QStringLiteral("DELETE FROM EVID_POL WHERE USER_REMOTE_ID=%1").arg(accountId));

        db::StoredProc insert(context.Database(), transaction);
        insert.setProcedureName(QStringLiteral("EVID_POL_I"));
        for (int i = 0; i < items.Count(); ++i) {
            context.StepProgress();
            const protocol::TXMLEvidPolozka e = items[i];
            insert.clearParams();
            // The row's ID is the item's ID_VYDEJ.
            insert.setParam(QStringLiteral("ID"), e.ID_VYDEJ());
            insert.setParam(QStringLiteral("EL_N"), e.EL_N());
            insert.setParam(QStringLiteral("KOD_ZBO"), e.KOD_ZBO());
            insert.setParam(QStringLiteral("SARZE"), FittedText(context, QStringLiteral("SARZE"), e.SARZE()));
            insert.setParam(QStringLiteral("EXPIRACE"), optionalDate(e.EXPIRACE(), QStringLiteral("EXPIRACE")));
            insert.setParam(QStringLiteral("RABAT"), e.RABAT());
            insert.setParam(QStringLiteral("DLUH"), e.DLUH());
            insert.setParam(QStringLiteral("POCET"), e.POCET());
            insert.setParam(QStringLiteral("USER_REMOTE_ID"), accountId);
            // The order date comes from DATUM; a blank one stores null, through optionalDate.
            insert.setParam(QStringLiteral("DATUM_OBJ"), optionalDate(e.DATUM(), QStringLiteral("DATUM")));
            insert.execProc();
        }

        // Unlike the discounts update, which touches every account's row, this records the local
        // date for this account alone.
        StoreLocalUpdateDate(transaction, protocol::UpdateKind::OrderedItems, accountId);
    }
    emit context.Notifications().updateDatesChanged();
    emit context.Notifications().orderedItemsChanged();
}

// Binds each request kind to its handler; the runner calls them with the context, session and
// queued request.
void RegisterDiscountsUpdates(QueueRunner& runner) {
    runner.SetHandler(protocol::Request::Discounts, &DiscountsUpdate);
    runner.SetHandler(protocol::Request::RegisteredItems, &OrderedItemsUpdate);
}

} // namespace synchro
