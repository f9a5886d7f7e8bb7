#pragma once

#include <QString>
#include <cstdint>

namespace db {
class Transaction;
}

namespace accounts {

// The session's user data, filled by the procedure LOGIN.
struct TLoginUserInfo {
    bool Logged = false;
    int32_t RuId = 0; // the remote account every per-account query works on
    int32_t LuId = 0; // the local user: favourites and saved filters
    QString LuJmeno;
    QString RuJmeno;
    double Procento = 0; // mark-up in percent
    uint8_t Op = 0;      // goods are listed when their VOLNE is at least this
    int32_t MinExpir = 0;
    bool Neevidovat = false;
};

enum class SessionState {
    Normal,
    FirstRun,             // the default account's data were never downloaded
    AccountNotUpdated,    // a user logged in whose account's data were never downloaded
    FirstRunFinished,     // the first user update succeeded; log in again or restart
};

// Runs LOGIN with the two texts; on success fills the record, otherwise leaves
// every field but Logged as it was. Returns Logged.
bool LocalLogin(db::Transaction& transaction, TLoginUserInfo& info, const QString& login,
                const QString& password);

// Logged out: not logged, names emptied, the rest kept (RuId still names the account).
void ClearLogin(TLoginUserInfo& info);

// The status bar's user text: "name [account]".
QString LoggedUserText(const TLoginUserInfo& info);

} // namespace accounts
