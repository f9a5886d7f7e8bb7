#include "sync/SystemOperations.h"

#include "db/Database.h"
#include "db/Script.h"
#include "db/TransactionScope.h"
#include "protocol/RemoteSql.h"
#include "protocol/RequestKinds.h"
#include "sync/HandlerContext.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "sync/UpdateSupport.h"
#include "util/PrintableText.h"

namespace synchro {

void SystemOperations(HandlerContext& context, ServerSession& session, protocol::TIMessage& request) {
    if (!session.Connected())
        return;

    context.SetActionCaption(QStringLiteral("Systémové operace..."));
    const TRetStdXMLRec result = session.RequestData(request);
    // A server with nothing to run may answer with a Message in place of the
    // scripts: there is nothing to do then, and the session goes on. (The
    // exchange has logged its text already.)
    if (result.MsgCount == 2)
        return;
    RequireData(result);

    const protocol::TXMLRemoteSql scripts = protocol::BindRemoteSql(result.Doc);
    context.SetStepMaximum(scripts.Count());

    db::Database& database = context.Database();
    db::ScriptRunner runner(database, database.defaultTransaction());
    for (int i = 0; i < scripts.Count(); ++i) {
        const protocol::TXMLItems script = scripts[i];
        context.LogLine(QStringLiteral("Probíhá aktualizace: ") + util::PrintableText(script.INFO()) +
                            QStringLiteral("..."),
                        LogKind::Script);
        // Stepping lets the window paint the line before the script blocks it.
        context.StepProgress();

        runner.setScript(script.SQL().split(QLatin1Char('\n')));
        if (!runner.validate()) {
            context.LogLine(QStringLiteral("Script #%1 contains errors!").arg(script.ID()),
                            LogKind::Error);
            continue;
        }
        // Commits when the script leaves the transaction active; a failing
        // statement rolls back the whole script and goes on to end the session.
        db::TransactionScope scope(runner.transaction());
        runner.execute();
    }
}

void RegisterSystemOperations(QueueRunner& runner) {
    runner.SetHandler(protocol::Request::SystemScripts, &SystemOperations);
}

} // namespace synchro
