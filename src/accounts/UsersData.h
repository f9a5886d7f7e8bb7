#pragma once

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "platform/Secrets.h"

#include <QObject>
#include <QString>
#include <memory>

namespace db {
class Database;
}

namespace accounts {

// The texts the accounts window shows for refused edits.
extern const QString DefaultUserDeleteRefused; // the default account or local user
extern const QString EmptyPasswordRefused;
// Filled with the login.
extern const QString DuplicateLocalLoginRefused;

// The data of the user accounts window: the remote accounts (USER_REMOTE) and,
// for the current one, its local users (USER_LOCAL), both on the window's own
// transaction and committed retaining after every post and delete.
//
// Passwords never reach the table as typed: a local user's password is stored
// as its salted hash, an account's password encrypted under the user's key. A
// password field left as it was read keeps the stored value; a password typed
// new (or a new row's password) must not be empty. Logins of local users are
// unique; a second one is refused before the database sees it. The default
// account and the local user with ID 1 cannot be deleted.
class UsersData : public QObject {
    Q_OBJECT
public:
    explicit UsersData(db::Database& database,
                       platform::SecretVault vault = platform::SecretVault(),
                       QObject* parent = nullptr);
    ~UsersData() override;

    db::Transaction& transaction() { return m_transaction; }
    db::Query& remoteQuery() { return *m_remoteQuery; }
    db::Query& localQuery() { return *m_localQuery; }
    db::DataSource& remoteUsers() { return *m_remoteSource; }
    db::DataSource& localUsers() { return *m_localSource; }

    // Opens the remote accounts; the local users follow the current account.
    void open();
    // Closes both datasets (a pending edit is dropped).
    void close();

    // The current account's ID, or null when there is none.
    QVariant currentRemoteId() const;

    // Makes the local users show the current account's users, keeping the
    // current local user where it is still listed. Without a current account
    // the local users stay closed, so nothing can be added to them.
    void followRemoteAccount();

private:
    // reread: the accounts were read again, so the users are too.
    void follow(bool reread);
    void writeRemote(db::RowAction action, const db::RowValues& oldValues,
                     const db::RowValues& newValues);
    void writeLocal(db::RowAction action, const db::RowValues& oldValues,
                    const db::RowValues& newValues);
    void newRemoteDefaults(db::RowValues& values);
    void newLocalDefaults(db::RowValues& values);
    int nextId(const char* generator);

    db::Database& m_database;
    platform::SecretVault m_vault;
    db::Transaction m_transaction;
    std::unique_ptr<db::Query> m_remoteQuery;
    std::unique_ptr<db::Query> m_localQuery;
    db::DataSource* m_remoteSource;
    db::DataSource* m_localSource;
    QVariant m_followedId; // the account the local users were opened for
    bool m_following = false;
};

} // namespace accounts
