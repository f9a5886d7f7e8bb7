// The schema upgrade runner on small scripts of its own.

#include "db/SchemaUpgrade.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"

#include <gtest/gtest.h>

using namespace db;
using util::UserMessages;

namespace {

// Three sections; each creates one table, the last also one row.
const QStringList ThreeSections = {
    QStringLiteral("-- history of the test schema"),
    QStringLiteral("create table NEVER_RUN (X integer);"),
    QStringLiteral("/*ver__[100]*/"),
    QStringLiteral("create table VERSIONS (VER integer, DATUM date);"),
    QStringLiteral("create table S100 (X integer);"),
    QStringLiteral("commit work;"),
    QStringLiteral("/* ver__[ 200 ] */"),
    QStringLiteral("create table S200 (X integer);"),
    QStringLiteral("commit work;"),
    QStringLiteral("/*ver__[300]*/"),
    QStringLiteral("create table S300 (X integer);"),
    QStringLiteral("commit work;"),
    QStringLiteral("insert into S300 values (1);"),
};

class SchemaUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::createEmptyDatabase(folder.path(QStringLiteral("u.fdb")));
    }

    bool tableExists(const QString& name) {
        ensureOpen();
        Query q(*database, database->defaultTransaction());
        q.setSql(
            QStringLiteral("select count(*) c from rdb$relations where rdb$relation_name = :n"));
        q.setParam(QStringLiteral("n"), name);
        q.open();
        return q.value("C").toInt() == 1;
    }
    int versionRows() {
        ensureOpen();
        Query q(*database, database->defaultTransaction());
        q.setSql(QStringLiteral("select count(*) c from VERSIONS"));
        q.open();
        return q.value("C").toInt();
    }
    void ensureOpen() {
        if (!database->isOpen())
            database->open(testsupport::embedded(folder.path(QStringLiteral("u.fdb"))));
    }
    // A database already at the given version (VERSIONS and the tables up to it).
    void prepareAt(int version) {
        UpgradeSchema(*database, ThreeSections.mid(0, version == 200 ? 9 : 6), version, messages);
        ASSERT_TRUE(database->isOpen());
        ASSERT_EQ(CurrentSchemaVersion(*database), version);
    }

    testsupport::TempFolder folder;
    std::unique_ptr<Database> database;
    util::RecordingUserMessages messages;
};

TEST(SchemaTargetVersionTest, FirstThreeNumbersOfTheFileVersion) {
    EXPECT_EQ(SchemaTargetVersion(QStringLiteral("9.0.0.0")), 90000);
    EXPECT_EQ(SchemaTargetVersion(QStringLiteral("9.0.0.1")),
              90000); // the fourth number does not count
    EXPECT_EQ(SchemaTargetVersion(QStringLiteral("8.12.3.4")), 81203);
    EXPECT_EQ(SchemaTargetVersion(), 90000);
}

TEST_F(SchemaUpgradeTest, DatabaseWithoutVersionsRunsEverySectionAboveZero) {
    EXPECT_EQ(CurrentSchemaVersion(*database), 0);
    UpgradeSchema(*database, ThreeSections, 300, messages);
    ASSERT_TRUE(database->isOpen()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(tableExists(QStringLiteral("NEVER_RUN"))); // before the first marker
    EXPECT_TRUE(tableExists(QStringLiteral("S100")));
    EXPECT_TRUE(tableExists(QStringLiteral("S200")));
    EXPECT_TRUE(tableExists(QStringLiteral("S300")));
    EXPECT_EQ(CurrentSchemaVersion(*database), 300);
    EXPECT_EQ(versionRows(), 1);
}

TEST_F(SchemaUpgradeTest, OnlySectionsAboveTheRecordedVersionRun) {
    prepareAt(200);
    UpgradeSchema(*database, ThreeSections, 300, messages);
    ASSERT_TRUE(database->isOpen());
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(tableExists(QStringLiteral("S300"))); // sections 100 and 200 would fail if rerun
    EXPECT_EQ(CurrentSchemaVersion(*database), 300);
    EXPECT_EQ(versionRows(), 2);
}

TEST_F(SchemaUpgradeTest, DatabaseAtOrAboveTheTargetRunsNothing) {
    prepareAt(200);
    for (int target : {200, 150}) {
        UpgradeSchema(*database, ThreeSections, target, messages);
        EXPECT_TRUE(database->isOpen());
        EXPECT_FALSE(tableExists(QStringLiteral("S300")));
        EXPECT_EQ(versionRows(), 1) << target;
    }
}

TEST_F(SchemaUpgradeTest, RecordedVersionIsTheTargetEvenAboveTheLastMarker) {
    prepareAt(100);
    UpgradeSchema(*database, ThreeSections, 90000, messages);
    ASSERT_TRUE(database->isOpen());
    EXPECT_EQ(CurrentSchemaVersion(*database), 90000);
    // Nothing new above 90000: a later start runs nothing.
    UpgradeSchema(*database, ThreeSections, SchemaTargetVersion(QStringLiteral("9.0.0.1")),
                  messages);
    EXPECT_EQ(versionRows(), 2);
}

TEST_F(SchemaUpgradeTest, FailingStatementSkippedOnYes) {
    prepareAt(100);
    QStringList script = ThreeSections;
    script.insert(8, QStringLiteral("insert into NO_SUCH_TABLE values (1);"));
    messages.queueAnswers({UserMessages::Answer::Yes});
    UpgradeSchema(*database, script, 300, messages);
    ASSERT_TRUE(database->isOpen());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, UserMessages::Icon::Error);
    EXPECT_EQ(messages.shown()[0].buttons, UserMessages::Buttons::YesNo);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Došlo k chybě při updgradu DB!\r\rinsert into NO_SUCH_TABLE values "
                             "(1)\r\rIgnorovat?"));
    EXPECT_TRUE(tableExists(QStringLiteral("S300")));
    EXPECT_EQ(CurrentSchemaVersion(*database), 300);
}

TEST_F(SchemaUpgradeTest, FailingStatementNotSkippedRollsBackAndClosesTheConnection) {
    prepareAt(100);
    QStringList script = ThreeSections;
    script.insert(12, QStringLiteral("insert into NO_SUCH_TABLE values (1);"));
    messages.queueAnswers({UserMessages::Answer::No});
    UpgradeSchema(*database, script, 300, messages);
    EXPECT_FALSE(database->isOpen());
    ASSERT_EQ(messages.shown().size(), 2u);
    const auto& report = messages.shown()[1];
    EXPECT_EQ(report.icon, UserMessages::Icon::Error);
    EXPECT_EQ(report.buttons, UserMessages::Buttons::Ok);
    EXPECT_TRUE(
        report.text.startsWith(QStringLiteral("Došlo k chybě při aktualizaci databáze.\r")));
    EXPECT_TRUE(report.text.contains(QStringLiteral("NO_SUCH_TABLE"))) << report.text.toStdString();
    // What "commit work;" committed before the failure stays; the version does not move.
    EXPECT_TRUE(tableExists(QStringLiteral("S200")));
    EXPECT_TRUE(tableExists(QStringLiteral("S300")));
    EXPECT_EQ(CurrentSchemaVersion(*database), 100);
}

TEST_F(SchemaUpgradeTest, SyntaxErrorRunsNothingAndClosesTheConnection) {
    prepareAt(100);
    QStringList script = ThreeSections;
    script << QStringLiteral("insert into S300 values ('unterminated);");
    UpgradeSchema(*database, script, 300, messages);
    EXPECT_FALSE(database->isOpen());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, UserMessages::Icon::None);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Update DB script contains errors!"));
    EXPECT_FALSE(tableExists(QStringLiteral("S200")));
    EXPECT_EQ(CurrentSchemaVersion(*database), 100);
}

TEST(UpgradeScriptLinesTest, MarkerNumberIsTheSecondWordBetweenBrackets) {
    const QStringList script = {QStringLiteral("x"), QStringLiteral("--ver__[ 5 ]"),
                                QStringLiteral("a;"), QStringLiteral("/*ver__[10]*/"),
                                QStringLiteral("b;")};
    EXPECT_EQ(UpgradeScriptLines(script, 0), script.mid(1));
    EXPECT_EQ(UpgradeScriptLines(script, 5), script.mid(3));
    EXPECT_EQ(UpgradeScriptLines(script, 10), QStringList());
    EXPECT_THROW(UpgradeScriptLines({QStringLiteral("ver__[abc]")}, 0), DbError);
}

} // namespace
