#include "NewDatabase.h"

#include "SchemaUpgrade.h"
#include "Statement.h"
#include "Transaction.h"
#include "TransactionScope.h"
#include "platform/Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace db {

namespace {

// Makes sure a generator has handed out at least `used`.
void advanceGenerator(Database& database, Transaction& transaction, const QString& generator,
                      int used) {
    Statement current(database, transaction);
    current.setSql(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator));
    current.execute();
    const qlonglong value = current.value(0).toLongLong();
    if (value >= used)
        return;
    Statement step(database, transaction);
    step.setSql(
        QStringLiteral("select gen_id(%1, %2) from rdb$database").arg(generator).arg(used - value));
    step.execute();
}

// The schema script may already hold the default account and local user 1;
// both are written here with this installation's values either way.
void seed(Database& database, const NewDatabaseOptions& options) {
    Transaction transaction(database);
    TransactionScope scope(transaction);
    Statement account(database, transaction);
    account.setSql(QStringLiteral("update or insert into USER_REMOTE (ID, FIRST_AKT, OP, VYCHOZI, "
                                  "REMOTE_SERVER, REMOTE_PORT) "
                                  "values (1, 0, 1, 1, :server, :port) matching (ID)"));
    account.setParam(QStringLiteral("server"), options.remoteServer);
    account.setParam(QStringLiteral("port"), options.remotePort);
    account.execute();
    advanceGenerator(database, transaction, QStringLiteral("GEN_USER_REMOTE_ID"), 1);

    Statement user(database, transaction);
    user.setSql(QStringLiteral("update or insert into USER_LOCAL (ID, LOGIN, HESLO, "
                               "REMOTE_USER_ID, JMENO, PROCENTO, MIN_EXPIR, NEEVIDOVAT) "
                               "values (1, :login, :heslo, 1, :login, 0, 90, 0) matching (ID)"));
    user.setParam(QStringLiteral("login"), options.localLogin);
    user.setParam(QStringLiteral("heslo"), platform::hashLocalPassword(options.localPassword));
    user.execute();
    advanceGenerator(database, transaction, QStringLiteral("GEN_USER_LOCAL_ID"), 1);
}

} // namespace

void CreateLocalDatabase(const NewDatabaseOptions& options, util::UserMessages& messages) {
    const QString file = options.connection.databaseName;
    if (file.isEmpty())
        throw DbError(QStringLiteral("No database file given."));
    if (options.localLogin.trimmed().isEmpty())
        throw DbError(QStringLiteral("No local user login given."));
    // A user without a password can never log in.
    if (options.localPassword.isEmpty())
        throw DbError(QStringLiteral("The local user's password must not be empty."));
    // A server's database lies on the server: its folder is the server's
    // business, and the server itself refuses a file that exists.
    const bool onServer = IsServerName(file);
    if (!onServer) {
        const QFileInfo info(file);
        if (info.exists())
            throw DbError(
                QStringLiteral("The file %1 already exists; it is left as it is.").arg(file));
        if (!QDir().mkpath(info.absolutePath()))
            throw DbError(QStringLiteral("Cannot create the folder %1.").arg(info.absolutePath()));
    }

    Database database;
    database.create(options.connection);
    try {
        UpgradeSchema(database, BuiltInUpgradeScript(), BuiltInSchemaVersion(), messages);
        if (!database.isOpen())
            throw DbError(QStringLiteral("The database schema could not be created."));
        seed(database, options);
        database.forceClose();
    } catch (...) {
        // A half-made database is no use to anyone.
        if (onServer) {
            // A failed schema upgrade has closed the connection already.
            try {
                if (!database.isOpen())
                    database.open(options.connection);
                database.drop();
            } catch (const DbError&) {
                database.forceClose();
            }
        } else {
            database.forceClose();
            QFile::remove(file);
        }
        throw;
    }
}

} // namespace db
