// Many rows of one statement sent as EXECUTE BLOCK statements, against a real
// embedded database.

#include "db/BlockBatch.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

// Every test gets a new database file in a temporary folder holding table T, whose primary key ID
// is what the upsert batches match on and the plain insert batches collide on.
class BlockBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::createEmptyDatabase(folder.path(QStringLiteral("batch.fdb")));
        Statement create(*database, database->defaultTransaction());
        create.setSql(QStringLiteral("create table T (ID integer not null primary key, "
                                     "NAME varchar(20), AMOUNT double precision)"));
        create.execute();
        // The table is committed here so that the transactions each test starts can see it.
        database->defaultTransaction().commit();
    }

    // Three typed columns and an UPDATE OR INSERT matching ID, so a row whose ID was already sent
    // replaces the earlier values instead of failing; rowsPerBlock rows are gathered into each
    // EXECUTE BLOCK.
    BlockBatch upsert(Transaction& transaction, int rowsPerBlock) {
        return BlockBatch(transaction,
                          {{QStringLiteral("ID"), QStringLiteral("INTEGER")},
                           {QStringLiteral("NAME"), QStringLiteral("VARCHAR(20)")},
                           {QStringLiteral("AMOUNT"), QStringLiteral("DOUBLE PRECISION")}},
                          QStringLiteral("UPDATE OR INSERT INTO T (ID, NAME, AMOUNT) "
                                         "VALUES (:ID, :NAME, :AMOUNT) MATCHING (ID)"),
                          rowsPerBlock);
    }

    // "ID:NAME:AMOUNT" of every row, by ID.
    QStringList rows(Transaction& transaction) {
        // Reads through the caller's transaction, so rows the batch wrote but nobody committed are
        // visible here.
        Statement select(*database, transaction);
        select.setSql(QStringLiteral("select ID, NAME, AMOUNT from T order by ID"));
        QStringList result;
        // A null value becomes an empty string, so an ID with null NAME and AMOUNT reads as "1::".
        for (select.execute(); !select.eof(); select.next())
            result << QStringLiteral("%1:%2:%3")
                          .arg(select.value(0).toString(), select.value(1).toString(),
                               select.value(2).toString());
        return result;
    }

    // Declared before database, so the database object is destroyed before the folder that holds
    // its file.
    testsupport::TempFolder folder;
    std::unique_ptr<Database> database;
};

TEST_F(BlockBatchTest, EveryRowIsAppliedInOrderWhateverTheNumberOfRows) {
    // Blocks of 4: no row, fewer than a block, exactly one, full blocks and a rest.
    for (const int count : {0, 1, 3, 4, 9}) {
        SCOPED_TRACE(count);
        // Each count gets its own transaction, rolled back at the end, so every count starts from
        // an empty table.
        Transaction transaction(*database);
        transaction.start();
        {
            // With 4 rows per block and count 9, rows 1 to 8 run as two blocks during add and row
            // 9 is left for flush.
            BlockBatch batch = upsert(transaction, 4);
            QStringList expected;
            for (int i = 1; i <= count; ++i) {
                batch.add({i, QStringLiteral("n%1").arg(i), i + 0.5});
                // The amount is formatted with QString::arg the same way rows() renders the double
                // it reads back, e.g. i = 3 gives "3:n3:3.5".
                expected << QStringLiteral("%1:n%1:%2").arg(i).arg(i + 0.5);
            }
            batch.flush();
            // Nothing may stay pending after flush, even for count 0 when no block ran at all.
            EXPECT_TRUE(batch.pendingRows().empty());
            EXPECT_EQ(rows(transaction), expected);
        }
        transaction.rollback();
    }
}

// In blocks of 2, first and other run as block one, second and third as block two, and last at
// flush; only last may remain for key 7, so blocks and the rows within them must apply in order.
TEST_F(BlockBatchTest, ALaterRowForTheSameKeyWinsAlsoAcrossBlocks) {
    Transaction transaction(*database);
    transaction.start();
    BlockBatch batch = upsert(transaction, 2);
    batch.add({7, QStringLiteral("first"), 1});
    batch.add({8, QStringLiteral("other"), 2});
    batch.add({7, QStringLiteral("second"), 3}); // next block
    batch.add({7, QStringLiteral("third"), 4});  // same block
    batch.add({7, QStringLiteral("last"), 5});   // the rest at flush
    batch.flush();
    EXPECT_EQ(rows(transaction), QStringList({"7:last:5", "8:other:2"}));
}

// A quote, a semicolon and a comment marker in NAME, and the text ":ID" as a value, must all be
// stored verbatim; the empty AMOUNT in the first expected row comes from the null QVariant.
TEST_F(BlockBatchTest, ValuesAreBoundNotWrittenIntoTheText) {
    Transaction transaction(*database);
    transaction.start();
    BlockBatch batch = upsert(transaction, 3);
    const QString quoted = QStringLiteral("it's'); --");
    batch.add({1, quoted, QVariant()});
    batch.add({2, QStringLiteral(":ID"), 0});
    batch.flush();
    EXPECT_EQ(rows(transaction), QStringList({"1:" + quoted + ":", "2::ID:0"}));
    // blockSql(3) is the text generated for a block of three rows; it must contain none of the
    // values added.
    EXPECT_FALSE(batch.blockSql(3).contains(QStringLiteral("it's")));
}

// Plain INSERT in blocks of 3: the third add runs 1,2,3, and the sixth add runs 4,2,5, which fails
// on key 2, so add throws, row 4 is not stored either, and all three rows stay pending in their
// order.
TEST_F(BlockBatchTest, AFailingBlockAppliesNoneOfItsRowsAndKeepsThem) {
    Transaction transaction(*database);
    transaction.start();
    BlockBatch batch(transaction, {{QStringLiteral("ID"), QStringLiteral("INTEGER")}},
                     QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"), 3);
    batch.add({1});
    batch.add({2});
    batch.add({3}); // the first block runs
    batch.add({4});
    batch.add({2}); // a key the first block stored
    EXPECT_THROW(batch.add({5}), DbError);
    EXPECT_EQ(rows(transaction), QStringList({"1::", "2::", "3::"}));
    ASSERT_EQ(batch.pendingRows().size(), 3u);
    EXPECT_EQ(batch.pendingRows()[0][0].toInt(), 4);
    EXPECT_EQ(batch.pendingRows()[1][0].toInt(), 2);
    EXPECT_EQ(batch.pendingRows()[2][0].toInt(), 5);
}

// The waiter passed to runInBackground receives each block's future, waits on it and counts the
// call; (count + 3) / 4 blocks run, e.g. 9 rows give two full blocks and a rest of one, so 3
// waits, and 12 rows give 3.
TEST_F(BlockBatchTest, OnTheWorkerEveryRowIsAppliedInOrderAndEachBlockIsWaitedFor) {
    for (const int count : {0, 3, 4, 9, 12}) {
        SCOPED_TRACE(count);
        Transaction transaction(*database);
        transaction.start();
        {
            BlockBatch batch = upsert(transaction, 4);
            int waits = 0;
            batch.runInBackground([&waits](std::future<void>& done) {
                ++waits;
                done.wait();
            });
            QStringList expected;
            for (int i = 1; i <= count; ++i) {
                // Key 1 again in every block: the blocks run in the order they were added.
                const int key = i % 4 == 0 ? 1 : i;
                batch.add({key, QStringLiteral("n%1").arg(i), i + 0.5});
            }
            batch.flush();
            // Row 1 and every row with i divisible by 4 wrote key 1, so none of them leaves a row
            // of its own.
            for (int i = 1; i <= count; ++i)
                if (i % 4 != 0 && i != 1)
                    expected << QStringLiteral("%1:n%1:%2").arg(i).arg(i + 0.5);
            if (count >= 1) {
                // The last row written for key 1 is the last multiple of 4 up to count: 9 gives 8,
                // 12 gives 12, and below 4 only row 1 wrote it.
                const int lastForOne = count >= 4 ? count / 4 * 4 : 1;
                expected.prepend(QStringLiteral("1:n%1:%2").arg(lastForOne).arg(lastForOne + 0.5));
            }
            EXPECT_TRUE(batch.pendingRows().empty());
            EXPECT_EQ(waits, (count + 3) / 4); // every block that ran, the rest included
            EXPECT_EQ(rows(transaction), expected);
        }
        transaction.rollback();
    }
}

// The first block 1,2,3 and the second 4,2,5 go to the worker, and the second fails on key 2;
// flush throws that failure, and pending holds the failing block's three rows but not row 6, which
// was added after it.
TEST_F(BlockBatchTest, OnTheWorkerAFailingBlockIsThrownByTheNextWaitWithItsRows) {
    Transaction transaction(*database);
    transaction.start();
    BlockBatch batch(transaction, {{QStringLiteral("ID"), QStringLiteral("INTEGER")}},
                     QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"), 3);
    batch.runInBackground();
    batch.add({1});
    batch.add({2});
    batch.add({3}); // the first block goes to the worker
    batch.add({4});
    batch.add({2}); // a key the first block stores
    batch.add({5}); // hands over the second block
    batch.add({6}); // gathered after the failing block
    EXPECT_THROW(batch.flush(), DbError);
    EXPECT_EQ(rows(transaction), QStringList({"1::", "2::", "3::"}));
    ASSERT_EQ(batch.pendingRows().size(), 3u);
    EXPECT_EQ(batch.pendingRows()[0][0].toInt(), 4);
    EXPECT_EQ(batch.pendingRows()[1][0].toInt(), 2);
    EXPECT_EQ(batch.pendingRows()[2][0].toInt(), 5);
}

// The first block fails on its repeated key 1, and the second, handed over behind it, must not
// run, so the table stays empty and pending holds the first block, ending with 3.
TEST_F(BlockBatchTest, OnTheWorkerABlockHandedOverAfterAFailingOneNeverRuns) {
    Transaction transaction(*database);
    transaction.start();
    BlockBatch batch(transaction, {{QStringLiteral("ID"), QStringLiteral("INTEGER")}},
                     QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"), 3);
    batch.runInBackground();
    for (const int key : {1, 1, 3}) // the first block stores key 1 twice
        batch.add({key});
    for (const int key : {4, 5, 6}) // handed over while the first may still run
        batch.add({key});
    EXPECT_THROW(batch.flush(), DbError);
    EXPECT_TRUE(rows(transaction).isEmpty());
    ASSERT_EQ(batch.pendingRows().size(), 3u);
    EXPECT_EQ(batch.pendingRows()[2][0].toInt(), 3);

    // The batch goes on with the rows added after the failure.
    batch.discardPending();
    // Four rows in blocks of 3: one block runs during add and the remaining row runs at flush.
    for (const int key : {7, 8, 9, 10})
        batch.add({key});
    batch.flush();
    EXPECT_EQ(rows(transaction), QStringList({"7::", "8::", "9::", "10::"}));
}

// Column names and types are checked when the batch is built, before the transaction is ever
// started, and an empty column list is refused too.
TEST_F(BlockBatchTest, NamesAndTypesMustBePlainSql) {
    Transaction transaction(*database);
    const QString row = QStringLiteral("INSERT INTO T (ID) VALUES (:ID)");
    EXPECT_THROW(BlockBatch(transaction, {{QStringLiteral("ID; drop"), QStringLiteral("INTEGER")}}, row),
                 DbError);
    EXPECT_THROW(BlockBatch(transaction, {{QStringLiteral("ID"), QStringLiteral("INTEGER = 1; --")}}, row),
                 DbError);
    EXPECT_THROW(BlockBatch(transaction, {}, row), DbError);
}

} // namespace
