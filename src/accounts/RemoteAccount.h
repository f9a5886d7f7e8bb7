#pragma once

#include "platform/Secrets.h"

#include <QString>

namespace db {
class Transaction;
}

namespace accounts {

// What the server session needs of a remote account (procedure USER_REMOTE_S_LH),
// with the password already decrypted. It lives only in memory.
struct RemoteLogin {
    QString login;
    QString password;
    QString server;
    int port = 0;
    QString onlineUrl;
    // The sessions go over TLS, to a server whose certificate is trusted
    // (USER_REMOTE.SIFROVANI = 1).
    bool tls = false;
};

// Reads the account's login data. The stored password is decrypted with the
// user's key; a value stored without encryption (older databases) reads as it is.
RemoteLogin ReadRemoteLogin(db::Transaction& transaction, int accountId,
                            const platform::SecretVault& vault = platform::SecretVault());

// Stores the account's password encrypted under the user's key.
void StoreRemotePassword(db::Transaction& transaction, int accountId, const QString& password,
                         const platform::SecretVault& vault = platform::SecretVault());

// Sets the account's login at the distributor's server and its password,
// encrypted like the accounts window stores it.
void StoreRemoteLogin(db::Transaction& transaction, int accountId, const QString& login,
                      const QString& password,
                      const platform::SecretVault& vault = platform::SecretVault());

} // namespace accounts
