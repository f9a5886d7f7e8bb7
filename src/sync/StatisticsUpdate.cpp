/*
 * Updates the account's monthly statistics. The handler sends the account's last statistics update
 * date with the request and requires a data answer. It binds the answer's five lists and writes
 * each row through the matching prepared procedure of a StatisticsWriter. All the rows and the new
 * update date go into one transaction scope. The change notifications are sent only after that
 * scope has ended.
 */
#include "sync/StatisticsUpdate.h"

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

using protocol::ToDecimal;

// One prepared procedure per table, reused for every row of its list.
class StatisticsWriter {
public:
    // Binds all five procedures to the context's database and the given session transaction, so
    // every row joins the caller's scope. The account id is set on each row as USER_REMOTE_ID.
    StatisticsWriter(HandlerContext& context, db::Transaction& transaction, int accountId)
        : m_context(context), m_accountId(accountId),
          m_obrat(context.Database(), transaction), m_sortiment(context.Database(), transaction),
          m_zbo(context.Database(), transaction), m_vyr(context.Database(), transaction),
          m_cen(context.Database(), transaction) {
        m_obrat.setProcedureName(QStringLiteral("STAT_OBRAT_IU"));
        m_sortiment.setProcedureName(QStringLiteral("STAT_SORTIMENT_IU"));
        m_zbo.setProcedureName(QStringLiteral("STAT_SORT_ZBO_IU"));
        m_vyr.setProcedureName(QStringLiteral("STAT_SORT_VYR_IU"));
        m_cen.setProcedureName(QStringLiteral("STAT_SORT_CEN_IU"));
    }

    // Takes one turnover row. It sets the decimal sums, the delivery and invoice counts, and the
    // month and year, then runs STAT_OBRAT_IU.
    void write(const protocol::TXMLObrat& e) {
        db::StoredProc& p = begin(m_obrat);
        p.setParam(QStringLiteral("SUMA_DPH"), ToDecimal(e.SUMA_DPH(), QStringLiteral("SUMA_DPH")));
        p.setParam(QStringLiteral("SUMA"), ToDecimal(e.SUMA(), QStringLiteral("SUMA")));
        p.setParam(QStringLiteral("SUMA_DPH_EL"),
                   ToDecimal(e.SUMA_DPH_EL(), QStringLiteral("SUMA_DPH_EL")));
        p.setParam(QStringLiteral("SUMA_ZAKL"), ToDecimal(e.SUMA_ZAKL(), QStringLiteral("SUMA_ZAKL")));
        p.setParam(QStringLiteral("POC_DODAVEK"), e.POC_DODAVEK());
        // The turnover's count of invoices is POC_FAKT in the answer, POC_FAK here.
        p.setParam(QStringLiteral("POC_FAK"), e.POC_FAKT());
        month(p, e.MESIC(), e.ROK());
        p.execProc();
    }

    void write(const protocol::TXMLSortiment& e) {
        db::StoredProc& p = begin(m_sortiment);
        p.setParam(QStringLiteral("CELK_POL"), e.CELK_POL());
        p.setParam(QStringLiteral("CELK_ZBO"), e.CELK_ZBO());
        month(p, e.MESIC(), e.ROK());
        p.execProc();
    }

    // One row per goods code and month. The piece count goes as it is, while the quantity and the
    // price go through ToDecimal.
    void write(const protocol::TXMLSortiment_zbo& e) {
        db::StoredProc& p = begin(m_zbo);
        p.setParam(QStringLiteral("POC_KS"), e.POC_KS());
        p.setParam(QStringLiteral("POCET_AJ"), ToDecimal(e.POCET_AJ(), QStringLiteral("POCET_AJ")));
        p.setParam(QStringLiteral("CENA_DPH"), ToDecimal(e.CENA_DPH(), QStringLiteral("CENA_DPH")));
        month(p, e.MESIC(), e.ROK());
        p.setParam(QStringLiteral("KOD_ZBO"), e.KOD_ZBO());
        p.execProc();
    }

    void write(const protocol::TXMLSortiment_vyr& e) {
        db::StoredProc& p = begin(m_vyr);
        p.setParam(QStringLiteral("SUMA_DPH"), ToDecimal(e.SUMA_DPH(), QStringLiteral("SUMA_DPH")));
        month(p, e.MESIC(), e.ROK());
        p.setParam(QStringLiteral("KOD_VYR"), e.KOD_VYR());
        p.execProc();
    }

    // KOD_CEN is the only text field that goes through FittedText. A character it cannot keep is
    // replaced, and the change is logged before the row is stored.
    void write(const protocol::TXMLSortiment_cen& e) {
        db::StoredProc& p = begin(m_cen);
        p.setParam(QStringLiteral("SUMA_DPH"), ToDecimal(e.SUMA_DPH(), QStringLiteral("SUMA_DPH")));
        month(p, e.MESIC(), e.ROK());
        p.setParam(QStringLiteral("KOD_CEN"), FittedText(m_context, QStringLiteral("KOD_CEN"), e.KOD_CEN()));
        p.execProc();
    }

private:
    // Each call steps the progress once, so the steps add up to exactly the maximum set by the
    // handler. clearParams drops the previous row's values before the account id is set again, and
    // the same prepared procedure is returned.
    db::StoredProc& begin(db::StoredProc& procedure) {
        m_context.StepProgress();
        procedure.clearParams();
        procedure.setParam(QStringLiteral("USER_REMOTE_ID"), m_accountId);
        return procedure;
    }
    // Every row is stored for one month. MESIC and ROK go with each row of all five tables.
    static void month(db::StoredProc& p, qint32 mesic, qint32 rok) {
        p.setParam(QStringLiteral("MESIC"), mesic);
        p.setParam(QStringLiteral("ROK"), rok);
    }

    HandlerContext& m_context;
    const int m_accountId;
    db::StoredProc m_obrat, m_sortiment, m_zbo, m_vyr, m_cen;
};

// Calls the write overload chosen by the list's element type for indices 0 to Count() - 1. An
// empty list writes nothing.
template <class List> void writeAll(StatisticsWriter& writer, const List& list) {
    for (int i = 0; i < list.Count(); ++i)
        writer.write(list[i]);
}

} // namespace

void StatisticsUpdate(HandlerContext& context, ServerSession& session,
                      protocol::TIMessage& request) {
    // Without a connection the handler returns without a request, an error or any change to the
    // database.
    if (!session.Connected())
        return;
    // This one account id selects the last update date, goes on every row, and picks the
    // AKTUALIZACE row that gets the new date.
    const int accountId = context.User().RuId;

    context.SetActionCaption(QStringLiteral("Aktualizace statistik..."));
    SetUpdateDateParam(session, request, accountId, protocol::UpdateKind::Statistics);
    const TRetStdXMLRec result = session.RequestData(request);
    // Throws when the answer was refused or carries no document, before anything is bound or
    // written.
    RequireData(result);

    const protocol::TXMLStatistikyTyp statistiky = protocol::BindStatistiky(result.Doc);
    const protocol::TXMLObraty obraty = statistiky.Obraty();
    const protocol::TXMLSortimenty sortimenty = statistiky.Sortimenty();
    const protocol::TXMLSortimenty_zbo zbozi = statistiky.Sortimenty_zbo();
    const protocol::TXMLSortimenty_vyr vyrobci = statistiky.Sortimenty_vyr();
    const protocol::TXMLSortimenty_cen cenoveSkupiny = statistiky.Sortimenty_cen();
    // The first count is widened to qint64, so every addition is done in 64 bits. For example, 12
    // + 12 + 3000 + 40 + 15 gives 3079 steps, one for each row written.
    context.SetStepMaximum(qint64(obraty.Count()) + sortimenty.Count() + zbozi.Count() +
                           vyrobci.Count() + cenoveSkupiny.Count());

    {
        db::TransactionScope scope(session.Transaction());
        StatisticsWriter writer(context, session.Transaction(), accountId);
        writeAll(writer, obraty);
        writeAll(writer, sortimenty);
        writeAll(writer, zbozi);
        writeAll(writer, vyrobci);
        writeAll(writer, cenoveSkupiny);
        // Stored inside the same scope as the rows, so the server's DATUM is kept only together
        // with the figures. It is the date the next request sends.
        StoreUpdateDate(session.Transaction(), statistiky.DATUM(), protocol::UpdateKind::Statistics,
                        accountId);
    }
    // The information panel shows the dates of the last updates.
    emit context.Notifications().updateDatesChanged();
    emit context.Notifications().statisticsChanged();
}

void RegisterStatisticsUpdate(QueueRunner& runner) {
    runner.SetHandler(protocol::Request::Statistics, &StatisticsUpdate);
}

} // namespace synchro
