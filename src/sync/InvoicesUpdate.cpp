/*
 * Handler for the invoices update. The request is given this account's stored invoices date, so
 * the reply holds only what changed since that date. Invoices to insert or update go through
 * FAKTURA_IU and withdrawn ones through FAKTURA_D. The date the document carries is then stored,
 * all inside one TransactionScope on the session's transaction. Every row is tied to the current
 * account's ID, and the notifications go out after the scope has ended.
 */
#include "sync/InvoicesUpdate.h"

#include "db/StoredProc.h"
#include "db/TransactionScope.h"
#include "protocol/Obchod.h"
#include "protocol/RequestKinds.h"
#include "sync/HandlerContext.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "sync/UpdateSupport.h"
#include "util/ChangeNotifications.h"

namespace synchro {

namespace {

// Used for the dates every invoice has; an empty value goes straight to ToDateTime.
QVariant dateValue(const QString& text, const QString& field) {
    return protocol::ToDateTime(text, field);
}

// The paid date: empty while the invoice is not paid.
QVariant paidDateValue(const QString& text) {
    // A blank or whitespace-only paid date stores null, marking the invoice unpaid, instead of
    // going through conversion.
    if (text.trimmed().isEmpty())
        return QVariant();
    return dateValue(text, QStringLiteral("DATUM_ZAPL"));
}

} // namespace

void InvoicesUpdate(HandlerContext& context, ServerSession& session, protocol::TIMessage& request) {
    if (!session.Connected())
        return;
    const int accountId = context.User().RuId;

    context.SetActionCaption(QStringLiteral("Aktualizace faktur..."));
    // This must come before RequestData, because the request carries the date from which the
    // server reports changes.
    SetUpdateDateParam(session, request, accountId, protocol::UpdateKind::Invoices);
    const TRetStdXMLRec result = session.RequestData(request);
    RequireData(result);

    const protocol::TXMLFakturyTyp faktury = protocol::BindFaktury(result.Doc);
    const protocol::TXMLIFakturaList inserted = faktury.IFaktura();
    const protocol::TXMLDFakturaList deleted = faktury.DFaktura();
    // Insertions and deletions share one gauge, summed in 64 bits.
    context.SetStepMaximum(qint64(inserted.Count()) + deleted.Count());

    {
        // The scope and both procedures below use the same session transaction, so the writes, the
        // deletions and the date stand or fall together.
        db::TransactionScope scope(session.Transaction());
        db::StoredProc write(context.Database(), session.Transaction());
        write.setProcedureName(QStringLiteral("FAKTURA_IU"));
        for (int i = 0; i < inserted.Count(); ++i) {
            context.StepProgress();
            const protocol::TXMLIFaktura f = inserted[i];
            write.clearParams();
            write.setParam(QStringLiteral("ID_FAKTURA"), f.ID_FAKTURA());
            write.setParam(QStringLiteral("SUMA_DPH"),
                           protocol::ToDecimal(f.SUMA_DPH(), QStringLiteral("SUMA_DPH")));
            write.setParam(QStringLiteral("SUMA_UHR"),
                           protocol::ToDecimal(f.SUMA_UHR(), QStringLiteral("SUMA_UHR")));
            write.setParam(QStringLiteral("DATUM_F"), dateValue(f.DATUM_F(), QStringLiteral("DATUM_F")));
            write.setParam(QStringLiteral("DATUM_ZAPL"), paidDateValue(f.DATUM_ZAPL()));
            write.setParam(QStringLiteral("DATUM_SPL"),
                           dateValue(f.DATUM_SPL(), QStringLiteral("DATUM_SPL")));
            write.setParam(QStringLiteral("DOBROPIS"), f.DOBROPIS());
            write.setParam(QStringLiteral("DOKLAD"),
                           FittedText(context, QStringLiteral("DOKLAD"), f.DOKLAD()));
            // Every row belongs to the account that made the request.
            write.setParam(QStringLiteral("USER_REMOTE_ID"), accountId);
            write.execProc();
        }

        db::StoredProc remove(context.Database(), session.Transaction());
        remove.setProcedureName(QStringLiteral("FAKTURA_D"));
        for (int i = 0; i < deleted.Count(); ++i) {
            context.StepProgress();
            remove.clearParams();
            // A deletion names both the invoice and the account.
            remove.setParam(QStringLiteral("ID_FAKTURA"), deleted[i].ID_FAKTURA());
            remove.setParam(QStringLiteral("USER_REMOTE_ID"), accountId);
            remove.execProc();
        }

        // The new date is the one in the server's document, not the local clock, and it is written
        // in the same transaction as the rows it covers.
        StoreUpdateDate(session.Transaction(), faktury.DATUM(), protocol::UpdateKind::Invoices,
                        accountId);
    }
    // The information panel shows the dates of the last updates.
    emit context.Notifications().updateDatesChanged();
    emit context.Notifications().invoicesChanged();
}

// Binds the invoices request kind to InvoicesUpdate.
void RegisterInvoicesUpdate(QueueRunner& runner) {
    runner.SetHandler(protocol::Request::Invoices, &InvoicesUpdate);
}

} // namespace synchro
