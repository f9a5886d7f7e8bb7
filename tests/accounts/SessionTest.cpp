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
    info.RuId = 1;
    db::Transaction& tr = database->defaultTransaction();

    EXPECT_FALSE(LocalLogin(tr, info, QStringLiteral("jana"), QStringLiteral("spatne")));
    EXPECT_EQ(info.RuId, 1);
    EXPECT_TRUE(info.LuJmeno.isEmpty());
    EXPECT_FALSE(LocalLogin(tr, info, QString(), QString()));

    ASSERT_TRUE(LocalLogin(tr, info, QStringLiteral("jana"), QStringLiteral("tajné")));
    EXPECT_EQ(info.RuId, account);
    EXPECT_EQ(info.LuJmeno, QStringLiteral("Jana Nováková"));
    EXPECT_EQ(info.RuJmeno, QStringLiteral("Ordinace Brno"));
    EXPECT_DOUBLE_EQ(info.Procento, 10);
    EXPECT_EQ(info.MinExpir, 90);
    EXPECT_EQ(LoggedUserText(info), QStringLiteral("Jana Nováková [Ordinace Brno]"));

    // A failed attempt afterwards logs out but keeps the account and the user.
    EXPECT_FALSE(LocalLogin(tr, info, QStringLiteral("jana"), QStringLiteral("x")));
    EXPECT_FALSE(info.Logged);
    EXPECT_EQ(info.RuId, account);
    EXPECT_EQ(info.LuJmeno, QStringLiteral("Jana Nováková"));

    ClearLogin(info);
    EXPECT_FALSE(info.Logged);
    EXPECT_TRUE(info.LuJmeno.isEmpty());
    EXPECT_TRUE(info.RuJmeno.isEmpty());
    EXPECT_EQ(info.RuId, account);
}

} // namespace
