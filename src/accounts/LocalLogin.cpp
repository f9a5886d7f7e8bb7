/*
 * Verifies a local user's password in C++ against the stored USER_LOCAL.HESLO values, and then
 * calls the LOGIN procedure with the verified stored hash, or with null if nobody matched. A
 * plain-text stored password is replaced by its hash in the same transaction. LOGIN's outputs are
 * copied into LoginOutputs. ExecuteLogin puts a retaining scope around runLogin, so the update and
 * the procedure call are committed together.
 */
#include "accounts/LocalLogin.h"

#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "platform/Secrets.h"

#include <vector>

namespace accounts {

namespace {

LoginOutputs runLogin(db::Transaction& transaction, const QString& login, const QString& password) {
    db::Database& database = transaction.database();

    // Several users may share a login. Rows come ordered by ID, and the first one whose stored
    // password verifies is used.
    struct Candidate {
        int id;
        QString stored;
    };
    std::vector<Candidate> candidates;
    {
        db::Statement users(database, transaction);
        users.setSql(
            QStringLiteral("select ID, HESLO from USER_LOCAL where LOGIN = :login order by ID"));
        users.setParam(QStringLiteral("login"), login);
        for (users.execute(); !users.eof(); users.next())
            candidates.push_back({users.value(0).toInt(), users.value(1).toString()});
    }

    QVariant verifiedHash; // stays null when nobody matched: LOGIN then refuses
    for (const Candidate& candidate : candidates) {
        // No stored password is no password at all, not the empty one; and the
        // empty password opens no account, even one saved with it.
        if (candidate.stored.isEmpty() || password.isEmpty())
            continue;
        if (!platform::verifyLocalPassword(candidate.stored, password))
            continue;
        // A stored hash is passed to LOGIN as it is. A plain-text password is hashed and written
        // back first, and the new hash is passed, so LOGIN compares against what the row now
        // holds.
        if (platform::isLocalPasswordHash(candidate.stored)) {
            verifiedHash = candidate.stored;
        } else {
            const QString hash = platform::hashLocalPassword(password);
            db::Statement migrate(database, transaction);
            migrate.setSql(QStringLiteral("update USER_LOCAL set HESLO = :hash where ID = :id"));
            migrate.setParam(QStringLiteral("hash"), hash);
            migrate.setParam(QStringLiteral("id"), candidate.id);
            migrate.execute();
            verifiedHash = hash;
        }
        // The first verified candidate ends the search, so at most one row is migrated.
        break;
    }

    db::StoredProc procedure(database, transaction);
    procedure.setProcedureName(QStringLiteral("LOGIN"));
    procedure.setParam(QStringLiteral("LOGIN"), login);
    procedure.setParam(QStringLiteral("HESLO"), verifiedHash);
    procedure.execProc();

    LoginOutputs out;
    // A missing or null LOGED counts as not logged in. The other outputs are read only when LOGED
    // is 1, so a refusal returns zeros and empty names.
    out.loged = procedure.param(QStringLiteral("LOGED")).isValid() &&
                procedure.param(QStringLiteral("LOGED")).toInt() == 1;
    if (out.loged) {
        out.ruId = procedure.param(QStringLiteral("RU_ID")).toInt();
        out.luId = procedure.param(QStringLiteral("LU_ID")).toInt();
        out.luJmeno = procedure.param(QStringLiteral("LU_JMENO")).toString();
        out.ruJmeno = procedure.param(QStringLiteral("RU_JMENO")).toString();
        out.procento = procedure.param(QStringLiteral("PROCENTO")).toDouble();
        out.op = procedure.param(QStringLiteral("OP")).toInt();
        out.minExpir = procedure.param(QStringLiteral("MIN_EXPIR")).toInt();
        out.neevidovat = procedure.param(QStringLiteral("NEEVIDOVAT")).toInt() == 1;
    }
    return out;
}

} // namespace

LoginOutputs ExecuteLogin(db::Transaction& transaction, const QString& login, const QString& password) {
    // Keeps a migrated password hash; the retaining ends leave the lookups that
    // share this transaction open.
    db::TransactionScope scope(transaction, db::TransactionScope::End::CommitRetaining);
    return runLogin(transaction, login, password);
}

} // namespace accounts
