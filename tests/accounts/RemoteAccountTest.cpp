/*
 * Checks that an account's server password is written encrypted by StoreRemotePassword and read
 * back plain by ReadRemoteLogin, together with the login, server, port and online address of the
 * same USER_REMOTE row. A single test works on the default account (ID 1) in the database's
 * default transaction, in three stages. It stores and reads an encrypted password, then reads a
 * plain-text value as it is, and finally reads with a different key, which must throw.
 */
#include "accounts/RemoteAccount.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteAccountTest, PasswordIsStoredEncryptedAndReadBackPlain) {
    testsupport::TempFolder folder;
    auto database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("r.fdb")));
    const platform::SecretVault vault(folder.path(QStringLiteral("secret.key")));
    db::Transaction& tr = database->defaultTransaction();
    {
        db::Statement setup(*database, tr);
        setup.setSql(
            QStringLiteral("update USER_REMOTE set LOGIN = 'zakaznik', REMOTE_SERVER = 'srv', "
                           "REMOTE_PORT = 2121, ONLINE_URL = 'https://x/' where ID = 1"));
        setup.execute();
    }
    const QString password = QString::fromUtf8("Účet-heslo");
    accounts::StoreRemotePassword(tr, 1, password, vault);

    db::Statement stored(*database, tr);
    stored.setSql(QStringLiteral("select HESLO from USER_REMOTE where ID = 1"));
    stored.execute();
    // The stored column must be recognised as encrypted and must not contain the password as a
    // substring.
    EXPECT_TRUE(platform::SecretVault::isEncrypted(stored.value(0).toString()));
    EXPECT_FALSE(stored.value(0).toString().contains(password));

    const accounts::RemoteLogin login = accounts::ReadRemoteLogin(tr, 1, vault);
    EXPECT_EQ(login.login, QStringLiteral("zakaznik"));
    EXPECT_EQ(login.password, password);
    EXPECT_EQ(login.server, QStringLiteral("srv"));
    EXPECT_EQ(login.port, 2121);
    EXPECT_EQ(login.onlineUrl, QStringLiteral("https://x/"));

    // An older database keeps the password as plain text: it reads as it is.
    db::Statement plain(*database, tr);
    plain.setSql(QStringLiteral("update USER_REMOTE set HESLO = 'stare' where ID = 1"));
    plain.execute();
    // A column that is not encrypted is returned unchanged as the password.
    EXPECT_EQ(accounts::ReadRemoteLogin(tr, 1, vault).password, QStringLiteral("stare"));

    // Another user's key cannot open it: a clear error, not a wrong password.
    accounts::StoreRemotePassword(tr, 1, password, vault);
    const platform::SecretVault other(folder.path(QStringLiteral("other.key")));
    // A vault built on another key file throws DbError instead of returning some wrong text as the
    // password.
    EXPECT_THROW(accounts::ReadRemoteLogin(tr, 1, other), db::DbError);
}

} // namespace
