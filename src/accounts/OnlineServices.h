#pragma once

#include "platform/Secrets.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace db {
class Database;
}

namespace accounts {

// "Online služby": the distributor's web portal, opened logged in with the
// account's credentials. The portal's login page takes them as the form fields
// userName and password. They travel as the body of a form POST, never in the
// address, so the password stays out of the browser's history, the address
// the page shows and the access log of every server on the way.
struct OnlineLoginRequest {
    QString baseUrl; // the account's online address, as the window's status line shows it
    QUrl url;        // the login page under baseUrl, without a query
    QByteArray body; // userName=...&password=..., UTF-8, percent-encoded
};

// The form's content type, for the request's header.
inline constexpr const char* OnlineLoginContentType = "application/x-www-form-urlencoded";

// Told when the account has no online address.
inline QString OnlineServicesNotAvailableText() {
    return QStringLiteral("Online služby nejsou k dispozici!");
}

// Told instead of opening the portal when the embedded browser cannot start
// here (as root with its sandbox on it would end the program).
inline QString OnlineServicesAsRootText() {
    return QStringLiteral(
        "Online služby nelze otevřít: vestavěný prohlížeč pod uživatelem root nespustí "
        "izolaci stránek (sandbox).\rSpusťte program jako běžný uživatel, případně na vlastní "
        "riziko s proměnnou prostředí QTWEBENGINE_DISABLE_SANDBOX=1.");
}

// The login page request for an online address and the account's login and
// password. The address is the online address followed by "LoginPage.jsp", as
// the portal has it; an address typed without a scheme is taken as http, as a
// browser's address line takes it.
OnlineLoginRequest OnlineLoginRequestFor(const QString& onlineUrl, const QString& login,
                                         const QString& password);

// Reads the account's online address, login and password (USER_REMOTE_S_LH,
// the password decrypted in memory) in a transaction of its own, ended before
// it returns. Without an online address the services are not available:
// nullopt.
std::optional<OnlineLoginRequest>
ReadOnlineLogin(db::Database& database, int accountId,
                const platform::SecretVault& vault = platform::SecretVault());

} // namespace accounts
