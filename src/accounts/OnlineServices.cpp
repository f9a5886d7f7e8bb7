/*
 * Builds the portal's login form POST from an account's online address and credentials.
 * ReadOnlineLogin reads the account through ReadRemoteLogin inside a short read-only transaction,
 * and passes the address, login and password to OnlineLoginRequestFor, which forms the page URL
 * and the encoded body.
 */
#include "accounts/OnlineServices.h"

#include "accounts/RemoteAccount.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"

namespace accounts {

namespace {

// Percent-encoding keeps "&" and "=" inside a value from breaking the fields. For example,
// password "a&b" becomes "password=a%26b".
QByteArray formField(const char* name, const QString& value) {
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value.toUtf8());
}

} // namespace

OnlineLoginRequest OnlineLoginRequestFor(const QString& onlineUrl, const QString& login,
                                         const QString& password) {
    OnlineLoginRequest request;
    request.baseUrl = onlineUrl;
    // The page name is appended with no separator added between it and the address.
    request.url = QUrl::fromUserInput(onlineUrl + QStringLiteral("LoginPage.jsp"));
    request.body = formField("userName", login) + '&' + formField("password", password);
    return request;
}

std::optional<OnlineLoginRequest> ReadOnlineLogin(db::Database& database, int accountId,
                                                  const platform::SecretVault& vault) {
    RemoteLogin account;
    {
        db::Transaction transaction(database, db::TransactionKind::ReadOnlyCommitted);
        db::TransactionScope scope(transaction);
        account = ReadRemoteLogin(transaction, accountId, vault);
    }
    // The transaction has already ended here; an empty online address gives nullopt.
    if (account.onlineUrl.isEmpty())
        return std::nullopt;
    return OnlineLoginRequestFor(account.onlineUrl, account.login, account.password);
}

} // namespace accounts
