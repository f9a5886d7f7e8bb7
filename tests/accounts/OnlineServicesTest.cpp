// The online services' login request: the account's credentials go into a
// percent-encoded form body, never into the address.

#include "accounts/OnlineServices.h"
#include "accounts/RemoteAccount.h"
#include "db/Transaction.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// The body as a server reads a form: its fields decoded.
QString formValue(const QByteArray& body, const char* field) {
    // Parses the body as a form reader would, so the tests can check that each field decodes back
    // to exactly the typed text. Latin-1 is enough, because the expected encoded bodies are plain
    // ASCII.
    const QUrlQuery query(QString::fromLatin1(body));
    return query.queryItemValue(QString::fromLatin1(field), QUrl::FullyDecoded);
}

// The cases cover characters that would split fields (& and =), change their meaning (+ and %) or
// end an address (# and ?), a fake "&password=" inside the password, non-ASCII letters, and empty
// input. Empty input must still write both field names.
TEST(OnlineLoginRequestTest, CredentialsArePercentEncodedIntoTheBodyOnly) {
    struct Case {
        const char* login;
        const char* password;
        const char* body;
    };
    const Case cases[] = {
        {"novak", "heslo", "userName=novak&password=heslo"},
        // Characters that would end or change a field, or a query.
        {"a&b=c", "p+q r%s#t?u&password=x",
         "userName=a%26b%3Dc&password=p%2Bq%20r%25s%23t%3Fu%26password%3Dx"},
        {"Novák", "Účet-7", "userName=Nov%C3%A1k&password=%C3%9A%C4%8Det-7"},
        {"", "", "userName=&password="},
    };
    for (const Case& c : cases) {
        const QString login = QString::fromUtf8(c.login);
        const QString password = QString::fromUtf8(c.password);
        const accounts::OnlineLoginRequest request = accounts::OnlineLoginRequestFor(
            QStringLiteral("https://portal.example.cz/online/"), login, password);
        // The exact body pins the encoding. The two round-trip checks prove that a form reader
        // gets the same login and password back.
        EXPECT_EQ(request.body.toStdString(), c.body) << c.password;
        EXPECT_EQ(formValue(request.body, "userName"), login) << c.login;
        EXPECT_EQ(formValue(request.body, "password"), password) << c.password;
        EXPECT_EQ(request.url.toString(),
                  QStringLiteral("https://portal.example.cz/online/LoginPage.jsp"));
        // The credentials never appear in the address: the URL is the login page alone, with no
        // query.
        EXPECT_FALSE(request.url.hasQuery());
    }
}

TEST(OnlineLoginRequestTest, LoginPageFollowsTheOnlineAddress) {
    struct Case {
        const char* onlineUrl;
        const char* page;
    };
    // Every base here ends with a slash, so LoginPage.jsp is joined after its last path segment. A
    // base typed without a scheme gets http, and baseUrl keeps the text exactly as given.
    const Case cases[] = {
        {"https://portal.example.cz/", "https://portal.example.cz/LoginPage.jsp"},
        {"http://127.0.0.1:8080/a/b/", "http://127.0.0.1:8080/a/b/LoginPage.jsp"},
        // Typed without a scheme, as into a browser's address line.
        {"portal.example.cz/online/", "http://portal.example.cz/online/LoginPage.jsp"},
    };
    for (const Case& c : cases) {
        const accounts::OnlineLoginRequest request = accounts::OnlineLoginRequestFor(
            QString::fromUtf8(c.onlineUrl), QStringLiteral("u"), QStringLiteral("p"));
        EXPECT_EQ(request.url.toString().toStdString(), c.page);
        EXPECT_EQ(request.baseUrl, QString::fromUtf8(c.onlineUrl));
    }
}

// Fixture: one account whose login and password are stored through StoreRemoteLogin with the
// vault, so ReadOnlineLogin must use the same vault to read them back. Each test sets the online
// address itself.
class ReadOnlineLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("o.fdb")));
        ruId = testsupport::AddAccount(*database, QStringLiteral("Ordinace"));
        // The login is stored in its own transaction and committed before any test reads it.
        db::Transaction transaction(*database);
        accounts::StoreRemoteLogin(transaction, ruId, QStringLiteral("novak"),
                                   QStringLiteral("tajné&heslo"), vault);
        transaction.commit();
    }
    // Writes ONLINE_URL directly, so a test can set a real address, a null or an empty text.
    void setOnlineUrl(const QVariant& url) {
        testsupport::Exec(*database,
                          QStringLiteral("update USER_REMOTE set ONLINE_URL = :u where ID = :id"),
                          {{"u", url}, {"id", ruId}});
    }

    testsupport::TempFolder folder;
    // Built after folder, so the key file's path lies in the temporary folder that already exists.
    platform::SecretVault vault{folder.path(QStringLiteral("secret.key"))};
    std::unique_ptr<db::Database> database;
    int ruId = 0;
};

TEST_F(ReadOnlineLoginTest, AccountsAddressAndDecryptedCredentials) {
    setOnlineUrl(QStringLiteral("https://portal.example.cz/"));
    const std::optional<accounts::OnlineLoginRequest> request =
        accounts::ReadOnlineLogin(*database, ruId, vault);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->baseUrl, QStringLiteral("https://portal.example.cz/"));
    EXPECT_EQ(request->url.toString(), QStringLiteral("https://portal.example.cz/LoginPage.jsp"));
    EXPECT_EQ(formValue(request->body, "userName"), QStringLiteral("novak"));
    // A password containing & and a non-ASCII letter comes back intact, which needs both
    // decryption and correct form encoding.
    EXPECT_EQ(formValue(request->body, "password"), QStringLiteral("tajné&heslo"));
}

TEST_F(ReadOnlineLoginTest, NoOnlineAddressMeansNotAvailable) {
    // A null column and an empty text both mean that no online service is offered. ReadOnlineLogin
    // then returns no request at all, not one with an empty address.
    for (const QVariant& url : {QVariant(), QVariant(QString())}) {
        setOnlineUrl(url);
        EXPECT_FALSE(accounts::ReadOnlineLogin(*database, ruId, vault).has_value())
            << url.isNull();
    }
    // An account that does not exist has no address either.
    EXPECT_FALSE(accounts::ReadOnlineLogin(*database, ruId + 100, vault).has_value());
}

} // namespace
