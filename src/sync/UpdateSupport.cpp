/*
 * Helpers shared by the update handlers. One puts the stored last update date into a request, and
 * one checks that a reply carries data to store. Others fit text to Windows-1250 with a log line,
 * write update dates and run SQL. The responsive helpers run work on another thread with
 * std::async. The calling thread polls it in 20 ms slices and calls KeepResponsive between them.
 */
#include "sync/UpdateSupport.h"

#include "util/SqlText.h"

#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "sync/DiscountsUpdate.h"
#include "sync/HandlerContext.h"
#include "sync/InvoicesUpdate.h"
#include "sync/LastUpdateDate.h"
#include "sync/ServerSession.h"
#include "sync/StatisticsUpdate.h"
#include "util/PrintableText.h"
#include "util/Windows1250.h"

#include <chrono>
#include <future>

namespace synchro {

// The date is read in its own short transaction scope, which ends before the request goes out with
// the date as its "datum" parameter.
void SetUpdateDateParam(ServerSession& session, protocol::TIMessage& request, int accountId,
                        int updateKind) {
    QString date;
    {
        db::TransactionScope scope(session.Transaction());
        db::StoredProc procedure(session.Context().Database(), session.Transaction());
        date = LastUpdateDate(procedure, accountId, updateKind, true);
    }
    protocol::SetParam(request.Message(), QStringLiteral("datum"), date);
}

// RequireAccepted throws when the ID is not 0. Otherwise a Message in place of the data (MsgCount
// 2), or a reply with neither Doc nor Text, throws RefusedError carrying that Message's TEXT.
void RequireData(const TRetStdXMLRec& result) {
    RequireAccepted(result.Msg);
    // A Message with ID 0 in place of the data still leaves nothing to store.
    // The data comes as a tree or, when asked for so, as its text.
    if (result.MsgCount != 1 || (!result.Doc && !result.Text))
        throw RefusedError(result.Msg.TEXT());
}

// Returns the fitted text whether or not anything was replaced. A log line with the field name and
// both versions is written only when replaced comes back true.
QString FittedText(HandlerContext& context, const QString& field, const QString& value) {
    bool replaced = false;
    QString fitted = util::FitToWindows1250(value, &replaced);
    if (replaced)
        context.LogLine(QStringLiteral("%1: \"%2\" uloženo jako \"%3\"")
                            .arg(field, util::PrintableText(value), util::PrintableText(fitted)));
    return fitted;
}

// DATUM_LOCAL is set to the SQL literal 'now'. The server's date is quoted by SqlQuoted, and the
// kind and account are inserted as numbers.
void StoreUpdateDate(db::Transaction& transaction, const QString& serverDate, int updateKind,
                     int accountId) {
    db::Statement update(transaction.database(), transaction);
    // One substitution pass: a "%n" inside the server's text stays text.
    update.setSql(QStringLiteral("UPDATE AKTUALIZACE SET DATUM_LOCAL='now', DATUM_REMOTE=%1 "
                                 "WHERE ID_CIS_AKT=%2 and ID_UR=%3")
                      .arg(util::SqlQuoted(serverDate), QString::number(updateKind),
                           QString::number(accountId)));
    update.execute();
}

void ExecuteSql(db::Transaction& transaction, const QString& sql) {
    db::Statement statement(transaction.database(), transaction);
    statement.setSql(sql);
    statement.execute();
}

// get() runs after the wait and passes on any exception the work threw.
void RunKeepingResponsive(HandlerContext& context, const std::function<void()>& work) {
    std::future<void> done = std::async(std::launch::async, work);
    WaitKeepingResponsive(context, done);
    done.get();
}

// If KeepResponsive throws, the loop first waits for the work to end and then rethrows. No
// exception leaves while the other thread is still running.
void WaitKeepingResponsive(HandlerContext& context, std::future<void>& done) {
    // The slice is short enough for the window to repaint and answer smoothly.
    constexpr std::chrono::milliseconds Slice(20);
    while (done.wait_for(Slice) != std::future_status::ready) {
        try {
            context.KeepResponsive();
        } catch (...) {
            done.wait(); // the work uses this thread's objects until it ends
            throw;
        }
    }
}

// The statement is prepared on the calling thread, and only execute runs on the worker. The lambda
// holds a reference to the statement, which stays valid because RunKeepingResponsive waits for the
// work to end.
void ExecuteSqlKeepingResponsive(HandlerContext& context, db::Transaction& transaction,
                                 const QString& sql) {
    db::Statement statement(transaction.database(), transaction);
    statement.setSql(sql);
    statement.prepare();
    RunKeepingResponsive(context, [&statement] { statement.execute(); });
}

// Sets only DATUM_LOCAL and leaves DATUM_REMOTE as it was.
void StoreLocalUpdateDate(db::Transaction& transaction, int updateKind, int accountId) {
    ExecuteSql(transaction, QStringLiteral("UPDATE AKTUALIZACE SET DATUM_LOCAL='now' "
                                           "WHERE ID_CIS_AKT=%1 and ID_UR=%2")
                                .arg(QString::number(updateKind), QString::number(accountId)));
}

void RegisterDataUpdates(QueueRunner& runner) {
    RegisterStatisticsUpdate(runner);
    RegisterInvoicesUpdate(runner);
    RegisterDiscountsUpdates(runner);
}

} // namespace synchro
