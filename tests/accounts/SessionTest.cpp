/*
 * Checks local login against USER_LOCAL. LocalLogin takes a transaction, the TLoginUserInfo record
 * to fill, a login and a typed password, and returns whether the user got in. A success fills the
 * record with data from the user and the user's account. A failure leaves the record alone or
 * keeps its account and names, and ClearLogin empties the names again. A second test makes sure
 * that users without a usable password never log in, and that no attempt writes to their password
 * column.
 */
#include "accounts/Session.h"
#include "db/Transaction.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace accounts;

namespace {

class LocalLoginTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database =
        testsupport::openSchemaDatabase(folder.path(QStringLiteral("login.fbd")));
};

TEST_F(LocalLoginTest, SuccessFillsTheRecordFailureKeepsIt) {
    const int account = testsupport::AddAccount(*database, QStringLiteral("Ordinace Brno"));
    testsupport::AddLocalUser(*database, account, QStringLiteral("jana"), QStringLiteral("tajné"),
                              QStringLiteral("Jana Nováková"));
    TLoginUserInfo info;
    // RuId is preset so the test can see that a failed login does not overwrite it.
    info.RuId = 1;
    db::Transaction& tr = database->defaultTransaction();

    EXPECT_FALSE(LocalLogin(tr, info, QStringLiteral("jana"), QStringLiteral("spatne")));
    EXPECT_EQ(info.RuId, 1);
    EXPECT_TRUE(info.LuJmeno.isEmpty());
    // An empty login and an empty password are refused like a wrong password.
    EXPECT_FALSE(LocalLogin(tr, info, QString(), QString()));

    ASSERT_TRUE(LocalLogin(tr, info, QStringLiteral("jana"), QStringLiteral("tajné")));
    // A success replaces the preset RuId with the user's own account and reads the names and the
    // remaining fields from the database.
    EXPECT_EQ(info.RuId, account);
    EXPECT_EQ(info.LuJmeno, QStringLiteral("Jana Nováková"));
    EXPECT_EQ(info.RuJmeno, QStringLiteral("Ordinace Brno"));
    EXPECT_DOUBLE_EQ(info.Procento, 10);
    EXPECT_EQ(info.MinExpir, 90);
    // The status text puts the account name in square brackets after the user's name.
    EXPECT_EQ(LoggedUserText(info), QStringLiteral("Jana Nováková [Ordinace Brno]"));

    // A failed attempt afterwards logs out but keeps the account and the user.
    EXPECT_FALSE(LocalLogin(tr, info, QStringLiteral("jana"), QStringLiteral("x")));
    EXPECT_FALSE(info.Logged);
    EXPECT_EQ(info.RuId, account);
    EXPECT_EQ(info.LuJmeno, QStringLiteral("Jana Nováková"));

    // Unlike a failed login, ClearLogin also empties both names, yet RuId is kept.
    ClearLogin(info);
    EXPECT_FALSE(info.Logged);
    EXPECT_TRUE(info.LuJmeno.isEmpty());
    EXPECT_TRUE(info.RuJmeno.isEmpty());
    EXPECT_EQ(info.RuId, account);
}

// A local user without a password (the schema's default user, a user saved
// without one, one whose password is the empty text) cannot log in, whatever
// is typed, and no login attempt gives it a password.
TEST_F(LocalLoginTest, UserWithoutPasswordNeverLogsIn) {
    const int account = testsupport::AddAccount(*database, QStringLiteral("Ordinace Brno"));
    const int saved =
        testsupport::AddLocalUser(*database, account, QStringLiteral("bez-hesla"), QString(),
                                  QStringLiteral("Bez hesla"));
    // These two users are inserted directly, not through AddLocalUser, so that both an empty-text
    // and a null password column are covered.
    testsupport::Exec(*database,
                      QStringLiteral("insert into USER_LOCAL (LOGIN, HESLO, REMOTE_USER_ID) "
                                     "values ('prazdne', '', :ru)"),
                      {{"ru", account}});
    testsupport::Exec(*database,
                      QStringLiteral("insert into USER_LOCAL (LOGIN, HESLO, REMOTE_USER_ID) "
                                     "values ('nulove', null, :ru)"),
                      {{"ru", account}});
    // Whatever AddLocalUser stored for the user saved without a password is kept for comparison
    // after the attempts.
    const QVariant savedHash = testsupport::Scalar(
        *database, QStringLiteral("select HESLO from USER_LOCAL where ID = :id"), {{"id", saved}});

    struct Case {
        const char* login;
        QString typed;
    };
    // admin is the schema's default user, tried with a null, an empty and a non-empty typed
    // password. Each other user is tried with nothing typed and with x.
    const Case cases[] = {
        {"admin", QString()},         {"admin", QStringLiteral("")},
        {"admin", QStringLiteral("x")}, {"prazdne", QString()},
        {"prazdne", QStringLiteral("x")}, {"nulove", QString()},
        {"nulove", QStringLiteral("x")},  {"bez-hesla", QString()},
        {"bez-hesla", QStringLiteral("x")},
    };
    db::Transaction& tr = database->defaultTransaction();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " / \"" + c.typed.toStdString() + "\"");
        TLoginUserInfo info;
        // A fresh record per case; LuId must stay 0, so not even part of the user's data was
        // filled.
        EXPECT_FALSE(LocalLogin(tr, info, QLatin1String(c.login), c.typed));
        EXPECT_FALSE(info.Logged);
        EXPECT_EQ(info.LuId, 0);
    }
    // Committed, so that anything the attempts had written would be visible to the checks below.
    tr.commit();
    // Nothing was stored for them on the way.
    EXPECT_FALSE(testsupport::Scalar(*database,
                                     QStringLiteral("select HESLO from USER_LOCAL where ID = 1"))
                     .isValid());
    // The empty-text password column stays empty.
    EXPECT_EQ(testsupport::Scalar(*database, QStringLiteral("select HESLO from USER_LOCAL "
                                                            "where LOGIN = 'prazdne'"))
                  .toString(),
              QString());
    // The null password column stays null.
    EXPECT_FALSE(testsupport::Scalar(*database, QStringLiteral("select HESLO from USER_LOCAL "
                                                               "where LOGIN = 'nulove'"))
                     .isValid());
    // The saved user's column is unchanged from before the attempts.
    EXPECT_EQ(testsupport::Scalar(*database,
                                  QStringLiteral("select HESLO from USER_LOCAL where ID = :id"),
                                  {{"id", saved}}),
              savedHash);
}

} // namespace
