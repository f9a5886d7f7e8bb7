/*
 * Reads and writes a remote account's login data in USER_REMOTE inside the caller's transaction.
 * Reading runs the stored procedure for the login fields, then a separate select for the
 * encryption flag, and decrypts the password last. Writing encrypts the password with the vault
 * before any statement touches the row. Every vault failure is rethrown as db::DbError with the
 * vault's message, so callers catch a single error type.
 */
#include "accounts/RemoteAccount.h"

#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"

namespace accounts {

RemoteLogin ReadRemoteLogin(db::Transaction& transaction, int accountId,
                            const platform::SecretVault& vault) {
    db::StoredProc procedure(transaction.database(), transaction);
    procedure.setProcedureName(QStringLiteral("USER_REMOTE_S_LH"));
    procedure.setParam(QStringLiteral("ID"), accountId);
    procedure.execProc();
    RemoteLogin out;
    out.login = procedure.param(QStringLiteral("LOGIN")).toString();
    out.server = procedure.param(QStringLiteral("REMOTE_SERVER")).toString();
    out.port = procedure.param(QStringLiteral("REMOTE_PORT")).toInt();
    out.onlineUrl = procedure.param(QStringLiteral("ONLINE_URL")).toString();
    db::Statement flag(transaction.database(), transaction);
    flag.setSql(QStringLiteral("select SIFROVANI from USER_REMOTE where ID = :id"));
    flag.setParam(QStringLiteral("id"), accountId);
    flag.execute();
    // Only an existing row whose SIFROVANI is exactly 1 gives TLS; no row, or any other value,
    // leaves it off.
    out.tls = !flag.eof() && flag.value(0).toInt() == 1;
    try {
        // Decryption runs after both reads, so a failure here throws after the queries have run,
        // and nothing is returned.
        out.password = vault.decrypt(procedure.param(QStringLiteral("HESLO")).toString());
    } catch (const std::runtime_error& e) {
        throw db::DbError(QString::fromUtf8(e.what()));
    }
    return out;
}

void StoreRemotePassword(db::Transaction& transaction, int accountId, const QString& password,
                         const platform::SecretVault& vault) {
    QString stored;
    try {
        // Encrypting first means a vault failure throws before the update exists, so the row is
        // left untouched.
        stored = vault.encrypt(password);
    } catch (const std::runtime_error& e) {
        throw db::DbError(QString::fromUtf8(e.what()));
    }
    db::Statement update(transaction.database(), transaction);
    update.setSql(QStringLiteral("update USER_REMOTE set HESLO = :heslo where ID = :id"));
    update.setParam(QStringLiteral("heslo"), stored);
    update.setParam(QStringLiteral("id"), accountId);
    update.execute();
}

void StoreRemoteLogin(db::Transaction& transaction, int accountId, const QString& login,
                      const QString& password, const platform::SecretVault& vault) {
    db::Statement update(transaction.database(), transaction);
    update.setSql(QStringLiteral("update USER_REMOTE set LOGIN = :login where ID = :id"));
    update.setParam(QStringLiteral("login"), login);
    update.setParam(QStringLiteral("id"), accountId);
    update.execute();
    // The login update has already run in the transaction when this is called; if the password
    // step throws, the caller's commit or rollback decides whether the login stays.
    StoreRemotePassword(transaction, accountId, password, vault);
}

} // namespace accounts
