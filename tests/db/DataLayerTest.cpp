// The data layer against a real embedded Firebird database.

#include "db/Query.h"
#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

using namespace db;

namespace {

// Czech letters with diacritics, capitals and an en dash; the tests expect every one of these
// characters to be stored as a single byte in V.
const QString CzechText = QString::fromUtf8("Příliš žluťoučký kůň úpěl ďábelské ódy – ŘŠČ");

// Each test gets a new database file with one table T that has a column for every field type the
// data layer reads.
class DataLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::createEmptyDatabase(folder.path(QStringLiteral("data.fdb")));
        // DT is declared as date, and the field-kind test expects it to read as date and time; the
        // collation on V is the one the case-insensitive LIKE test names.
        run("create table T (ID integer not null primary key, S smallint, I integer, D double "
            "precision, "
            "F float, N numeric(9,2), C char(5), V varchar(60) collate PXW_CSY, DT date, "
            "B blob sub_type 0, TB blob sub_type 1)");
        database->defaultTransaction().commit();
    }

    // Runs one statement on the default transaction without committing, so its effect is seen by
    // queries on that same transaction.
    void run(const QString& sql) {
        Statement st(*database, database->defaultTransaction());
        st.setSql(sql);
        st.execute();
    }

    // One prepared statement is executed once per row with new parameter values; the rows get IDs
    // 1 to count and V set to "row i", e.g. ID 250 holds "row 250".
    void insertNumbers(int count) {
        Statement st(*database, database->defaultTransaction());
        st.setSql(QStringLiteral("insert into T (ID, V) values (:id, :v)"));
        for (int i = 1; i <= count; ++i) {
            st.setParam(QStringLiteral("id"), i);
            st.setParam(QStringLiteral("v"), QStringLiteral("row %1").arg(i));
            st.execute();
        }
        // commitRetaining makes the rows permanent while keeping the default transaction, and any
        // dataset open on it, open.
        database->defaultTransaction().commitRetaining();
    }

    // Declared before database, so the database object is destroyed before the folder that holds
    // its file.
    testsupport::TempFolder folder;
    std::unique_ptr<Database> database;
};

// Row 1 gets a value in every column and row 2 only its ID, so each column is checked once with a
// value and once as null.
TEST_F(DataLayerTest, EveryFieldTypeRoundTripsAndNullsReadAsNull) {
    const QDateTime when(QDate(2026, 12, 15), QTime(14, 30, 5));
    // The size is given explicitly, so the array keeps the bytes that follow its zero bytes.
    const QByteArray picture("\xFF\xD8\x00\x01binary\x00data", 16);
    Statement insert(*database, database->defaultTransaction());
    insert.setSql(
        QStringLiteral("insert into T values (:id, :s, :i, :d, :f, :n, :c, :v, :dt, :b, :tb)"));
    insert.setParam(QStringLiteral("id"), 1);
    insert.setParam(QStringLiteral("s"), -12);
    insert.setParam(QStringLiteral("i"), 2000000000);
    insert.setParam(QStringLiteral("d"), 1234.5678);
    insert.setParam(QStringLiteral("f"), 2.5);
    // The numeric(9,2) value is bound from text and later compared as a double within 1e-9.
    insert.setParam(QStringLiteral("n"), QStringLiteral("12.34"));
    insert.setParam(QStringLiteral("c"), QStringLiteral("AB"));
    insert.setParam(QStringLiteral("v"), CzechText);
    insert.setParam(QStringLiteral("dt"), when);
    insert.setParam(QStringLiteral("b"), picture);
    insert.setParam(QStringLiteral("tb"), CzechText);
    insert.execute();
    insert.setParam(QStringLiteral("id"), 2);
    // A default-constructed QVariant binds NULL.
    for (const char* name : {"s", "i", "d", "f", "n", "c", "v", "dt", "b", "tb"})
        insert.setParam(QString::fromLatin1(name), QVariant());
    insert.execute();

    Query q(*database, database->defaultTransaction());
    q.setSql(QStringLiteral("select * from T order by ID"));
    q.open();
    // Only some columns have their kind checked here; F and N are checked by value alone.
    EXPECT_EQ(q.fieldDesc(q.fieldIndex("S")).kind, FieldType::SmallInt);
    EXPECT_EQ(q.fieldDesc(q.fieldIndex("I")).kind, FieldType::Integer);
    EXPECT_EQ(q.fieldDesc(q.fieldIndex("D")).kind, FieldType::Double);
    EXPECT_EQ(q.fieldDesc(q.fieldIndex("C")).kind, FieldType::FixedText);
    EXPECT_EQ(q.fieldDesc(q.fieldIndex("V")).kind, FieldType::Text);
    EXPECT_EQ(q.fieldDesc(q.fieldIndex("DT")).kind,
              FieldType::DateTime); // dialect 1: date and time
    EXPECT_EQ(q.fieldDesc(q.fieldIndex("B")).kind, FieldType::Blob);
    EXPECT_EQ(q.fieldDesc(q.fieldIndex("TB")).kind, FieldType::TextBlob);

    EXPECT_EQ(q.value("S").toInt(), -12);
    EXPECT_EQ(q.value("I").toInt(), 2000000000);
    EXPECT_DOUBLE_EQ(q.value("D").toDouble(), 1234.5678);
    EXPECT_DOUBLE_EQ(q.value("F").toDouble(), 2.5);
    EXPECT_NEAR(q.value("N").toDouble(), 12.34, 1e-9);
    EXPECT_EQ(q.value("C").toString(), QStringLiteral("AB")); // fixed text read without padding
    EXPECT_EQ(q.value("V").toString(), CzechText);
    EXPECT_EQ(q.value("DT").toDateTime(), when);
    EXPECT_EQ(q.value("B").toByteArray(), picture);
    EXPECT_EQ(q.value("TB").toString(), CzechText);
    EXPECT_FALSE(q.isNull("V"));

    // The second row must read every column as null, both through isNull and as an invalid
    // QVariant.
    ASSERT_TRUE(q.next());
    for (const char* name : {"S", "I", "D", "F", "N", "C", "V", "DT", "B", "TB"}) {
        EXPECT_TRUE(q.isNull(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(q.value(QString::fromLatin1(name)).isValid()) << name;
    }
}

// LIKE upper-cases both sides under the collation, so the capitalised pattern finds the mixed-case
// text; an octet length equal to the character length shows one byte per character.
TEST_F(DataLayerTest, CzechTextIsStoredAsWindows1250AndComparesCaseInsensitively) {
    Statement insert(*database, database->defaultTransaction());
    insert.setSql(QStringLiteral("insert into T (ID, V) values (1, :v)"));
    insert.setParam(QStringLiteral("v"), CzechText);
    insert.execute();
    Query q(*database, database->defaultTransaction());
    q.setSql(QStringLiteral("select octet_length(V) bytes, char_length(V) chars from T where "
                            "Upper(V) LIKE Upper('%ŽLUŤOUČKÝ%' collate pxw_csy)"));
    q.open();
    // An empty result would mean the case-insensitive match found nothing.
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.value("BYTES").toInt(), CzechText.size()); // one byte per character
    EXPECT_EQ(q.value("CHARS").toInt(), CzechText.size());

    insert.setParam(QStringLiteral("v"), QString::fromUtf8("中文"));
    EXPECT_THROW(insert.execute(), DbError);
}

// Only the bare :id counts as a parameter, not the one in quotes, the double-quoted alias or the
// one after --; both of its uses share one value, so 3 selects IDs 3 and 4.
TEST_F(DataLayerTest, NamedParameterUsedTwiceAndInsideQuotes) {
    insertNumbers(5);
    Query q(*database, database->defaultTransaction());
    q.setSql(QStringLiteral(
        "select ':id' literal, \":id\" dq, ID from T where ID >= :id and ID <= :id + 1 "
        "-- :ignored\norder by ID"));
    EXPECT_EQ(q.paramNames(), QStringList()); // not prepared yet
    q.setParam(QStringLiteral("ID"), 3);
    // The lower-case :id is reported, and can be set, as ID.
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("ID")});
    q.open();
    EXPECT_EQ(q.value("LITERAL").toString(), QStringLiteral(":id"));
    EXPECT_EQ(q.value("DQ").toString(), QStringLiteral(":id"));
    EXPECT_EQ(q.value("ID").toInt(), 3);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("ID").toInt(), 4);
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(q.eof());
}

// Opening reads one row; moveTo takes a zero-based row and reads up to it, so 499 means 500 rows
// fetched and ID 500, and last then reads all 3000.
TEST_F(DataLayerTest, RowsAreFetchedLazilyAndWalkedBothWays) {
    insertNumbers(3000);
    Query q(*database, database->defaultTransaction());
    q.setSql(QStringLiteral("select ID, V from T order by ID"));
    q.open();
    EXPECT_EQ(q.fetchedCount(), 1);
    EXPECT_FALSE(q.allFetched());
    ASSERT_TRUE(q.moveTo(499));
    EXPECT_EQ(q.fetchedCount(), 500);
    EXPECT_EQ(q.value("ID").toInt(), 500);
    ASSERT_TRUE(q.prior());
    EXPECT_EQ(q.value("ID").toInt(), 499);
    ASSERT_TRUE(q.last());
    EXPECT_TRUE(q.allFetched());
    EXPECT_EQ(q.value("ID").toInt(), 3000);
    // next past the last row fails and sets eof, while the current row stays on ID 3000.
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.value("ID").toInt(), 3000);
    ASSERT_TRUE(q.first());
    // prior on the first row fails and sets bof.
    EXPECT_FALSE(q.prior());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.valueAt(2999, 1).toString(), QStringLiteral("row 3000"));
}

// The query is opened before commitRetaining and read to its end only afterwards, so the remaining
// rows and the 100000-byte blob of row 600 are fetched after the commit.
TEST_F(DataLayerTest, CommitRetainingKeepsTheDatasetUsableAndCommitClosesIt) {
    insertNumbers(600);
    Statement blob(*database, database->defaultTransaction());
    blob.setSql(QStringLiteral("update T set B = :b where ID = 600"));
    blob.setParam(QStringLiteral("b"), QByteArray(100000, 'x'));
    blob.execute();
    Query q(*database, database->defaultTransaction());
    q.setSql(QStringLiteral("select ID, B from T order by ID"));
    q.open();
    database->defaultTransaction().commitRetaining();
    ASSERT_TRUE(q.isOpen());
    ASSERT_TRUE(q.last());
    EXPECT_EQ(q.value("ID").toInt(), 600);
    EXPECT_EQ(q.value("B").toByteArray().size(), 100000);

    // A full commit ends the transaction and closes the dataset along with it.
    database->defaultTransaction().commit();
    EXPECT_FALSE(q.isOpen());
    EXPECT_FALSE(database->defaultTransaction().isActive());
}

// The default locate is exact and case-sensitive; LocateCaseInsensitive matches "ROW 7" to "row
// 7", and LocatePartialKey matches a prefix, where "row 29" lands on ID 29 as the first match in
// ID order; 301 is past the 300 rows.
TEST_F(DataLayerTest, LocateByValueExactCaseInsensitiveAndPartial) {
    insertNumbers(300);
    Query q(*database, database->defaultTransaction());
    q.setSql(QStringLiteral("select ID, V from T order by ID"));
    q.open();
    EXPECT_TRUE(q.locate(QStringLiteral("ID"), 250));
    EXPECT_EQ(q.value("V").toString(), QStringLiteral("row 250"));
    EXPECT_TRUE(q.locate(QStringLiteral("V"), QStringLiteral("ROW 7"), LocateCaseInsensitive));
    EXPECT_EQ(q.value("ID").toInt(), 7);
    EXPECT_FALSE(q.locate(QStringLiteral("V"), QStringLiteral("ROW 7")));
    EXPECT_TRUE(q.locate(QStringLiteral("V"), QStringLiteral("row 29"), LocatePartialKey));
    EXPECT_EQ(q.value("ID").toInt(), 29);
    EXPECT_FALSE(q.locate(QStringLiteral("ID"), 301));
}

// Descending order puts ID 4 at row 6; after 11 is inserted it moves to row 7, and reopen keyed on
// ID finds it there.
TEST_F(DataLayerTest, ReopenKeepsTheCurrentRowWhereItStillExists) {
    insertNumbers(10);
    Query q(*database, database->defaultTransaction());
    q.setSql(QStringLiteral("select ID from T order by ID desc"));
    q.open();
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), 4));
    run(QStringLiteral("insert into T (ID) values (11)"));
    q.reopen(QStringLiteral("ID"));
    EXPECT_EQ(q.value("ID").toInt(), 4);
    EXPECT_EQ(q.currentRow(), 7);

    // When the key row has been deleted, reopen stays on the first row, which holds ID 11.
    run(QStringLiteral("delete from T where ID = 4"));
    q.reopen(QStringLiteral("ID"));
    EXPECT_EQ(q.value("ID").toInt(), 11); // gone: back on the first row
}

// The window is opened at row 600 through the offset text and key 650 is sought, so current row
// 649 holds ID 650; the 700 fetched rows are the 600 head rows still unread plus 100.
TEST_F(DataLayerTest, WindowOpenedFarDownReadsTheRowsAboveOnlyWhenNeeded) {
    insertNumbers(1000);
    const QString text = QStringLiteral("select ID, V from T where ID >= :low order by ID");
    Query q(*database, database->defaultTransaction());
    q.setSql(text);
    q.setParam(QStringLiteral("low"), 1);
    ASSERT_TRUE(q.openWindowAt(600, text + QStringLiteral(" offset 600 rows"),
                               text + QStringLiteral(" fetch first 600 rows only"),
                               QStringLiteral("ID"), 650, 100));
    // The base text remains the query's text; the offset and head texts are only used for reading.
    EXPECT_EQ(q.sqlText(), text);
    EXPECT_EQ(q.currentRow(), 649);
    EXPECT_EQ(q.value("V").toString(), QStringLiteral("row 650"));
    EXPECT_EQ(q.fetchedCount(), 700);
    EXPECT_EQ(q.unreadHeadRows(), 600);
    EXPECT_FALSE(q.allFetched());

    // A row above the window is read with all the others above it.
    EXPECT_EQ(q.valueAt(10, 1).toString(), QStringLiteral("row 11"));
    // Reading row 10 read the whole head, so no head rows are left unread.
    EXPECT_EQ(q.unreadHeadRows(), 0);
    q.fetchAll();
    ASSERT_EQ(q.fetchedCount(), 1000);
    for (int row = 0; row < 1000; ++row)
        ASSERT_EQ(q.valueAt(row, 0).toInt(), row + 1);

    // Locating goes through the rows above as well; a reopen is plain again.
    ASSERT_TRUE(q.openWindowAt(900, text + QStringLiteral(" offset 900 rows"),
                               text + QStringLiteral(" fetch first 900 rows only"),
                               QStringLiteral("ID"), 950, 100));
    // ID 3 lies in the head rows, so locate finds it at row 2.
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), 3));
    EXPECT_EQ(q.currentRow(), 2);
    // Reopen runs the plain base text, so the row stays at 2 and no head rows are left unread.
    q.reopen(QStringLiteral("ID"));
    EXPECT_EQ(q.currentRow(), 2);
    EXPECT_EQ(q.unreadHeadRows(), 0);

    // A key that is not in the window: open on the window's first row.
    EXPECT_FALSE(q.openWindowAt(500, text + QStringLiteral(" offset 500 rows"),
                                text + QStringLiteral(" fetch first 500 rows only"),
                                QStringLiteral("ID"), 5, 50));
    // The window's first row is row 500 with ID 501; first then reaches ID 1 through the head.
    EXPECT_EQ(q.currentRow(), 500);
    EXPECT_EQ(q.value("ID").toInt(), 501);
    q.first();
    EXPECT_EQ(q.value("ID").toInt(), 1);
}

// Errors keep the engine's own message text and SQL code; -803 is the code this test expects for a
// duplicate key.
TEST_F(DataLayerTest, DatabaseErrorsCarryFirebirdsOwnMessage) {
    run(QStringLiteral("insert into T (ID) values (1)"));
    try {
        run(QStringLiteral("insert into T (ID) values (1)"));
        FAIL() << "duplicate key accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint")))
            << e.message().toStdString();
        EXPECT_EQ(e.sqlCode(), -803);
    }
    try {
        run(QStringLiteral("select * from NO_SUCH_TABLE"));
        FAIL() << "unknown table accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NO_SUCH_TABLE")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Table unknown")))
            << e.message().toStdString();
    }
    // A text longer than its column is Firebird's truncation error, not a silent cut.
    Statement st(*database, database->defaultTransaction());
    // T still holds ID 1 from above, so the update reaches a row and tries to put the longer text
    // into the five-character column C.
    st.setSql(QStringLiteral("update T set C = :c"));
    st.setParam(QStringLiteral("c"), QStringLiteral("too long for five"));
    try {
        st.execute();
        FAIL() << "truncated silently";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("truncation")))
            << e.message().toStdString();
    }
    // A wrong number in a parameter is a clear error too.
    st.setSql(QStringLiteral("update T set I = :i"));
    st.setParam(QStringLiteral("i"), QStringLiteral("12,5x"));
    EXPECT_THROW(st.execute(), DbError);
}

// setParamCheck(false) stops the :ID, :TXT and :TOTAL in the procedure body from being taken as
// parameters of the create statement.
TEST_F(DataLayerTest, StoredProcedureParametersByNameAndPositionalForm) {
    Statement ddl(*database, database->defaultTransaction());
    ddl.setParamCheck(false);
    ddl.setSql(QStringLiteral("create procedure ADD_ROW (ID integer, TXT varchar(60)) returns "
                              "(TOTAL integer, ECHO varchar(60)) as "
                              "begin insert into T (ID, V) values (:ID, :TXT); select count(*) "
                              "from T into :TOTAL; ECHO = :TXT; end"));
    ddl.execute();
    database->defaultTransaction().commit();

    StoredProc sp(*database, database->defaultTransaction());
    // The lower-case name resolves to ADD_ROW, and its input and output names come back in their
    // declared order.
    sp.setProcedureName(QStringLiteral("add_row"));
    EXPECT_EQ(sp.inputNames(), (QStringList{"ID", "TXT"}));
    EXPECT_EQ(sp.outputNames(), (QStringList{"TOTAL", "ECHO"}));
    sp.setParam(QStringLiteral("ID"), 7);
    sp.setParam(QStringLiteral("TXT"), CzechText);
    sp.execProc();
    // TOTAL is the row count after the procedure's own insert, so it is 1 on the first call and 2
    // on the second.
    EXPECT_EQ(sp.param(QStringLiteral("TOTAL")).toInt(), 1);
    EXPECT_EQ(sp.param(QStringLiteral("ECHO")).toString(), CzechText);

    // After clearParams, TXT is passed as null, so ECHO comes back null.
    sp.clearParams();
    sp.setParam(QStringLiteral("ID"), 8); // TXT left unset: passed as null
    sp.execProc();
    EXPECT_EQ(sp.param(QStringLiteral("TOTAL")).toInt(), 2);
    EXPECT_FALSE(sp.param(QStringLiteral("ECHO")).isValid());

    ddl.setSql(QStringLiteral(
        "create procedure DEL_ROW (ID integer) as begin delete from T where ID = :ID; end"));
    ddl.execute();
    database->defaultTransaction().commit();
    // executeWithId runs a procedure that takes a single ID input; deleting 7 leaves only row 8.
    StoredProc::executeWithId(database->defaultTransaction(), QStringLiteral("DEL_ROW"), 7);
    Query q(*database, database->defaultTransaction());
    q.setSql(QStringLiteral("select count(*) c from T"));
    q.open();
    EXPECT_EQ(q.value("C").toInt(), 1);

    // An unknown procedure and a name that is not a plain identifier are both refused.
    EXPECT_THROW(sp.setProcedureName(QStringLiteral("NO_SUCH_PROC")), DbError);
    EXPECT_THROW(sp.setProcedureName(QStringLiteral("X; drop table T")), DbError);
}

// One procedure object pointed at one procedure after another (the main
// window's general one): each call starts from null inputs, whatever the
// previous procedure, a failed switch or a repeated one left behind.
TEST_F(DataLayerTest, StoredProcedureInputsStartNullAfterEverySwitch) {
    Statement ddl(*database, database->defaultTransaction());
    ddl.setParamCheck(false);
    for (const char* name : {"ECHO_A", "ECHO_B"}) {
        ddl.setSql(QStringLiteral("create procedure %1 (ID integer, TXT varchar(60)) returns "
                                  "(ID_OUT integer, TXT_OUT varchar(60)) as "
                                  "begin ID_OUT = :ID; TXT_OUT = :TXT; end")
                       .arg(QLatin1String(name)));
        ddl.execute();
    }
    database->defaultTransaction().commit();

    // fill runs ECHO_A with both inputs set; each case then repoints sp, and the next call with ID
    // only must see TXT as null.
    StoredProc sp(*database, database->defaultTransaction());
    // An ASSERT inside the lambda returns from the lambda only, not from the test.
    const auto fill = [&](const char* procedure) {
        sp.setProcedureName(QLatin1String(procedure));
        sp.setParam(QStringLiteral("ID"), 7);
        sp.setParam(QStringLiteral("TXT"), CzechText);
        sp.execProc();
        ASSERT_EQ(sp.param(QStringLiteral("ID_OUT")).toInt(), 7);
    };
    struct Case {
        const char* name;
        std::function<void()> repoint; // after a call of ECHO_A with both inputs set
        const char* procedure;         // the one then executed with ID only
    };
    const Case cases[] = {
        {"another procedure with the same inputs",
         [&] { sp.setProcedureName(QStringLiteral("ECHO_B")); }, "ECHO_B"},
        {"the same procedure again", [&] { sp.setProcedureName(QStringLiteral("echo_a")); },
         "ECHO_A"},
        {"back after another procedure",
         [&] {
             sp.setProcedureName(QStringLiteral("ECHO_B"));
             // The TXT set while sp pointed at ECHO_B must not carry over to ECHO_A.
             sp.setParam(QStringLiteral("TXT"), QStringLiteral("left by B"));
             sp.setProcedureName(QStringLiteral("ECHO_A"));
         },
         "ECHO_A"},
        {"back after a procedure that does not exist",
         [&] {
             // A failed switch must not leave the earlier inputs set either.
             EXPECT_THROW(sp.setProcedureName(QStringLiteral("NO_SUCH_PROC")), DbError);
             sp.setProcedureName(QStringLiteral("ECHO_A"));
         },
         "ECHO_A"},
        {"cleared parameters", [&] { sp.clearParams(); }, "ECHO_A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill("ECHO_A");
        c.repoint();
        EXPECT_EQ(sp.procedureName(), QLatin1String(c.procedure));
        // The input that fill set must not survive the repoint.
        EXPECT_FALSE(sp.param(QStringLiteral("TXT")).isValid());
        EXPECT_FALSE(sp.param(QStringLiteral("TXT_OUT")).isValid()); // no output before a call
        sp.setParam(QStringLiteral("ID"), 8);
        sp.execProc();
        EXPECT_EQ(sp.param(QStringLiteral("ID_OUT")).toInt(), 8);
        EXPECT_FALSE(sp.param(QStringLiteral("TXT_OUT")).isValid());
    }
}

// The insert of 42 is made in another transaction and never committed, while a query is open on
// the default one.
TEST_F(DataLayerTest, ForcedCloseDropsOpenTransactions) {
    Transaction other(*database);
    Statement st(*database, other);
    st.setSql(QStringLiteral("insert into T (ID) values (42)"));
    st.execute();
    Query q(*database, database->defaultTransaction());
    q.setSql(QStringLiteral("select ID from T"));
    q.open();
    database->forceClose();
    EXPECT_FALSE(database->isOpen());
    EXPECT_FALSE(other.isActive());
    EXPECT_FALSE(q.isOpen());

    // After the file is opened again the query runs anew and finds no rows, because the
    // uncommitted 42 was dropped with its transaction.
    database->open(testsupport::embedded(folder.path(QStringLiteral("data.fdb"))));
    q.open();
    EXPECT_TRUE(q.isEmpty());
}

// The cache size is the engine's for the whole database: it is set by the
// attachment that opens the file, here the only one.
TEST_F(DataLayerTest, TheAttachmentThatOpensTheDatabaseSetsTheEnginesCacheSize) {
    // cachePages reads the page buffer count the engine reports for the database.
    const QString file = folder.path(QStringLiteral("data.fdb"));
    const auto cachePages = [&] {
        Query q(*database, database->defaultTransaction());
        q.setSql(QStringLiteral("select MON$PAGE_BUFFERS from MON$DATABASE"));
        q.open();
        return q.value(0).toInt();
    };
    database->forceClose();
    database->open(testsupport::embedded(file));
    // With no cachePages set the default applies; every loop pass closes and reopens, so each new
    // setting belongs to the attachment that opens the file.
    EXPECT_EQ(cachePages(), ConnectParams::DefaultCachePages);
    for (const int pages : {4096, 24000}) {
        database->forceClose();
        ConnectParams params = testsupport::embedded(file);
        params.cachePages = pages;
        database->open(params);
        EXPECT_EQ(cachePages(), pages);
    }
}

TEST_F(DataLayerTest, ReadOnlyConsistencyTransactionReadsAStableTableAndCannotWrite) {
    insertNumbers(2);
    database->defaultTransaction().commit();
    Transaction snapshot(*database, TransactionKind::ReadOnlyConsistency);
    Query q(*database, snapshot);
    q.setSql(QStringLiteral("select count(*) c from T"));
    q.open();
    EXPECT_EQ(q.value("C").toInt(), 2);
    // Table stability: a writer elsewhere is refused while the snapshot reads.
    EXPECT_THROW(run(QStringLiteral("insert into T (ID) values (3)")), DbError);
    Statement write(*database, snapshot);
    write.setSql(QStringLiteral("insert into T (ID) values (4)"));
    EXPECT_THROW(write.execute(), DbError);
    // Reopening inside the same snapshot still counts 2.
    q.open();
    EXPECT_EQ(q.value("C").toInt(), 2);
}

// Lists that stay open all day read through a read-only read-committed
// transaction: they see what others commit when reopened, cannot write, and
// do not hold back the oldest active transaction (Firebird starts such a
// transaction as already committed), so garbage collection goes on under them.
TEST_F(DataLayerTest, ReadOnlyCommittedTransactionSeesCommitsCannotWriteAndHoldsNothingBack) {
    insertNumbers(3);
    database->defaultTransaction().commit();
    // Executes a single-row statement on the given transaction and returns its first column.
    const auto scalarIn = [&](Transaction& transaction, const QString& sql) {
        Statement st(*database, transaction);
        st.setSql(sql);
        st.execute();
        return st.value(0);
    };
    // Read from a fresh transaction: the monitoring tables are a snapshot per transaction.
    const auto oldestActive = [&] {
        Transaction monitor(*database);
        const qlonglong oat = scalarIn(monitor, QStringLiteral(
                                                    "select MON$OLDEST_ACTIVE from MON$DATABASE"))
                                  .toLongLong();
        monitor.commit();
        return oat;
    };
    const auto commitSomeWork = [&](int id) {
        Transaction writer(*database);
        Statement st(*database, writer);
        st.setSql(QStringLiteral("update T set V = :v where ID = :id"));
        st.setParam(QStringLiteral("v"), QStringLiteral("changed %1").arg(id));
        st.setParam(QStringLiteral("id"), id);
        st.execute();
        writer.commit();
    };

    // list reads the three committed rows; listId is its own transaction number, compared with the
    // oldest active transaction below.
    Transaction list(*database, TransactionKind::ReadOnlyCommitted);
    Query q(*database, list);
    q.setSql(QStringLiteral("select ID, V from T order by ID"));
    q.open();
    EXPECT_EQ(q.value("V").toString(), QStringLiteral("row 1"));
    const qlonglong listId =
        scalarIn(list, QStringLiteral("select current_transaction from rdb$database")).toLongLong();

    Statement write(*database, list);
    write.setSql(QStringLiteral("update T set V = 'mine' where ID = 2"));
    EXPECT_THROW(write.execute(), DbError);
    EXPECT_TRUE(q.isOpen()); // the refused write leaves the list as it was

    // Two writers commit changes to IDs 1 and 2, and list sees both once it is reopened.
    commitSomeWork(1);
    commitSomeWork(2);
    q.reopen(QStringLiteral("ID"));
    EXPECT_EQ(q.value("V").toString(), QStringLiteral("changed 1"));
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(q.value("V").toString(), QStringLiteral("changed 2"));
    ASSERT_TRUE(list.isActive());
    // The oldest active transaction has moved past listId while list is still active, so list
    // holds nothing back.
    EXPECT_GT(oldestActive(), listId);

    // For contrast: an open read-write transaction does hold it back.
    Transaction holder(*database);
    // holder is read-write; after another commit the oldest active transaction is still at or
    // below holderId.
    const qlonglong holderId =
        scalarIn(holder, QStringLiteral("select current_transaction from rdb$database"))
            .toLongLong();
    commitSomeWork(3);
    EXPECT_LE(oldestActive(), holderId);
}

} // namespace
