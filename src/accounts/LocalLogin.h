#pragma once

#include <QString>

namespace db {
class Transaction;
}

namespace accounts {

// What the procedure LOGIN answers for a login attempt.
struct LoginOutputs {
    bool loged = false;
    int ruId = 0;
    int luId = 0;
    QString luJmeno;
    QString ruJmeno;
    double procento = 0;
    int op = 0;
    int minExpir = 0;
    bool neevidovat = false;
};

// Checks a local user's password and runs LOGIN. The database keeps only
// password hashes and its procedure language cannot compute them, so the
// password is verified here against USER_LOCAL.HESLO and LOGIN is then called
// with the stored hash of exactly the verified user. A stored password that is
// still plain text is compared once and replaced by its hash on that successful
// login. A user without a stored password, and the empty password, never log in.
// Runs in the given transaction and commits it retaining (rolls back retaining
// on failure).
LoginOutputs ExecuteLogin(db::Transaction& transaction, const QString& login, const QString& password);

} // namespace accounts
