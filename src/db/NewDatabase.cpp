#include "NewDatabase.h"

#include "SchemaUpgrade.h"
#include "Statement.h"
#include "Transaction.h"
#include "platform/Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace db {

namespace {

void seed(Database& database, const NewDatabaseOptions& options) {
    Transaction transaction(database);
    transaction.start();
    Statement account(database, transaction);
    account.setSql(QStringLiteral(
        "insert into USER_REMOTE (ID, LOGIN, HESLO, FIRST_AKT, OP, VYCHOZI, REMOTE_SERVER, REMOTE_PORT) "
        "values (gen_id(GEN_USER_REMOTE_ID, 1), '', '', 0, 1, 1, :server, :port) returning ID"));
    account.setParam(QStringLiteral("server"), options.remoteServer);
    account.setParam(QStringLiteral("port"), options.remotePort);
    account.execute();
    const int accountId = account.value(0).toInt();

    Statement user(database, transaction);
    user.setSql(QStringLiteral(
        "insert into USER_LOCAL (ID, LOGIN, HESLO, REMOTE_USER_ID, JMENO, PROCENTO, MIN_EXPIR, NEEVIDOVAT) "
        "values (gen_id(GEN_USER_LOCAL_ID, 1), :login, :heslo, :account, :login, 0, 90, 0) returning ID"));
    user.setParam(QStringLiteral("login"), options.localLogin);
    user.setParam(QStringLiteral("heslo"), platform::hashLocalPassword(options.localPassword));
    user.setParam(QStringLiteral("account"), accountId);
    user.execute();
    if (user.value(0).toInt() != 1)
        throw DbError(QStringLiteral("The new database already holds local users."));
    transaction.commit();
}

} // namespace

void CreateLocalDatabase(const NewDatabaseOptions& options, util::UserMessages& messages) {
    const QString file = options.connection.databaseName;
    if (file.isEmpty())
        throw DbError(QStringLiteral("No database file given."));
    if (options.localLogin.trimmed().isEmpty())
        throw DbError(QStringLiteral("No local user login given."));
    const QFileInfo info(file);
    if (info.exists())
        throw DbError(QStringLiteral("The file %1 already exists; it is left as it is.").arg(file));
    if (!QDir().mkpath(info.absolutePath()))
        throw DbError(QStringLiteral("Cannot create the folder %1.").arg(info.absolutePath()));

    Database database;
    database.create(options.connection);
    try {
        UpgradeSchema(database, BuiltInUpgradeScript(), SchemaTargetVersion(), messages);
        if (!database.isOpen())
            throw DbError(QStringLiteral("The database schema could not be created."));
        seed(database, options);
        database.forceClose();
    } catch (...) {
        database.forceClose();
        QFile::remove(file);
        throw;
    }
}

} // namespace db
