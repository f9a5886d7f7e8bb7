/*
 * Tests `parseScript` and `ScriptRunner`. `parseScript` splits script text into statements of kind
 * Sql or Commit and respects quotes, comments and `SET TERM`. It rejects a malformed script as a
 * whole. `ScriptRunner` takes script lines and runs them on a database and transaction; an error
 * handler decides per failing statement whether to skip it or stop. Stopping makes `execute` throw
 * and leaves the rollback to the caller.
 */
#include "db/Script.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

// Traced: the header comment stays attached to statement 0, and the trailing comment after `;`
// starts statement 1. Semicolons inside quotes and comments do not split a statement. Both `commit
// work` and `COMMIT` become Commit statements, and the two `SET TERM` lines add no statement,
// giving 6 in total.
TEST(ScriptParserTest, SplitsAtTerminatorAndHandlesSetTermCommentsAndQuotes) {
    const ParsedScript parsed =
        parseScript(QStringLiteral("/* header; with ; semicolons */\n"
                                   "create table A (X varchar(10)); -- trailing; comment\n"
                                   "insert into A values ('a;b');\n"
                                   "insert into A values (\"c;d\");\n"
                                   "commit work;\n"
                                   "SET TERM ^ ;\n"
                                   "create procedure P as begin insert into A values ('x'); end^\n"
                                   "SET TERM ; ^\n"
                                   "COMMIT;\n"));
    ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
    ASSERT_EQ(parsed.statements.size(), 6u);
    EXPECT_EQ(parsed.statements[0].kind, ScriptStatement::Kind::Sql);
    EXPECT_TRUE(
        parsed.statements[0].sql.endsWith(QStringLiteral("create table A (X varchar(10))")));
    EXPECT_EQ(parsed.statements[1].sql,
              QStringLiteral("-- trailing; comment\ninsert into A values ('a;b')"));
    EXPECT_EQ(parsed.statements[2].sql, QStringLiteral("insert into A values (\"c;d\")"));
    EXPECT_EQ(parsed.statements[3].kind, ScriptStatement::Kind::Commit);
    EXPECT_EQ(parsed.statements[4].sql,
              QStringLiteral("create procedure P as begin insert into A values ('x'); end"));
    // Lines count from 1, so the procedure, written on the seventh line, reports 7.
    EXPECT_EQ(parsed.statements[4].line, 7);
    EXPECT_EQ(parsed.statements[5].kind, ScriptStatement::Kind::Commit);
}

TEST(ScriptParserTest, MalformedScriptsAreRejected) {
    const char* bad[] = {
        "create table A (X integer)",     // no terminator at the end
        "insert into A values ('open;\n", // text not closed
        "/* comment not closed; \n create table B (Y integer);",
        "creat table A (X integer);",                       // unknown statement
        "SET TERM;\ncreate table A (X integer);",           // SET TERM without a terminator
        "SET TERM ^ ;\ncreate procedure P as begin end;\n", // body never reaches ^
    };
    // Any parse error must leave `statements` empty, so nothing of a broken script can be run
    // partly.
    for (const char* script : bad) {
        const ParsedScript parsed = parseScript(QString::fromLatin1(script));
        EXPECT_FALSE(parsed.ok()) << script;
        EXPECT_TRUE(parsed.statements.empty()) << script;
    }
    // A script with only whitespace and a comment is valid even though it holds no statement.
    EXPECT_TRUE(parseScript(QStringLiteral("  \n-- only a comment\n")).ok());
}

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::createEmptyDatabase(folder.path(QStringLiteral("s.fdb")));
    }

    int count(const QString& table) {
        Query q(*database, database->defaultTransaction());
        q.setSql(QStringLiteral("select count(*) c from ") + table);
        q.open();
        return q.value("C").toInt();
    }

    testsupport::TempFolder folder;
    std::unique_ptr<Database> database;
};

// `ADD_A(1)` inserts 1, so the following insert of 1 fails on the primary key. The handler is
// called once, with the statement without its `;`, and answers Skip. The insert of 2 then runs,
// giving 2 rows, which `count` sees through the same uncommitted transaction.
TEST_F(ScriptRunnerTest, CommitWorkCommitsAndAFailingStatementCanBeSkipped) {
    ScriptRunner runner(*database, database->defaultTransaction());
    runner.setScript(QStringList{
        QStringLiteral("create table A (X integer not null primary key);"),
        QStringLiteral("commit work;"), QStringLiteral("SET TERM ^ ;"),
        QStringLiteral(
            "create procedure ADD_A (V integer) as begin insert into A values (:V); end^"),
        QStringLiteral("SET TERM ; ^"), QStringLiteral("commit work;"),
        QStringLiteral("execute procedure ADD_A(1);"),
        QStringLiteral("insert into A values (1);"), // fails: duplicate
        QStringLiteral("insert into A values (2);")});
    std::vector<QString> failed;
    runner.setErrorHandler([&](const ScriptStatement& s, const DbError& e) {
        failed.push_back(s.sql);
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRIMARY or UNIQUE KEY")));
        return ScriptRunner::ErrorAction::Skip;
    });
    ASSERT_TRUE(runner.validate());
    runner.execute();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], QStringLiteral("insert into A values (1)"));
    EXPECT_EQ(count(QStringLiteral("A")), 2);
}

TEST_F(ScriptRunnerTest, StopOnErrorThrowsAndLeavesOnlyCommittedWork) {
    ScriptRunner runner(*database, database->defaultTransaction());
    runner.setScript(
        QStringList{QStringLiteral("create table A (X integer);"), QStringLiteral("commit work;"),
                    QStringLiteral("insert into A values (1);"), QStringLiteral("commit work;"),
                    QStringLiteral("insert into A values (2);"),
                    QStringLiteral("insert into MISSING values (3);")});
    // Stop makes `execute` throw the `DbError` of the failing statement.
    runner.setErrorHandler(
        [](const ScriptStatement&, const DbError&) { return ScriptRunner::ErrorAction::Stop; });
    EXPECT_THROW(runner.execute(), DbError);
    // The runner does not roll back on its own. The uncommitted insert of 2 disappears here, and
    // only the committed row 1 stays.
    database->defaultTransaction().rollback();
    EXPECT_EQ(count(QStringLiteral("A")), 1);
}

} // namespace
