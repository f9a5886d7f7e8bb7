// Data sources over a real embedded database: editing, inserting and deleting
// rows through update statements or a window's writer, and what a query tells
// the data sources bound to it.

#include "db/DataSource.h"

#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace db;

namespace {

// Parameters named after a field take the field's edited value, and OLD_ID takes the value the ID
// field had before the edit. This lets the update and delete statements find a row whose key is
// being changed. The three texts are the modify, insert and delete statements, in that order.
const UpdateSql ItemSql{
    QStringLiteral("update T_ITEM set ID = :ID, NAZEV = :NAZEV, POCET = :POCET, "
                   "EVIDOVAT = :EVIDOVAT where ID = :OLD_ID"),
    QStringLiteral("insert into T_ITEM (ID, NAZEV, POCET, EVIDOVAT) "
                   "values (:ID, :NAZEV, :POCET, :EVIDOVAT)"),
    QStringLiteral("delete from T_ITEM where ID = :OLD_ID")};

// How the rows are written: the dataset's statements, or a window's callback
// that writes through statements of its own.
enum class WriterKind { UpdateSql, Callback };

// GoogleTest calls this to print the parameter in failure messages, so a failing case shows
// UpdateSql or Callback instead of raw bytes.
void PrintTo(WriterKind kind, std::ostream* os) {
    *os << (kind == WriterKind::UpdateSql ? "UpdateSql" : "Callback");
}

// One record per call of the window's writer callback. It holds the action and the ID before and
// after, so the Callback tests can check exactly what reached the writer. It stays empty with the
// UpdateSql writer.
struct WriterCall {
    RowAction action;
    QVariant oldId;
    QVariant newId;
};

class DataSourceTest : public ::testing::Test {
protected:
    // Each test gets a fresh database file in its own temporary folder. The file has four rows: ID
    // 1 to 4, POCET = ID × 5 and EVIDOVAT = ID % 2, so ID 3 is Gama with POCET 15 and EVIDOVAT 1.
    // The POCET check is what FailingPostKeepsTheValuesAndTheEditState relies on. The query orders
    // by ID, so row index n starts out as ID n + 1.
    void SetUp() override {
        database = testsupport::createEmptyDatabase(folder.path(QStringLiteral("data.fdb")));
        testsupport::Exec(*database,
                          QStringLiteral("create table T_ITEM (ID integer not null primary key, "
                                         "NAZEV varchar(20) not null, POCET integer check "
                                         "(POCET >= 0), EVIDOVAT smallint default 0)"));
        int id = 1;
        for (const char* name : {"Alfa", "Beta", "Gama", "Delta"}) {
            testsupport::Exec(*database,
                              QStringLiteral("insert into T_ITEM (ID, NAZEV, POCET, EVIDOVAT) "
                                             "values (:id, :nazev, :pocet, :evid)"),
                              {{"id", id},
                               {"nazev", QString::fromLatin1(name)},
                               {"pocet", id * 5},
                               {"evid", id % 2}});
            ++id;
        }
        // The query reads through this transaction, and the callback writer also writes through
        // it. That is why the query sees a write before anything is committed.
        transaction = std::make_unique<Transaction>(*database);
        query = std::make_unique<Query>(*database, *transaction);
        query->setSql(QStringList{QStringLiteral("select ID, NAZEV, POCET, EVIDOVAT"),
                                  QStringLiteral("from T_ITEM"), QStringLiteral("order by ID")});
        source = std::make_unique<DataSource>(query.get());
        // The key field is how the data source finds its row again after a reopen or a post,
        // instead of going by row position.
        source->setKeyField(QStringLiteral("ID"));
    }

    // Every writer test gets the same rows through either path. With UpdateSql the data source
    // binds ItemSql itself. With Callback the window's function gets the old and new values and
    // runs a statement of its own in the query's transaction, so the data source's commit covers
    // that work too.
    void useWriter(WriterKind kind) {
        if (kind == WriterKind::UpdateSql) {
            source->setUpdateSql(ItemSql);
            return;
        }
        source->setRowWriter([this](RowAction action, const RowValues& oldValues,
                                    const RowValues& newValues) {
            // The call is recorded before the statement runs, so a call whose statement throws is
            // still counted.
            calls.push_back({action, oldValues.value(QStringLiteral("ID")),
                             newValues.value(QStringLiteral("ID"))});
            Statement statement(*database, *transaction);
            if (action == RowAction::Delete) {
                statement.setSql(QStringLiteral("delete from T_ITEM where ID = :id"));
                statement.setParam(QStringLiteral("id"), oldValues.value(QStringLiteral("ID")));
            } else {
                // The insert lists its columns in a different order from the table and uses
                // parameter names unrelated to the fields. This shows the callback binds values by
                // name on its own, with no link to the field names.
                statement.setSql(action == RowAction::Insert
                                     ? QStringLiteral("insert into T_ITEM (NAZEV, POCET, "
                                                      "EVIDOVAT, ID) values (:n, :p, :e, :id)")
                                     : QStringLiteral("update T_ITEM set NAZEV = :n, POCET = "
                                                      ":p, EVIDOVAT = :e, ID = :id where ID = "
                                                      ":old"));
                statement.setParam(QStringLiteral("n"), newValues.value(QStringLiteral("NAZEV")));
                statement.setParam(QStringLiteral("p"), newValues.value(QStringLiteral("POCET")));
                statement.setParam(QStringLiteral("e"),
                                   newValues.value(QStringLiteral("EVIDOVAT")));
                statement.setParam(QStringLiteral("id"), newValues.value(QStringLiteral("ID")));
                // Only an update needs the old key. Its where clause finds the row by the ID it
                // had before the edit, so a changed ID is still written to the right row.
                if (action == RowAction::Modify)
                    statement.setParam(QStringLiteral("old"),
                                       oldValues.value(QStringLiteral("ID")));
            }
            statement.execute();
        });
    }

    // Read in a transaction of its own: only committed work shows.
    QVariant stored(const char* column, int id) const {
        return testsupport::Scalar(
            *database, QStringLiteral("select %1 from T_ITEM where ID = :id").arg(column),
            {{"id", id}});
    }
    // Unlike stored(), this reads the query's current row in the query's own transaction, so it
    // also shows work that is not yet committed.
    QVariant current(const char* field) const { return query->value(QString::fromLatin1(field)); }

    // Members are destroyed in reverse order. The data source goes first, then the query, the
    // transaction and the database, and the folder goes last, after the database file is closed.
    testsupport::TempFolder folder;
    std::unique_ptr<Database> database;
    std::unique_ptr<Transaction> transaction;
    std::unique_ptr<Query> query;
    std::unique_ptr<DataSource> source;
    std::vector<WriterCall> calls;
};

class DataSourceWriterTest : public DataSourceTest,
                             public ::testing::WithParamInterface<WriterKind> {
protected:
    // Every writer test starts with the writer chosen by the parameter and the data source open on
    // row 0, which is ID 1.
    void SetUp() override {
        DataSourceTest::SetUp();
        useWriter(GetParam());
        source->open();
    }
};

TEST_P(DataSourceWriterTest, PostWritesCommitsRetainingAndStaysOnTheRow) {
    std::vector<EditState> states;
    // Collects each edit-state change, so the final check proves there were exactly two signals:
    // one on entering Edit and one on returning to Browse.
    QObject::connect(source.get(), &DataSource::editStateChanged,
                     [&](EditState state) { states.push_back(state); });
    source->moveTo(2); // Gama
    source->editRow();
    EXPECT_EQ(source->state(), EditState::Edit);
    // The lowercase name still reaches NAZEV, as the next check shows, so field lookups here do
    // not depend on case.
    source->setFieldValue(QStringLiteral("nazev"), QStringLiteral("Gamma"));
    source->setFieldValue(QStringLiteral("POCET"), 3);
    EXPECT_EQ(source->fieldValue(QStringLiteral("NAZEV")).toString(), QStringLiteral("Gamma"));
    // The old value stays at the row's value from before the edit until the post writes it.
    EXPECT_EQ(source->oldValue(QStringLiteral("NAZEV")).toString(), QStringLiteral("Gama"));

    source->post();

    EXPECT_EQ(source->state(), EditState::Browse);
    EXPECT_EQ(stored("NAZEV", 3).toString(), QStringLiteral("Gamma")); // committed
    EXPECT_EQ(stored("POCET", 3).toInt(), 3);
    EXPECT_TRUE(transaction->isActive()); // retaining: the window goes on working
    ASSERT_TRUE(source->isOpen());
    EXPECT_EQ(source->currentRow(), 2);
    EXPECT_EQ(current("NAZEV").toString(), QStringLiteral("Gamma"));
    EXPECT_EQ(states, (std::vector<EditState>{EditState::Edit, EditState::Browse}));
}

// Row 1 is ID 2. After the key becomes 20, the row is written by its old ID 2, then found again by
// the new key. In ID order (1, 3, 4, 20) it is now row 3.
TEST_P(DataSourceWriterTest, ChangedKeyIsWrittenByTheOldKeyAndFollowed) {
    source->moveTo(1); // ID 2
    source->editRow();
    source->setFieldValue(QStringLiteral("ID"), 20);
    source->post();

    EXPECT_FALSE(stored("ID", 2).isValid());
    EXPECT_EQ(stored("NAZEV", 20).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(current("ID").toInt(), 20);
    EXPECT_EQ(source->currentRow(), 3); // last by ID now
    if (GetParam() == WriterKind::Callback) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].action, RowAction::Modify);
        EXPECT_EQ(calls[0].oldId.toInt(), 2);
        EXPECT_EQ(calls[0].newId.toInt(), 20);
    }
}

TEST_P(DataSourceWriterTest, InsertTakesTheWindowsDefaultsAndPostsTheNewRow) {
    // The defaults callback runs while the query is still on the row the insert began from. It
    // fills only ID, POCET and EVIDOVAT, so NAZEV stays null until the test sets it.
    source->setNewRowDefaults([&](RowValues& values) {
        values.setValue(QStringLiteral("ID"), 10);
        values.setValue(QStringLiteral("POCET"), 1);
        values.setValue(QStringLiteral("EVIDOVAT"), 0);
        EXPECT_EQ(current("NAZEV").toString(), QStringLiteral("Beta")); // the row it began on
    });
    source->moveTo(1);
    source->insertRow();

    EXPECT_EQ(source->state(), EditState::Insert);
    // The insert position is the row the insert began from, row 1.
    EXPECT_EQ(source->insertPosition(), 1);
    // Values filled in by the defaults callback do not count as a modification.
    EXPECT_FALSE(source->isModified());
    EXPECT_EQ(source->fieldValue(QStringLiteral("POCET")).toInt(), 1);
    EXPECT_TRUE(source->fieldValue(QStringLiteral("NAZEV")).isNull());
    // A new row has no old values, so even the key reads null.
    EXPECT_TRUE(source->oldValue(QStringLiteral("ID")).isNull());
    source->setFieldValue(QStringLiteral("NAZEV"), QString::fromUtf8("Epsilon"));
    source->post();

    EXPECT_EQ(source->state(), EditState::Browse);
    EXPECT_EQ(stored("NAZEV", 10).toString(), QStringLiteral("Epsilon"));
    EXPECT_EQ(stored("POCET", 10).toInt(), 1);
    EXPECT_EQ(current("ID").toInt(), 10); // on the new row
    // ID 10 sorts after 1 to 4, so the posted row is found again at row 4.
    EXPECT_EQ(source->currentRow(), 4);
}

// A refused post throws and changes nothing: the state, the edited values and the stored row all
// stay as they were. The second post, with POCET 4, then succeeds, which shows a failed post can
// be retried.
TEST_P(DataSourceWriterTest, FailingPostKeepsTheValuesAndTheEditState) {
    source->moveTo(1);
    source->editRow();
    source->setFieldValue(QStringLiteral("NAZEV"), QStringLiteral("Bet"));
    source->setFieldValue(QStringLiteral("POCET"), -1); // the table's check refuses it

    EXPECT_THROW(source->post(), DbError);

    EXPECT_EQ(source->state(), EditState::Edit);
    EXPECT_EQ(source->fieldValue(QStringLiteral("NAZEV")).toString(), QStringLiteral("Bet"));
    EXPECT_EQ(source->fieldValue(QStringLiteral("POCET")).toInt(), -1);
    EXPECT_EQ(source->oldValue(QStringLiteral("NAZEV")).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(stored("NAZEV", 2).toString(), QStringLiteral("Beta"));

    source->setFieldValue(QStringLiteral("POCET"), 4);
    source->post();
    EXPECT_EQ(stored("NAZEV", 2).toString(), QStringLiteral("Bet"));
    EXPECT_EQ(source->state(), EditState::Browse);
}

TEST_P(DataSourceWriterTest, DeleteIsCommittedAndKeepsTheNearestRow) {
    struct Case {
        int row;
        int expectedId; // of the row that is current afterwards
    };
    // The middle row gives way to the one after it, the last one to the one before.
    for (const Case& c : {Case{1, 3}, Case{2, 3}}) {
        source->moveTo(c.row);
        const int deleted = current("ID").toInt();
        source->deleteRow();
        EXPECT_FALSE(stored("ID", deleted).isValid()) << deleted;
        EXPECT_EQ(current("ID").toInt(), c.expectedId) << deleted;
        EXPECT_EQ(source->currentRow(), c.row < 2 ? c.row : 1) << deleted;
    }
    // Each delete is committed retaining, so the transaction stays active and the query stays
    // usable.
    EXPECT_TRUE(transaction->isActive());
}

// A cancelled edit takes back the field value. An insertion that is then deleted never reaches
// either writer: the table still has four rows and no callback was recorded.
TEST_P(DataSourceWriterTest, CancelDropsTheEditAndAnInsertion) {
    source->moveTo(2);
    source->editRow();
    source->setFieldValue(QStringLiteral("NAZEV"), QStringLiteral("X"));
    source->cancel();
    EXPECT_EQ(source->fieldValue(QStringLiteral("NAZEV")).toString(), QStringLiteral("Gama"));

    source->insertRow();
    source->deleteRow(); // deleting a new row cancels it
    EXPECT_EQ(source->state(), EditState::Browse);
    EXPECT_EQ(testsupport::Scalar(*database, QStringLiteral("select count(*) from T_ITEM")).toInt(),
              4);
    EXPECT_TRUE(calls.empty());
}

TEST_P(DataSourceWriterTest, MovingPostsAModifiedEditAndCancelsAnUntouchedOne) {
    source->editRow();
    // Moving off an edit with no changes cancels it, so nothing is written.
    source->next(); // nothing changed: nothing written
    EXPECT_EQ(source->state(), EditState::Browse);
    EXPECT_EQ(source->currentRow(), 1);

    source->editRow();
    source->setFieldValue(QStringLiteral("POCET"), 99);
    // Moving off a modified edit posts it first, then moves, so ID 2 is stored with POCET 99 and
    // the current row becomes 2.
    source->next();
    EXPECT_EQ(stored("POCET", 2).toInt(), 99);
    EXPECT_EQ(source->currentRow(), 2);
    // Only the second, modified edit reached the callback writer.
    EXPECT_EQ(calls.size(), GetParam() == WriterKind::Callback ? 1u : 0u);
}

// The name generator turns each parameter into a test-name suffix. GoogleTest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Writers, DataSourceWriterTest,
                         ::testing::Values(WriterKind::UpdateSql, WriterKind::Callback),
                         [](const ::testing::TestParamInfo<WriterKind>& info) {
                             return std::string(info.param == WriterKind::UpdateSql ? "UpdateSql"
                                                                                    : "Callback");
                         });

// With PostCommit::None the post writes but does not commit. The query's own transaction sees the
// new value, a separate read still sees the old one, and only commitRetaining makes it visible to
// others.
TEST_F(DataSourceTest, PostWithoutCommitLeavesTheWorkToTheWindow) {
    useWriter(WriterKind::UpdateSql);
    source->setPostCommit(PostCommit::None);
    source->open();
    source->editRow();
    source->setFieldValue(QStringLiteral("NAZEV"), QStringLiteral("A"));
    source->post();
    EXPECT_EQ(current("NAZEV").toString(), QStringLiteral("A"));      // its own transaction sees it
    EXPECT_EQ(stored("NAZEV", 1).toString(), QStringLiteral("Alfa")); // nobody else yet
    transaction->commitRetaining();
    EXPECT_EQ(stored("NAZEV", 1).toString(), QStringLiteral("A"));
}

// Only a modify statement is given, so the data source can modify but cannot insert. OLD_KOD names
// no field (the old-value prefix needs a field KOD), so the post is refused and the edit stays
// open. A field that does not exist is refused even while a value is being set.
TEST_F(DataSourceTest, UpdateStatementParameterWithoutAFieldIsRefused) {
    source->setUpdateSql({QStringLiteral("update T_ITEM set NAZEV = :NAZEV where ID = :OLD_KOD"),
                          QString(), QString()});
    source->open();
    EXPECT_TRUE(source->canModify());
    EXPECT_FALSE(source->canInsert());
    EXPECT_THROW(source->insertRow(), DbError);
    source->editRow();
    source->setFieldValue(QStringLiteral("NAZEV"), QStringLiteral("A"));
    EXPECT_THROW(source->post(), DbError);
    EXPECT_EQ(source->state(), EditState::Edit);
    EXPECT_THROW(source->setFieldValue(QStringLiteral("NEEXISTUJE"), 1), DbError);
}

// With no writer set, the data source offers no editor and refuses edits. Setting update
// statements after open is enough to make it its own editor.
TEST_F(DataSourceTest, ReadOnlyDataSourceOffersNoEditor) {
    source->open();
    EXPECT_EQ(source->editor(), nullptr);
    EXPECT_THROW(source->editRow(), DbError);
    EXPECT_THROW(source->setFieldValue(QStringLiteral("NAZEV"), QStringLiteral("A")), DbError);
    source->setUpdateSql(ItemSql);
    EXPECT_EQ(source->editor(), source.get());
}

// The source was on row 2, ID 3. After ID 1 is deleted elsewhere, the reopen finds ID 3 by the key
// field at row 1. Keeping the position instead would have landed on ID 4.
TEST_F(DataSourceTest, ReopenKeepsTheRowByTheKeyFieldOfTheDataSource) {
    source->open();
    source->moveTo(2);
    testsupport::Exec(*database, QStringLiteral("delete from T_ITEM where ID = 1"));
    source->reopen();
    EXPECT_EQ(current("ID").toInt(), 3);
    EXPECT_EQ(source->currentRow(), 1);
}

// A reopen with SQL that fails to open throws, puts back the previous SQL and reopens on the same
// key. With descending order (4, 3, 2, 1) the same ID 3 is then found at row 1.
TEST_F(DataSourceTest, NewSqlThatCannotBeOpenedIsTakenBackAndTheRowKept) {
    source->open();
    source->moveTo(2);
    const QStringList previous = query->sql();
    QStringList broken = previous;
    broken.last() = QStringLiteral("order by NEEXISTUJE");

    EXPECT_THROW(source->reopenWithSql(broken), DbError);

    EXPECT_EQ(query->sql(), previous);
    ASSERT_TRUE(source->isOpen());
    EXPECT_EQ(current("ID").toInt(), 3);

    QStringList descending = previous;
    descending.last() = QStringLiteral("order by ID desc");
    source->reopenWithSql(descending);
    EXPECT_EQ(query->sql(), descending);
    EXPECT_EQ(current("ID").toInt(), 3);
    EXPECT_EQ(source->currentRow(), 1);
}

// Every data source over one query hears what any of them, or the query's
// transaction, did to it.
TEST_F(DataSourceTest, EveryDataSourceOfAQueryHearsOfItsChanges) {
    // A second data source over the same query. Its counters show that signals reach every data
    // source of a query, not only the one that acted.
    DataSource other(query.get());
    struct Heard {
        int state = 0, data = 0, current = 0;
    };
    Heard a, b;
    auto listen = [](DataSource& s, Heard& heard) {
        QObject::connect(&s, &DataSource::stateChanged, [&heard] { ++heard.state; });
        QObject::connect(&s, &DataSource::dataChanged, [&heard] { ++heard.data; });
        QObject::connect(&s, &DataSource::currentChanged, [&heard] { ++heard.current; });
    };
    listen(*source, a);
    listen(other, b);

    // Opening through one data source opens the shared query, so the other gets one state signal
    // and one data signal.
    source->open();
    EXPECT_TRUE(other.isOpen());
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(b.data, 1);

    source->last();
    EXPECT_EQ(other.currentRow(), 3);
    EXPECT_EQ(b.current, a.current);

    // Committing closes the query, and both data sources hear it as a state change.
    transaction->commit(); // closes the query
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(b.state, 2);

    // An open through either data source and a close through the other each add one state signal
    // to both, giving 3 and then 4.
    other.open();
    source->close();
    EXPECT_EQ(b.state, 4);
    EXPECT_EQ(a.state, 4);

    other.open();
    query->setSql(QStringLiteral("select ID from NEEXISTUJE"));
    // The open adds a fifth state signal. The failed reopen adds only its close, a sixth, and
    // leaves both data sources closed.
    EXPECT_THROW(other.reopen(), DbError); // a failed reopen leaves the query closed
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(a.state, 6);
    EXPECT_EQ(b.state, 6);
}

// A rollback closes the query under an open edit. The edit is dropped without being written, and
// the data source returns to Browse.
TEST_F(DataSourceTest, ClosingTheQueryDropsAnEdit) {
    useWriter(WriterKind::UpdateSql);
    source->open();
    source->editRow();
    source->setFieldValue(QStringLiteral("NAZEV"), QStringLiteral("A"));
    transaction->rollback();
    EXPECT_EQ(source->state(), EditState::Browse);
    EXPECT_FALSE(source->isOpen());
}

// When the query is destroyed first, the data source lets go of it: query() reads null, the source
// reports closed, and next() returns false instead of touching the gone query.
TEST_F(DataSourceTest, QueryDestroyedFirstLeavesTheDataSourceEmpty) {
    source->open();
    int stateChanges = 0;
    QObject::connect(source.get(), &DataSource::stateChanged, [&] { ++stateChanges; });
    query.reset();
    EXPECT_EQ(source->query(), nullptr);
    EXPECT_FALSE(source->isOpen());
    EXPECT_GE(stateChanges, 1);
    EXPECT_FALSE(source->next());
}

} // namespace
