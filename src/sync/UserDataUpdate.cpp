/*
 * Handles the user-data request. It asks the server for the data and lets RequireData refuse
 * anything but a data document, then binds the document as user info. The fitted texts and the
 * remaining values are written into the session account's row through the USER_REMOTE_U procedure,
 * in the session's transaction. Only after that scope has closed are listeners notified, the
 * context told through UserUpdateStored and the single step counted.
 */
#include "sync/UserDataUpdate.h"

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

void UserDataUpdate(HandlerContext& context, ServerSession& session, protocol::TIMessage& request) {
    // Without a connection the handler returns before asking anything, so nothing is stored and
    // the context hears nothing.
    if (!session.Connected())
        return;
    const int accountId = context.User().RuId;

    context.SetActionCaption(QStringLiteral("Načtení uživatelských dat..."));
    const TRetStdXMLRec result = session.RequestData(request);
    // RequireData throws on a refusal or a missing document, so every step below, UserUpdateStored
    // included, runs only for a data answer.
    RequireData(result);

    // One step in all: the single account row written below.
    context.SetStepMaximum(1);
    const protocol::TXMLUserInfoTyp info = protocol::BindUserInfo(result.Doc);

    {
        db::Transaction& transaction = session.Transaction();
        // The braces bound the scope, so it has ended before the notification and UserUpdateStored
        // below run.
        db::TransactionScope scope(transaction);
        db::StoredProc account(context.Database(), transaction);
        account.setProcedureName(QStringLiteral("USER_REMOTE_U"));
        // The account is the session's own; the document's ID is not ours to trust.
        account.setParam(QStringLiteral("ID"), accountId);
        // Each text goes through FittedText under its own parameter name, so a log entry about
        // replaced characters names the field it came from.
        const auto text = [&](const char* field, const QString& value) {
            const QString name = QString::fromLatin1(field);
            account.setParam(name, FittedText(context, name, value));
        };
        text("NAZEV", info.NAZEV());
        text("MESTO", info.MESTO());
        text("ULICE", info.ULICE());
        text("PSC", info.PSC());
        text("TEL1", info.TEL1());
        text("EMAIL", info.EMAIL());
        account.setParam(QStringLiteral("OP"), info.OP());
        account.setParam(QStringLiteral("VIP_IN"), info.VIP_IN());
        account.setParam(QStringLiteral("VIP_OUT"), info.VIP_OUT());
        account.setParam(QStringLiteral("VIP_CHANGE"), info.VIP_CHANGE());
        account.execProc();
    }
    // The information panel shows the account's points.
    emit context.Notifications().updateDatesChanged();
    context.UserUpdateStored();
    context.StepProgress();
}

void RegisterUserDataUpdate(QueueRunner& runner) {
    runner.SetHandler(protocol::Request::UserData, &UserDataUpdate);
}

} // namespace synchro
