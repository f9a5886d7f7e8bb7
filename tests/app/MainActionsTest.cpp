/*
 * Tests MainActions, which turns menu commands into requests on a synchro::TAkce queue and reads
 * update stamps, order counts and stored procedure outputs for the account of the session user.
 * Each test gets a fresh schema database in a temporary folder with one added account. The
 * fixture's user is logged in and points at that account. The MainActions object is built over
 * references to the fixture's database, queue and user, so the tests can change the user or clear
 * the queue between calls. describe flattens the queue to text lines so that a whole queue can be
 * compared in one expectation.
 */
#include "app/MainActions.h"
#include "db/DbError.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"
#include "sync/Akce.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace app;
using testsupport::SetUpdateDate;

namespace {

// "ID TEXT [name=value ...]" per queued request.
QStringList describe(const synchro::TAkce& queue) {
    // Each line holds the message ID, its text and every parameter in stored order, so a
    // comparison also checks the count and order of the parameters.
    QStringList lines;
    for (int i = 0; i < queue.Count(); ++i) {
        const protocol::TXMLMessage message = queue.Item(i).Message();
        QString line = QStringLiteral("%1 %2").arg(message.ID()).arg(message.TEXT());
        const auto params = message.Param();
        for (int p = 0; p < params.Count(); ++p)
            line += QStringLiteral(" [%1=%2]").arg(params[p].NAME(), params[p].VALUE());
        lines << line;
    }
    return lines;
}

// Members are built in declaration order. The folder must exist before the database file is opened
// in it, and actions must come last because it binds to the database, queue and user declared
// above it.
class MainActionsTest : public ::testing::Test {
protected:
    // This runs after actions is built. Changing user here still reaches actions, which reads the
    // user at each call (the test of another account's stamps relies on this).
    void SetUp() override {
        account = testsupport::AddAccount(*database, QStringLiteral("Laboratoř"));
        user.RuId = account;
        user.Logged = true;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database =
        testsupport::openSchemaDatabase(folder.path(QStringLiteral("actions.fbd")));
    synchro::TAkce queue;
    accounts::TLoginUserInfo user;
    int account = 0;
    MainActions actions{*database, queue, user};
};

// With the quoted form, a stamp becomes an SQL-style literal in single quotes and a missing stamp
// becomes the bare word null. The unquoted form drops the quotes. A stamp at midnight prints as
// dd.MM.yyyy only, and a stamp with a time of day adds hh:mm:ss.
TEST_F(MainActionsTest, LastUpdateDateForms) {
    EXPECT_EQ(actions.LastUpdateDate(protocol::UpdateKind::Catalog, true), QStringLiteral("null"));
    SetUpdateDate(*database, account, protocol::UpdateKind::Catalog,
                  QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
    SetUpdateDate(*database, account, protocol::UpdateKind::Invoices,
                  QDateTime(QDate(2026, 11, 30), QTime(8, 5, 9)));
    EXPECT_EQ(actions.LastUpdateDate(protocol::UpdateKind::Catalog, true), QStringLiteral("'07.03.2026'"));
    EXPECT_EQ(actions.LastUpdateDate(protocol::UpdateKind::Catalog, false), QStringLiteral("07.03.2026"));
    EXPECT_EQ(actions.LastUpdateDate(protocol::UpdateKind::Invoices, true),
              QStringLiteral("'30.11.2026 08:05:09'"));
    // Another account's stamps are not this session's.
    user.RuId = 1;
    EXPECT_EQ(actions.LastUpdateDate(protocol::UpdateKind::Invoices, true), QStringLiteral("null"));
}

// Only the Catalog and Statistics stamps are set, so every Invoices parameter comes out as null.
// The midnight Statistics stamp prints as a date only.
TEST_F(MainActionsTest, EachCommandQueuesItsRequests) {
    SetUpdateDate(*database, account, protocol::UpdateKind::Catalog,
                  QDateTime(QDate(2026, 3, 7), QTime(10, 0)));
    SetUpdateDate(*database, account, protocol::UpdateKind::Statistics,
                  QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    const QString catalog =
        QStringLiteral("10 Akt. sortimentu [datum='07.03.2026 10:00:00'] [datum_kat=null]");
    // A table of member-function pointers lets every command run through the same clear, call and
    // compare steps.
    struct Case {
        void (MainActions::*command)();
        QStringList expected;
    } cases[] = {
        {&MainActions::ActionBase, {catalog}},
        {&MainActions::ActionA,
         {catalog, "16 Akt. rabatů", "17 Akt. obj. položek", "30 Akt. faktur [datum=null]"}},
        {&MainActions::ActionCenikAkt, {catalog, "7 Akt. ceníku"}},
        {&MainActions::ActionAktStats, {"20 Akt. statistik [datum='01.02.2026']"}},
        {&MainActions::ActionFaktury, {"30 Akt. faktur [datum=null]"}},
        {&MainActions::ActionRabaty, {"16 Akt. rabatů"}},
        {&MainActions::ActionEvidPol, {"17 Akt. obj. položek"}},
        {&MainActions::ActionAUI, {"24 Akt. uživatele"}},
        {&MainActions::ActionAktPrg, {"12 Akt. verze programu [version=9000000]"}},
        {&MainActions::ActionAktAll,
         {catalog, "16 Akt. rabatů", "17 Akt. obj. položek", "30 Akt. faktur [datum=null]",
          "7 Akt. ceníku", "20 Akt. statistik [datum='01.02.2026']", "24 Akt. uživatele"}},
    };
    // ActionAktAll covers the requests of ActionA and ActionCenikAkt, yet it expects the catalogue
    // line only once. The queue therefore drops a request it already holds, as the double press
    // below shows again. The version parameter 9000000 is what ProgramVersionNumber gives for
    // 9.0.0.0.
    for (const Case& c : cases) {
        queue.Clear();
        (actions.*c.command)();
        EXPECT_EQ(describe(queue), c.expected);
    }
    // Pressed twice, the catalogue request stays once.
    queue.Clear();
    actions.ActionBase();
    actions.ActionBase();
    EXPECT_EQ(describe(queue), QStringList{catalog});
}

TEST_F(MainActionsTest, ProgramVersionNumber) {
    EXPECT_EQ(ProgramVersionNumber(QStringLiteral("9.0.0.0")), 9000000);
    EXPECT_EQ(ProgramVersionNumber(QStringLiteral("8.12.3.4")), 8120304);
}

// The return value counts orders, not requests. Each unfinished order of the session account
// yields a send request (50) followed by a confirm request (51), and the orders appear in the
// order they were added.
TEST_F(MainActionsTest, OrdersOfTheSessionAccountAreSentAndCompleted) {
    const int other = testsupport::AddAccount(*database, QStringLiteral("Jiná ordinace"));
    const int a = testsupport::AddOrder(*database, account);
    testsupport::AddOrder(*database, account, 77, 1); // completed: not sent again
    testsupport::AddOrder(*database, other, 12);      // another account's: never sent from here
    const int b = testsupport::AddOrder(*database, account, 12);
    EXPECT_EQ(actions.QueueAllUnfinishedOrders(), 2);
    EXPECT_EQ(describe(queue),
              (QStringList{QStringLiteral("50 Odeslání objednávky č.%1 [obj_id=%1]").arg(a),
                           QStringLiteral("51 Potvrzení objednávky č.%1 [obj_id=%1]").arg(a),
                           QStringLiteral("50 Odeslání objednávky č.%1 [obj_id=%1]").arg(b),
                           QStringLiteral("51 Potvrzení objednávky č.%1 [obj_id=%1]").arg(b)}));
}

// The supplier check is per account. The order at 15 belongs to the other account, so it counts
// only once RuId is switched to that account.
TEST_F(MainActionsTest, OrderCountsAreOfTheSessionAccountOnly) {
    const int other = testsupport::AddAccount(*database, QStringLiteral("Jiná ordinace"));
    EXPECT_FALSE(actions.HasOrderAtSupplier());
    EXPECT_EQ(actions.UnfinishedOrderCount(), 0);
    testsupport::AddOrder(*database, other, 15); // at the supplier, another account
    testsupport::AddOrder(*database, account);    // in preparation
    EXPECT_FALSE(actions.HasOrderAtSupplier());
    EXPECT_EQ(actions.UnfinishedOrderCount(), 1);
    testsupport::AddOrder(*database, account, 20, 1); // completed
    EXPECT_FALSE(actions.HasOrderAtSupplier());
    testsupport::AddOrder(*database, account, 21);
    EXPECT_TRUE(actions.HasOrderAtSupplier());
    user.RuId = other;
    EXPECT_TRUE(actions.HasOrderAtSupplier());
}

// The procedure's outputs come back as a map keyed by output name. Two calls of the same ID
// generator return different KOD values, and an unknown procedure name throws db::DbError.
TEST_F(MainActionsTest, ExecStoredProcReturnsOutputs) {
    const QVariantMap first = actions.ExecStoredProc(QStringLiteral("GET_NEW_F_SAVES_ID"));
    const QVariantMap second = actions.ExecStoredProc(QStringLiteral("GET_NEW_F_SAVES_ID"));
    ASSERT_TRUE(first.contains(QStringLiteral("KOD")));
    EXPECT_NE(first.value(QStringLiteral("KOD")), second.value(QStringLiteral("KOD")));
    EXPECT_THROW(actions.ExecStoredProc(QStringLiteral("NO_SUCH_PROC")), db::DbError);
}

// After the connection is closed, ActionBase fails while reading its stamp and adds nothing. The
// request queued before the failure stays in the queue.
TEST_F(MainActionsTest, ErrorKeepsWhatWasQueued) {
    actions.ActionRabaty();
    database->forceClose();
    EXPECT_THROW(actions.ActionBase(), std::exception);
    EXPECT_EQ(describe(queue), QStringList{QStringLiteral("16 Akt. rabatů")});
}

} // namespace
