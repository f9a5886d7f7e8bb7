/*
 * Checks UsersData, which presents the accounts (USER_REMOTE) and the local users (USER_LOCAL) as
 * two editable data sources, the local one listing only the current account's users. Tests edit
 * rows through the DataSource calls and then read the database directly. This shows how passwords
 * are stored (local ones hashed, account ones encrypted with the vault), which defaults a new row
 * takes, which posts or deletes are refused and with what message, and that accepted changes are
 * committed at once. open is called before any source is used, and remoteUsers().refresh() is
 * called after rows were added behind its back.
 */
#include "accounts/UsersData.h"

#include "accounts/RemoteAccount.h"
#include "db/DbError.h"
#include "platform/Secrets.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using accounts::UsersData;
using testsupport::Scalar;

// Fixture: the default account (ID 1) gets a login, server, port and online address before
// UsersData opens, so they can be inherited by new rows and read back.
class UsersDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::Exec(*database,
                          QStringLiteral("update USER_REMOTE set LOGIN = 'vychozi', "
                                         "REMOTE_SERVER = 'srv.example', REMOTE_PORT = 2121, "
                                         "ONLINE_URL = 'https://online.example/' where ID = 1"));
        data = std::make_unique<UsersData>(*database, vault);
        data->open();
    }

    // Reads the raw stored value, bypassing UsersData, so tests see exactly what was written.
    QString storedLocalPassword(int id) {
        return Scalar(*database, QStringLiteral("select HESLO from USER_LOCAL where ID = :id"),
                      {{"id", id}})
            .toString();
    }

    // Locating an account makes it current, and the local users then follow it.
    bool locateRemote(int id) { return data->remoteUsers().locate(QStringLiteral("ID"), id); }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database =
        testsupport::openSchemaDatabase(folder.path(QStringLiteral("users.fdb")));
    // Declared after folder, so the key file's path lies in a folder that already exists.
    platform::SecretVault vault{folder.path(QStringLiteral("secret.key"))};
    std::unique_ptr<UsersData> data;
};

TEST_F(UsersDataTest, NewLocalUserStoresThePasswordAsAHashAndTakesTheAccountsDefaults) {
    db::DataSource& users = data->localUsers();
    users.insertRow();
    users.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("pepa"));
    // The plain password is set like any other field; it is turned into a hash on post.
    users.setFieldValue(QStringLiteral("HESLO"), QStringLiteral("Tajné-1"));
    users.setFieldValue(QStringLiteral("JMENO"), QStringLiteral("Josef Novák"));
    users.post();

    // After post, the source holds the generated ID of the new row.
    const int id = users.fieldValue(QStringLiteral("ID")).toInt();
    EXPECT_EQ(users.fieldValue(QStringLiteral("LOGIN")).toString(), QStringLiteral("pepa"));
    const QString stored = storedLocalPassword(id);
    // The stored text is a hash rather than the password, and verifyLocalPassword accepts the
    // typed password against it.
    EXPECT_TRUE(platform::isLocalPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(platform::verifyLocalPassword(stored, QStringLiteral("Tajné-1")));
    // None of these three fields was set by the test. The user belongs to the current account (1)
    // and takes PROCENTO 0 and MIN_EXPIR 90.
    EXPECT_EQ(users.fieldValue(QStringLiteral("REMOTE_USER_ID")).toInt(), 1);
    EXPECT_EQ(users.fieldValue(QStringLiteral("PROCENTO")).toDouble(), 0.0);
    EXPECT_EQ(users.fieldValue(QStringLiteral("MIN_EXPIR")).toInt(), 90);

    // Committed at once: another connection's transaction sees the user.
    EXPECT_EQ(Scalar(*database, QStringLiteral("select JMENO from USER_LOCAL where ID = :id"),
                     {{"id", id}})
                  .toString(),
              QString::fromUtf8("Josef Novák"));
}

TEST_F(UsersDataTest, AccountPasswordIsStoredEncryptedAndReadsBackForTheSession) {
    db::DataSource& accountsSource = data->remoteUsers();
    // The account must be located before editRow, so the edit lands on ID 1.
    ASSERT_TRUE(locateRemote(1));
    accountsSource.editRow();
    accountsSource.setFieldValue(QStringLiteral("HESLO"), QStringLiteral("serverové heslo"));
    accountsSource.post();

    const QString stored =
        Scalar(*database, QStringLiteral("select HESLO from USER_REMOTE where ID = 1")).toString();
    // The value is stored encrypted and without the plain text, yet ReadRemoteLogin, which the
    // session reads, decrypts it back to what was typed.
    EXPECT_TRUE(platform::SecretVault::isEncrypted(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("serverové")));
    const accounts::RemoteLogin login =
        accounts::ReadRemoteLogin(database->defaultTransaction(), 1, vault);
    EXPECT_EQ(login.password, QStringLiteral("serverové heslo"));
    EXPECT_EQ(login.login, QStringLiteral("vychozi"));
    // tls is off because the account's SIFROVANI flag was never set.
    EXPECT_FALSE(login.tls);
}

// The account's requirement of an encrypted connection is written by the
// edit and read by the session; a new account takes it from the current one.
TEST_F(UsersDataTest, TheEncryptedConnectionFlagIsStoredAndInherited) {
    db::DataSource& accountsSource = data->remoteUsers();
    ASSERT_TRUE(locateRemote(1));
    EXPECT_EQ(accountsSource.fieldValue(QStringLiteral("SIFROVANI")).toInt(), 0);
    accountsSource.editRow();
    accountsSource.setFieldValue(QStringLiteral("SIFROVANI"), 1);
    accountsSource.post();
    // The flag is written to the column as 1, and ReadRemoteLogin turns it into tls.
    EXPECT_EQ(Scalar(*database, QStringLiteral("select SIFROVANI from USER_REMOTE where ID = 1")).toInt(), 1);
    EXPECT_TRUE(accounts::ReadRemoteLogin(database->defaultTransaction(), 1, vault).tls);

    // Inserted while account 1 is current, the new row copies SIFROVANI 1 without the test setting
    // it.
    accountsSource.insertRow();
    accountsSource.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("druhy"));
    accountsSource.setFieldValue(QStringLiteral("HESLO"), QStringLiteral("h"));
    accountsSource.post();
    const int id = accountsSource.fieldValue(QStringLiteral("ID")).toInt();
    EXPECT_TRUE(accounts::ReadRemoteLogin(database->defaultTransaction(), id, vault).tls);

    // Clearing the flag on the new account leaves the default account's flag untouched: each row
    // keeps its own.
    accountsSource.editRow();
    accountsSource.setFieldValue(QStringLiteral("SIFROVANI"), 0);
    accountsSource.post();
    EXPECT_FALSE(accounts::ReadRemoteLogin(database->defaultTransaction(), id, vault).tls);
    EXPECT_TRUE(accounts::ReadRemoteLogin(database->defaultTransaction(), 1, vault).tls);
}

// Editing other fields of a row leaves its password field as it was read:
// the stored value stays exactly as it is, not hashed or encrypted again.
TEST_F(UsersDataTest, UnchangedPasswordFieldKeepsTheStoredValue) {
    // The user and the account password are written outside UsersData and committed. refresh then
    // rereads the accounts, so the source holds the stored values.
    const int userId = testsupport::AddLocalUser(*database, 1, QStringLiteral("jana"),
                                                 QStringLiteral("heslo1"), QStringLiteral("Jana"));
    const QString hashBefore = storedLocalPassword(userId);
    accounts::StoreRemotePassword(database->defaultTransaction(), 1, QStringLiteral("ucet"), vault);
    database->defaultTransaction().commit();
    const QString accountBefore =
        Scalar(*database, QStringLiteral("select HESLO from USER_REMOTE where ID = 1")).toString();
    data->remoteUsers().refresh();

    db::DataSource& users = data->localUsers();
    ASSERT_TRUE(users.locate(QStringLiteral("ID"), userId));
    users.editRow();
    users.setFieldValue(QStringLiteral("JMENO"), QStringLiteral("Jana Nová"));
    users.post();
    // Posting with HESLO untouched keeps the stored hash exactly, and the original password still
    // verifies against it.
    EXPECT_EQ(storedLocalPassword(userId), hashBefore);
    EXPECT_TRUE(
        platform::verifyLocalPassword(storedLocalPassword(userId), QStringLiteral("heslo1")));

    db::DataSource& accountsSource = data->remoteUsers();
    ASSERT_TRUE(locateRemote(1));
    accountsSource.editRow();
    // Only the port changes. The stored ciphertext must stay identical and still decrypt to the
    // original password.
    accountsSource.setFieldValue(QStringLiteral("REMOTE_PORT"), 3131);
    accountsSource.post();
    EXPECT_EQ(
        Scalar(*database, QStringLiteral("select HESLO from USER_REMOTE where ID = 1")).toString(),
        accountBefore);
    EXPECT_EQ(accounts::ReadRemoteLogin(database->defaultTransaction(), 1, vault).password,
              QStringLiteral("ucet"));
}

// An empty password, typed new or left empty in a new row, is refused; the
// edit stays pending and nothing is written.
TEST_F(UsersDataTest, EmptyNewPasswordIsRefused) {
    struct Case {
        const char* name;
        bool inserting;
        QVariant password;
    };
    // On insert, both a null value and an empty QString count as no password. On edit, typing an
    // empty text over an existing hash is refused too.
    const Case cases[] = {
        {"new user without password", true, QVariant()},
        {"new user with empty password", true, QString()},
        {"password cleared", false, QStringLiteral("")},
    };
    const int userId = testsupport::AddLocalUser(*database, 1, QStringLiteral("karel"),
                                                 QStringLiteral("heslo2"), QStringLiteral("Karel"));
    const QString hashBefore = storedLocalPassword(userId);
    data->remoteUsers().refresh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::DataSource& users = data->localUsers();
        if (c.inserting) {
            users.insertRow();
            users.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("novy"));
        } else {
            ASSERT_TRUE(users.locate(QStringLiteral("ID"), userId));
            users.editRow();
        }
        // In the edit case this replaces the row's stored hash with an empty text, which post must
        // refuse before anything is written.
        users.setFieldValue(QStringLiteral("HESLO"), c.password);
        try {
            users.post();
            ADD_FAILURE() << "the post was taken";
        } catch (const db::DbError& error) {
            // The refusal carries the exported message text exactly.
            EXPECT_EQ(error.message(), accounts::EmptyPasswordRefused);
        }
        // After a refused post the row is still pending, so it could be corrected; cancel drops it
        // before the next case.
        EXPECT_TRUE(users.isEditing());
        users.cancel();
    }
    // Neither the refused inserts nor the refused edit reached the database.
    EXPECT_EQ(
        Scalar(*database, QStringLiteral("select count(*) from USER_LOCAL where LOGIN = 'novy'"))
            .toInt(),
        0);
    EXPECT_EQ(storedLocalPassword(userId), hashBefore);
}

TEST_F(UsersDataTest, DuplicateLocalLoginIsRefusedWithAClearMessage) {
    // The duplicate login belongs to a second account, so the check has to look beyond the current
    // account's users.
    const int other = testsupport::AddAccount(*database, QStringLiteral("Druhá ordinace"));
    testsupport::AddLocalUser(*database, other, QStringLiteral("eva"), QStringLiteral("x1"),
                              QStringLiteral("Eva"));
    data->remoteUsers().refresh();
    ASSERT_TRUE(locateRemote(1));

    // Logins are unique over all accounts: "eva" of the other account counts.
    db::DataSource& users = data->localUsers();
    users.insertRow();
    users.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("eva"));
    users.setFieldValue(QStringLiteral("HESLO"), QStringLiteral("x2"));
    try {
        users.post();
        ADD_FAILURE() << "a second user with the login was stored";
    } catch (const db::DbError& error) {
        // The message names the duplicated login through arg.
        EXPECT_EQ(error.message(), accounts::DuplicateLocalLoginRefused.arg(QStringLiteral("eva")));
    }
    // The insert stays pending after the refusal.
    EXPECT_TRUE(users.isInserting());
    users.cancel();

    // Renaming the default user to it is refused the same way; keeping one's
    // own login is not a duplicate.
    ASSERT_TRUE(users.locate(QStringLiteral("ID"), 1));
    users.editRow();
    users.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("eva"));
    // Renaming user 1 to the other account's login is refused. The same pending edit is then set
    // back to its own login with a new name, and that post is accepted.
    EXPECT_THROW(users.post(), db::DbError);
    users.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("admin"));
    users.setFieldValue(QStringLiteral("JMENO"), QStringLiteral("Správce 2"));
    EXPECT_NO_THROW(users.post());
    // Only the other account's user has the login afterwards: no refused post wrote.
    EXPECT_EQ(
        Scalar(*database, QStringLiteral("select count(*) from USER_LOCAL where LOGIN = 'eva'"))
            .toInt(),
        1);
}

TEST_F(UsersDataTest, DefaultAccountAndDefaultLocalUserCannotBeDeleted) {
    ASSERT_TRUE(locateRemote(1));
    db::DataSource& users = data->localUsers();
    ASSERT_TRUE(users.locate(QStringLiteral("ID"), 1));
    // Both default rows (local user 1 and account 1) are current. Each delete must throw with the
    // same message.
    for (db::DataSource* source : {&users, &data->remoteUsers()}) {
        try {
            source->deleteRow();
            ADD_FAILURE() << source->objectName().toStdString() << " deleted the default row";
        } catch (const db::DbError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8("Nelze smazat výchozího uživatele!"));
        }
    }
    // Both default rows are still in the database.
    EXPECT_EQ(
        Scalar(*database, QStringLiteral("select count(*) from USER_REMOTE where ID = 1")).toInt(),
        1);
    EXPECT_EQ(
        Scalar(*database, QStringLiteral("select count(*) from USER_LOCAL where ID = 1")).toInt(),
        1);
}

TEST_F(UsersDataTest, OtherLocalUserIsDeletedAndCommittedAtOnce) {
    // The user to delete belongs to a second account, which is located first so that the local
    // source lists the user.
    const int other = testsupport::AddAccount(*database, QStringLiteral("Laboratoř"));
    const int userId = testsupport::AddLocalUser(*database, other, QStringLiteral("lab"),
                                                 QStringLiteral("x"), QStringLiteral("Lab"));
    data->remoteUsers().refresh();
    ASSERT_TRUE(locateRemote(other));
    ASSERT_TRUE(data->localUsers().locate(QStringLiteral("ID"), userId));
    data->localUsers().deleteRow();
    // No commit is called here, yet a separate query finds the row gone right after deleteRow.
    EXPECT_EQ(Scalar(*database, QStringLiteral("select count(*) from USER_LOCAL where ID = :id"),
                     {{"id", userId}})
                  .toInt(),
              0);
}

TEST_F(UsersDataTest, NewAccountTakesTheCurrentAccountsServerAndInitialFlags) {
    // Account 1 is made current, so the new row has an account to copy from.
    ASSERT_TRUE(locateRemote(1));
    db::DataSource& accountsSource = data->remoteUsers();
    accountsSource.insertRow();
    // Right after insertRow the server is already copied, while LOGIN stays null for the user to
    // fill.
    EXPECT_EQ(accountsSource.fieldValue(QStringLiteral("REMOTE_SERVER")).toString(),
              QStringLiteral("srv.example"));
    EXPECT_EQ(accountsSource.fieldValue(QStringLiteral("LOGIN")), QVariant());
    accountsSource.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("druhy"));
    accountsSource.setFieldValue(QStringLiteral("HESLO"), QStringLiteral("h"));
    accountsSource.post();

    const QVariant id = accountsSource.fieldValue(QStringLiteral("ID"));
    EXPECT_EQ(accountsSource.fieldValue(QStringLiteral("LOGIN")).toString(),
              QStringLiteral("druhy"));
    // The port and the online address are copied as well. OP, FIRST_AKT and VYCHOZI get the
    // initial values 1, 0 and 0.
    EXPECT_EQ(accountsSource.fieldValue(QStringLiteral("REMOTE_PORT")).toInt(), 2121);
    EXPECT_EQ(accountsSource.fieldValue(QStringLiteral("ONLINE_URL")).toString(),
              QStringLiteral("https://online.example/"));
    EXPECT_EQ(accountsSource.fieldValue(QStringLiteral("OP")).toInt(), 1);
    EXPECT_EQ(accountsSource.fieldValue(QStringLiteral("FIRST_AKT")).toInt(), 0);
    EXPECT_EQ(accountsSource.fieldValue(QStringLiteral("VYCHOZI")).toInt(), 0);
    // The new account is current and has no local users yet.
    EXPECT_EQ(data->currentRemoteId(), id);
    // The local source is open but has no current row (-1), because the new account has no users.
    EXPECT_TRUE(data->localUsers().isOpen());
    EXPECT_EQ(data->localQuery().currentRow(), -1);
}

TEST_F(UsersDataTest, LocalUsersFollowTheCurrentAccount) {
    const int other = testsupport::AddAccount(*database, QStringLiteral("Jiná"));
    const int userId = testsupport::AddLocalUser(*database, other, QStringLiteral("jiny"),
                                                 QStringLiteral("x"), QStringLiteral("Jiný"));
    data->remoteUsers().refresh();

    // Fetches every row of the local query and collects their IDs, looking up the ID column by its
    // name.
    auto listedIds = [&] {
        QList<int> ids;
        db::Query& q = data->localQuery();
        q.fetchAll();
        for (int row = 0; row < q.fetchedCount(); ++row)
            ids << q.valueAt(row, q.fieldNames().indexOf(QStringLiteral("ID"))).toInt();
        return ids;
    };
    // Switching the current account swaps the listed users: first only the user of the other
    // account, then only the default user.
    ASSERT_TRUE(locateRemote(other));
    EXPECT_EQ(listedIds(), QList<int>{userId});
    ASSERT_TRUE(locateRemote(1));
    EXPECT_EQ(listedIds(), QList<int>{1});

    // A user added now belongs to the account that is current.
    ASSERT_TRUE(locateRemote(other));
    db::DataSource& users = data->localUsers();
    users.insertRow();
    // insertRow fills REMOTE_USER_ID from the current account; cancel keeps the user from being
    // stored.
    EXPECT_EQ(users.fieldValue(QStringLiteral("REMOTE_USER_ID")).toInt(), other);
    users.cancel();
}

// A local user's edit that cannot be saved when another account becomes
// current is dropped, and the user is told why.
TEST_F(UsersDataTest, LocalEditThatCannotBeSavedWhenTheAccountChangesIsReported) {
    // Messages meant for the user are recorded instead of shown. Restore is declared after
    // messages, so it is destroyed first and unsets the recorder on every exit, a failed ASSERT
    // included, before messages goes away.
    util::RecordingUserMessages messages;
    util::setUserMessages(&messages);
    struct Restore {
        ~Restore() { util::setUserMessages(nullptr); }
    } restore;
    const int other = testsupport::AddAccount(*database, QStringLiteral("Jiná"));
    data->remoteUsers().refresh();
    ASSERT_TRUE(locateRemote(1));
    db::DataSource& users = data->localUsers();
    // A new user is left pending with a login but no password, so it cannot be posted.
    users.insertRow();
    users.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("bez-hesla"));

    // Changing the account tries to save the pending row. The refusal is reported as the single
    // recorded message, the edit is dropped and nothing is written.
    ASSERT_TRUE(locateRemote(other));
    EXPECT_EQ(messages.texts(), QStringList{accounts::EmptyPasswordRefused});
    EXPECT_FALSE(users.isEditing());
    EXPECT_EQ(Scalar(*database,
                     QStringLiteral("select count(*) from USER_LOCAL where LOGIN = 'bez-hesla'"))
                  .toInt(),
              0);
}

TEST(UsersDataEmptyTest, WithoutAnyAccountNoLocalUserCanBeAdded) {
    testsupport::TempFolder folder;
    auto database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("empty.fdb")));
    // Each trigger is made inactive before its table is emptied, so that every row, the default
    // ones included, can be deleted.
    testsupport::Exec(*database, QStringLiteral("alter trigger USER_LOCAL_BD inactive"));
    testsupport::Exec(*database, QStringLiteral("delete from USER_LOCAL"));
    testsupport::Exec(*database, QStringLiteral("alter trigger USER_REMOTE_BD inactive"));
    testsupport::Exec(*database, QStringLiteral("delete from USER_REMOTE"));

    UsersData data(*database, platform::SecretVault(folder.path(QStringLiteral("k"))));
    data.open();
    // With no account there is no current ID: a null QVariant, not 0.
    EXPECT_TRUE(data.currentRemoteId().isNull());
    // Closed: the shared commands offer no insertion there.
    EXPECT_FALSE(data.localUsers().isOpen());
}

} // namespace
