// The master-detail refresher over a real database: manufacturers as the
// master, category-tree rows as two details keyed by the manufacturer's code.

#include "db/ThreadRefreshQuery.h"

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Twenty manufacturers with codes 1 to 20. SetUp gives each code exactly three category rows: code
// k owns ids k, k+20 and k+40, so code 3 owns 3, 23 and 43.
constexpr int MasterRows = 20;

// Processes events until the condition holds; the deadline only guards against
// a hang, it says nothing about speed.
bool processEventsUntil(const std::function<bool()>& condition) {
    // The loop checks the condition, then processes events, then sleeps 2 ms. It returns false
    // after 30 seconds so a refresher that never settles fails the assertion instead of blocking
    // the run.
    QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// Waits without processing events (the GUI thread is "busy").
bool waitWithoutEventsUntil(const std::function<bool()>& condition) {
    // Nothing posted to this thread is delivered while it waits. Work the refresher hands to the
    // GUI thread therefore stays pending, and the tests can observe that state.
    QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// A detail query with its data source and a count of its reopens.
struct Detail {
    // Both details read through the default transaction. ID is the key field, so a reopened detail
    // can return to the row it was on (see the RefreshAll test). The test counts every dataChanged
    // emission as a reopen.
    Detail(db::Database& database, const QString& sql)
        : query(database, database.defaultTransaction()), source(&query) {
        query.setSql(sql);
        source.setKeyField("ID");
        QObject::connect(&source, &db::DataSource::dataChanged, [this] { ++reopens; });
    }
    // Before the refresher has set KOD, this is a null QVariant, so it never equals a real master
    // key.
    QVariant key() const { return query.hasParam("KOD") ? query.param("KOD") : QVariant(); }

    db::Query query;
    db::DataSource source;
    int reopens = 0;
};

class ThreadRefreshQueryTest : public ::testing::Test {
protected:
    // Inserts 20 manufacturers and 60 category rows, then commits retaining, so the data is
    // committed while the default transaction stays in use for the queries built below.
    void SetUp() override {
        database = testsupport::openSchemaDatabase(folder.path("data.fdb"));
        db::Statement insert(*database, database->defaultTransaction());
        insert.setSql("insert into VYROBCE (KOD_VYR, NAZEV) values (:kod, :nazev)");
        for (int kod = 1; kod <= MasterRows; ++kod) {
            insert.setParam("kod", kod);
            insert.setParam("nazev", QStringLiteral("Výrobce %1").arg(kod));
            insert.execute();
        }
        // The same statement is reused with new SQL; ID_PARENT and ID_KATEGORIE both take :p, so
        // the two details select the same rows.
        insert.setSql("insert into E_KAT_STROM (ID, ID_PARENT, ID_KATEGORIE) values (:id, :p, :p)");
        for (int id = 1; id <= 3 * MasterRows; ++id) {
            insert.setParam("id", id);
            // Maps ids 1..60 onto codes 1..20: id 21 gives 20 % 20 + 1 = 1, and id 40 gives 39 %
            // 20 + 1 = 20.
            insert.setParam("p", (id - 1) % MasterRows + 1);
            insert.execute();
        }
        database->defaultTransaction().commitRetaining();

        master = std::make_unique<db::Query>(*database, database->defaultTransaction());
        master->setSql("select KOD_VYR, NAZEV from VYROBCE order by KOD_VYR");
        masterSource = std::make_unique<db::DataSource>(master.get());
        byParent = std::make_unique<Detail>(
            *database, "select ID from E_KAT_STROM where ID_PARENT = :KOD order by ID");
        byCategory = std::make_unique<Detail>(
            *database, "select ID from E_KAT_STROM where ID_KATEGORIE = :KOD order by ID");
    }

    // The master's KOD_VYR column becomes the KOD parameter of both detail sources.
    std::unique_ptr<db::ThreadRefreshQuery> makeRefresher() {
        return std::make_unique<db::ThreadRefreshQuery>(
            masterSource.get(), "KOD_VYR",
            QList<db::DataSource*>{&byParent->source, &byCategory->source}, "KOD");
    }

    QVariant masterKey() const { return master->value("KOD_VYR"); }
    // True only when both details carry the KOD_VYR value of the master's current row.
    bool detailsFollowMaster() const {
        return byParent->key() == masterKey() && byCategory->key() == masterKey();
    }
    void resetCounts() { byParent->reopens = byCategory->reopens = 0; }

    // Master open on its first row, details in step, refresher asleep.
    void startInStep(db::ThreadRefreshQuery& refresher) {
        // RefreshAll puts the details in step with the first row. Waiting for sleep and then
        // zeroing the counts means each test counts only the reopens its own moves cause.
        masterSource->open();
        refresher.RefreshAll();
        ASSERT_TRUE(processEventsUntil([&] { return refresher.IsSleeping(); }));
        resetCounts();
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Query> master;
    std::unique_ptr<db::DataSource> masterSource;
    std::unique_ptr<Detail> byParent;
    std::unique_ptr<Detail> byCategory;
};

// The master moves through rows 1..19 (codes 2..20) with no events processed in between. The
// refresher must end on code 20 and reopen each detail once, not nineteen times.
TEST_F(ThreadRefreshQueryTest, BurstOfRowChangesReopensEachDetailOnceOnTheFinalRow) {
    auto refresher = makeRefresher();
    startInStep(*refresher);

    // The GUI thread is busy moving the master: no step can run in between.
    for (int row = 1; row < MasterRows; ++row) {
        masterSource->moveTo(row);
        refresher->Wake();
    }

    ASSERT_TRUE(
        processEventsUntil([&] { return detailsFollowMaster() && refresher->IsSleeping(); }));
    EXPECT_EQ(masterKey(), QVariant(MasterRows));
    EXPECT_EQ(byParent->reopens, 1);
    EXPECT_EQ(byCategory->reopens, 1);
    EXPECT_TRUE(byParent->query.isOpen());
    // Code 20 owns ids 20, 40 and 60; the reopened detail starts on the first of them.
    EXPECT_EQ(byParent->query.value("ID"), QVariant(MasterRows));
}

TEST_F(ThreadRefreshQueryTest, DetailsFollowEachPauseOfTheMaster) {
    auto refresher = makeRefresher();
    startInStep(*refresher);

    // Rows 4, 9 and 2 hold codes 5, 10 and 3. Each move is waited out before the next one, so each
    // detail reopens once per move, three times in all.
    for (int row : {4, 9, 2}) {
        masterSource->moveTo(row);
        refresher->Wake();
        ASSERT_TRUE(processEventsUntil([&] { return detailsFollowMaster(); })) << row;
    }
    ASSERT_TRUE(processEventsUntil([&] { return refresher->IsSleeping(); }));
    EXPECT_EQ(byParent->reopens, 3);
    EXPECT_EQ(byCategory->reopens, 3);
}

TEST_F(ThreadRefreshQueryTest, MasterWithoutRowsGivesTheDetailsANullKey) {
    auto refresher = makeRefresher();
    startInStep(*refresher);

    // No code is negative, so the reopened master has no rows, and the details must receive a null
    // KOD.
    master->setSql("select KOD_VYR, NAZEV from VYROBCE where KOD_VYR < 0");
    masterSource->open();
    refresher->Wake();

    ASSERT_TRUE(
        processEventsUntil([&] { return byParent->key().isNull() && byCategory->key().isNull(); }));
    ASSERT_TRUE(processEventsUntil([&] { return refresher->IsSleeping(); }));
    EXPECT_TRUE(byParent->query.isEmpty());
}

// With the master closed there is no key to pass on, so the details keep the key from startInStep
// and are not reopened.
TEST_F(ThreadRefreshQueryTest, ClosedMasterChangesNothing) {
    auto refresher = makeRefresher();
    startInStep(*refresher);
    const QVariant key = masterKey();

    masterSource->close();
    refresher->Wake();
    ASSERT_TRUE(processEventsUntil([&] { return refresher->IsSleeping(); }));

    EXPECT_EQ(byParent->key(), key);
    EXPECT_EQ(byParent->reopens, 0);
    EXPECT_EQ(byCategory->reopens, 0);
}

// Stop is called both before and after Wake. The event loop below gives any queued step the chance
// to run, and the test expects none to run.
TEST_F(ThreadRefreshQueryTest, StopWhileAsleepEndsWithoutAnotherStep) {
    auto refresher = makeRefresher();
    startInStep(*refresher);
    const QVariant key = masterKey();

    masterSource->moveTo(5); // a step now would reopen the details
    refresher->Stop();
    refresher->Wake();
    refresher->Stop();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }

    EXPECT_TRUE(refresher->IsStopped());
    EXPECT_EQ(byParent->key(), key);
    EXPECT_EQ(byParent->reopens + byCategory->reopens, 0);
}

// Names the two ways the parameterised test ends the refresher.
enum class Ending { Stop, Destroy };

void PrintTo(Ending ending, std::ostream* os) {
    *os << (ending == Ending::Stop ? "Stop" : "Destroy");
}

class ThreadRefreshQueryEndingTest : public ThreadRefreshQueryTest,
                                     public ::testing::WithParamInterface<Ending> {};

// The refresher is woken and the test waits, without processing events, until the refresher
// reports it is waiting for a step. It is then stopped or destroyed. Processing events afterwards
// must not run that pending step.
TEST_P(ThreadRefreshQueryEndingTest, EndingWhileAStepIsPendingRunsNoStep) {
    auto refresher = makeRefresher();
    startInStep(*refresher);
    const QVariant key = masterKey();

    masterSource->moveTo(7);
    refresher->Wake();
    ASSERT_TRUE(waitWithoutEventsUntil([&] { return refresher->IsWaitingForStep(); }));
    if (GetParam() == Ending::Stop)
        refresher->Stop(); // must not wait for the step this thread has not run
    else
        refresher.reset();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }

    EXPECT_EQ(byParent->key(), key);
    EXPECT_EQ(byParent->reopens + byCategory->reopens, 0);
}

// Test names end in "Stop" or "Destroy".
INSTANTIATE_TEST_SUITE_P(Endings, ThreadRefreshQueryEndingTest,
                         ::testing::Values(Ending::Stop, Ending::Destroy), [](const auto& info) {
                             return info.param == Ending::Stop ? "Stop" : "Destroy";
                         });

// moveTo(2) selects code 3. RefreshAll must bring both details in step before it returns, because
// no events are processed here.
TEST_F(ThreadRefreshQueryTest, RefreshAllReopensEveryDetailAtOnceKeepingItsRow) {
    auto refresher = makeRefresher();
    masterSource->open();
    masterSource->moveTo(2);

    refresher->RefreshAll(); // no events processed: done before it returns
    EXPECT_TRUE(detailsFollowMaster());
    EXPECT_EQ(byParent->reopens, 1);
    EXPECT_EQ(byCategory->reopens, 1);

    // Rows of master 3 are 3, 23, 43: the detail stays on 23 when reopened.
    ASSERT_TRUE(byParent->source.moveTo(1));
    // The detail moved to index 1, which is ID 23. After the reopen it must be back on ID 23, not
    // on the first row.
    refresher->RefreshAll();
    EXPECT_EQ(byParent->query.value("ID"), QVariant(23));
    EXPECT_EQ(byParent->reopens, 2);
}

} // namespace
