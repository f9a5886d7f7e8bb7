// Scoped transaction work against a real embedded database.

#include "db/TransactionScope.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace db;

namespace {

// Each test starts from an empty database with table T committed and no rows.
class TransactionScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::createEmptyDatabase(folder.path(QStringLiteral("scope.fdb")));
        run(database->defaultTransaction(),
            QStringLiteral("create table T (ID integer not null primary key)"));
        database->defaultTransaction().commit();
    }

    // Runs one statement through the given transaction.
    void run(Transaction& transaction, const QString& sql) {
        Statement st(*database, transaction);
        st.setParamCheck(false);
        st.setSql(sql);
        st.execute();
    }

    // Rows of T as another transaction sees them: only committed work counts.
    int committedRows() {
        Transaction reader(*database);
        Statement st(*database, reader);
        st.setSql(QStringLiteral("select count(*) from T"));
        st.execute();
        const int rows = st.value(0).toInt();
        reader.commit();
        return rows;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<Database> database;
};

// The one-argument scope starts the transaction and commits on exit. After the scope the
// transaction is inactive and the row is visible to other transactions.
TEST_F(TransactionScopeTest, NormalExitCommitsAndEndsTheTransaction) {
    Transaction transaction(*database);
    {
        TransactionScope scope(transaction);
        EXPECT_TRUE(transaction.isActive()); // started by the scope
        run(transaction, QStringLiteral("insert into T values (1)"));
    }
    EXPECT_FALSE(transaction.isActive());
    EXPECT_EQ(committedRows(), 1);
}

// For both commit forms, an exception thrown inside the scope rolls the work back and reaches the
// caller unchanged. The same transaction object is then reused for a failed statement and a
// successful scope.
TEST_F(TransactionScopeTest, ExceptionRollsBackAndPassesThrough) {
    struct Case {
        const char* name;
        TransactionScope::End end;
        bool activeAfterwards; // the retaining form keeps the transaction
    };
    const Case cases[] = {
        {"commit", TransactionScope::End::Commit, false},
        {"commit retaining", TransactionScope::End::CommitRetaining, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transaction transaction(*database);
        try {
            TransactionScope scope(transaction, c.end);
            run(transaction, QStringLiteral("insert into T values (2)"));
            throw std::runtime_error("work failed");
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "work failed"); // the work's own error, not the rollback's
        }
        EXPECT_EQ(transaction.isActive(), c.activeAfterwards);
        // Row 2 was rolled back.
        EXPECT_EQ(committedRows(), 0);
        // A failed statement is undone the same way; the transaction works on.
        EXPECT_THROW(
            {
                TransactionScope scope(transaction, c.end);
                run(transaction, QStringLiteral("insert into T values (3)"));
                run(transaction, QStringLiteral("insert into T values (3)")); // duplicate key
            },
            DbError);
        // The duplicate error rolls back the whole scope, including the first row 3 that did
        // insert.
        EXPECT_EQ(committedRows(), 0);
        {
            TransactionScope scope(transaction, c.end);
            run(transaction, QStringLiteral("insert into T values (4)"));
        }
        // Only row 4, from the scope that exited normally, is committed.
        EXPECT_EQ(committedRows(), 1);
        // Deleting through the default transaction and committing leaves T empty for the next
        // case.
        run(database->defaultTransaction(), QStringLiteral("delete from T"));
        database->defaultTransaction().commit();
    }
}

// Commit retaining and the retaining rollback must leave an open query usable. The plain commit
// ends the transaction and closes the query.
TEST_F(TransactionScopeTest, RetainingVariantKeepsCursorsOpen) {
    run(database->defaultTransaction(), QStringLiteral("insert into T values (1)"));
    run(database->defaultTransaction(), QStringLiteral("insert into T values (2)"));
    database->defaultTransaction().commit();

    Transaction transaction(*database);
    Query list(*database, transaction);
    list.setSql(QStringLiteral("select ID from T order by ID"));
    list.open();
    // At open the query has fetched only one of the two rows, so the second fetch happens after
    // the commit below.
    ASSERT_EQ(list.fetchedCount(), 1); // the second row is still to be fetched
    {
        TransactionScope scope(transaction, TransactionScope::End::CommitRetaining);
        run(transaction, QStringLiteral("insert into T values (3)"));
    }
    // Rows 1 and 2 from setup plus row 3.
    EXPECT_EQ(committedRows(), 3);
    ASSERT_TRUE(list.isOpen());
    ASSERT_TRUE(list.next());
    EXPECT_EQ(list.value("ID").toInt(), 2);

    try {
        TransactionScope scope(transaction, TransactionScope::End::CommitRetaining);
        run(transaction, QStringLiteral("insert into T values (4)"));
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    // Row 4 was rolled back, so the count is still 3.
    EXPECT_EQ(committedRows(), 3);
    EXPECT_TRUE(list.isOpen()); // the retaining rollback keeps it too

    {
        // An empty plain scope commits and ends the transaction, and that closes the query still
        // running in it.
        TransactionScope scope(transaction); // the plain form ends the transaction
    }
    EXPECT_FALSE(list.isOpen());
}

// A commit the database refuses (here a commit trigger raises an exception)
// leaves the scope as a DbError, with the work rolled back.
TEST_F(TransactionScopeTest, FailingCommitLeavesAsDbErrorAndRollsBack) {
    // The trigger raises E_COMMIT on commit only when the committing transaction has set its
    // REFUSE context variable to '1'. That lets one transaction's commit fail while other
    // transactions commit normally.
    Transaction& ddl = database->defaultTransaction();
    run(ddl, QStringLiteral("create exception E_COMMIT 'commit refused'"));
    ddl.commit();
    run(ddl, QStringLiteral("create trigger REFUSE_COMMIT on transaction commit as begin "
                            "if (rdb$get_context('USER_TRANSACTION', 'REFUSE') = '1') then "
                            "exception E_COMMIT; end"));
    ddl.commit();

    const TransactionScope::End ends[] = {TransactionScope::End::Commit,
                                          TransactionScope::End::CommitRetaining};
    // Each form gets a fresh transaction. The catch checks the database's message and continues,
    // so ADD_FAILURE is reached only if the scope exits without throwing.
    for (const TransactionScope::End end : ends) {
        SCOPED_TRACE(end == TransactionScope::End::Commit ? "commit" : "commit retaining");
        Transaction transaction(*database);
        try {
            TransactionScope scope(transaction, end);
            run(transaction, QStringLiteral("insert into T values (5)"));
            // The context variable is set in this transaction only, so the commit at scope exit is
            // the one refused.
            run(transaction, QStringLiteral("select rdb$set_context('USER_TRANSACTION', "
                                            "'REFUSE', '1') from rdb$database"));
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("commit refused")))
                << e.message().toStdString();
            // The refused commit must also roll back row 5.
            EXPECT_EQ(committedRows(), 0);
            continue;
        }
        ADD_FAILURE() << "the refused commit did not leave the scope";
    }
    // The same work without the refusal goes through.
    Transaction transaction(*database);
    {
        TransactionScope scope(transaction);
        run(transaction, QStringLiteral("insert into T values (5)"));
    }
    // Only this row 5 is committed; the refused attempts left nothing.
    EXPECT_EQ(committedRows(), 1);
}

} // namespace
