/*
 * Moves the LOGIN procedure's outputs into the session record, clears the record on logout and
 * formats the user text for the status bar.
 */
#include "accounts/Session.h"

#include "accounts/LocalLogin.h"

namespace accounts {

bool LocalLogin(db::Transaction& transaction, TLoginUserInfo& info, const QString& login,
                const QString& password) {
    const LoginOutputs out = ExecuteLogin(transaction, login, password);
    // Logged is always copied, but the other fields only on success, so a failed login keeps the
    // previous IDs.
    info.Logged = out.loged;
    if (info.Logged) {
        info.RuId = out.ruId;
        info.LuId = out.luId;
        info.LuJmeno = out.luJmeno;
        info.RuJmeno = out.ruJmeno;
        info.Procento = out.procento;
        // The cast keeps only op's low 8 bits.
        info.Op = uint8_t(out.op);
        info.MinExpir = out.minExpir;
        info.Neevidovat = out.neevidovat;
    }
    return info.Logged;
}

void ClearLogin(TLoginUserInfo& info) {
    info.Logged = false;
    info.LuJmeno.clear();
    info.RuJmeno.clear();
}

QString LoggedUserText(const TLoginUserInfo& info) {
    // For example, LuJmeno "user1" and RuJmeno "acct" give "user1 [acct]".
    return QStringLiteral("%1 [%2]").arg(info.LuJmeno, info.RuJmeno);
}

} // namespace accounts
