// The schema upgrade runner on small scripts of its own.

#include "db/SchemaUpgrade.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"

#include <QDateTime>
#include <QVariantMap>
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

// Each test gets a new empty database file in its own temporary folder. `messages` records every
// message shown and answers from a queue. The helpers reopen the connection, because some upgrades
// end with it closed.
class SchemaUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new empty file has no VERSIONS table, so `CurrentSchemaVersion` starts at 0.
        database = testsupport::createEmptyDatabase(folder.path(QStringLiteral("u.fdb")));
    }

    bool tableExists(const QString& name) {
        // Reopening first lets tests check tables after a failed upgrade closed the connection.
        ensureOpen();
        Query q(*database, database->defaultTransaction());
        // The name is compared exactly as given, so callers pass it in uppercase, as the script's
        // unquoted names are stored.
        q.setSql(
            QStringLiteral("select count(*) c from rdb$relations where rdb$relation_name = :n"));
        q.setParam(QStringLiteral("n"), name);
        q.open();
        return q.value("C").toInt() == 1;
    }
    int versionRows() {
        // The tests expect one VERSIONS row per upgrade run that actually executed sections, and
        // none for a run that had nothing to do.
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
        // `mid(0, 9)` keeps the script through the `commit work;` of section 200, and `mid(0, 6)`
        // through that of section 100. Any version other than 200 gets the 6-line prefix.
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
    // Without an argument the result here is 90000.
    EXPECT_EQ(SchemaTargetVersion(), 90000);
}

TEST_F(SchemaUpgradeTest, DatabaseWithoutVersionsRunsEverySectionAboveZero) {
    EXPECT_EQ(CurrentSchemaVersion(*database), 0);
    // Section 100 creates VERSIONS itself, yet the run still records 300 in it, so the version is
    // written only after the sections have run.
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
    // Section 300 creates S300, and creating S100 or S200 again would fail, so an empty message
    // list shows that only section 300 ran.
    prepareAt(200);
    UpgradeSchema(*database, ThreeSections, 300, messages);
    ASSERT_TRUE(database->isOpen());
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(tableExists(QStringLiteral("S300"))); // sections 100 and 200 would fail if rerun
    EXPECT_EQ(CurrentSchemaVersion(*database), 300);
    // One row from `prepareAt`, one from this run.
    EXPECT_EQ(versionRows(), 2);
}

TEST_F(SchemaUpgradeTest, DatabaseAtOrAboveTheTargetRunsNothing) {
    prepareAt(200);
    // 200 equals the recorded version and 150 is below it. Neither runs section 300 or adds a
    // VERSIONS row.
    for (int target : {200, 150}) {
        UpgradeSchema(*database, ThreeSections, target, messages);
        EXPECT_TRUE(database->isOpen());
        EXPECT_FALSE(tableExists(QStringLiteral("S300")));
        EXPECT_EQ(versionRows(), 1) << target;
    }
}

TEST_F(SchemaUpgradeTest, RecordedVersionIsTheTargetEvenAboveTheLastMarker) {
    prepareAt(100);
    // Sections 200 and 300 run, and the recorded version is the target 90000, not 300, the last
    // marker.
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
    // Index 8 is the `commit work;` of section 200, so the failing insert lands after `create
    // table S200`, inside that section.
    script.insert(8, QStringLiteral("insert into NO_SUCH_TABLE values (1);"));
    messages.queueAnswers({UserMessages::Answer::Yes});
    // The queued Yes answers the single question, so the failing statement is skipped and the run
    // goes on through section 300.
    UpgradeSchema(*database, script, 300, messages);
    ASSERT_TRUE(database->isOpen());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, UserMessages::Icon::Error);
    EXPECT_EQ(messages.shown()[0].buttons, UserMessages::Buttons::YesNo);
    // The question quotes the statement without its `;`, between `\r\r` separators.
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Došlo k chybě při updgradu DB!\r\rinsert into NO_SUCH_TABLE values "
                             "(1)\r\rIgnorovat?"));
    EXPECT_TRUE(tableExists(QStringLiteral("S300")));
    EXPECT_EQ(CurrentSchemaVersion(*database), 300);
}

TEST_F(SchemaUpgradeTest, FailingStatementNotSkippedRollsBackAndClosesTheConnection) {
    prepareAt(100);
    QStringList script = ThreeSections;
    // Index 12 is the row insert after section 300's `commit work;`, so S200 and S300 are already
    // committed when the failure comes.
    script.insert(12, QStringLiteral("insert into NO_SUCH_TABLE values (1);"));
    messages.queueAnswers({UserMessages::Answer::No});
    UpgradeSchema(*database, script, 300, messages);
    EXPECT_FALSE(database->isOpen());
    // The first message is the Yes/No question answered No. The second is an Ok-only report that
    // names the failing statement.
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
    // The recorded version stays at 100, because it is written only after a run that completes.
    EXPECT_EQ(CurrentSchemaVersion(*database), 100);
}

TEST_F(SchemaUpgradeTest, SyntaxErrorRunsNothingAndClosesTheConnection) {
    prepareAt(100);
    QStringList script = ThreeSections;
    // The unclosed quote makes the whole script fail validation, so no section runs: S200 is
    // absent and the version stays 100.
    script << QStringLiteral("insert into S300 values ('unterminated);");
    UpgradeSchema(*database, script, 300, messages);
    EXPECT_FALSE(database->isOpen());
    ASSERT_EQ(messages.shown().size(), 1u);
    // This report has no icon and no question, and the connection ends closed.
    EXPECT_EQ(messages.shown()[0].icon, UserMessages::Icon::None);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Update DB script contains errors!"));
    EXPECT_FALSE(tableExists(QStringLiteral("S200")));
    EXPECT_EQ(CurrentSchemaVersion(*database), 100);
}

TEST(UpgradeScriptLinesTest, MarkerNumberIsTheSecondWordBetweenBrackets) {
    const QStringList script = {QStringLiteral("x"), QStringLiteral("--ver__[ 5 ]"),
                                QStringLiteral("a;"), QStringLiteral("/*ver__[10]*/"),
                                QStringLiteral("b;")};
    // The result starts at the marker line of the first section above the current version. "x"
    // before the first marker is never returned. Current version 0 starts at `--ver__[ 5 ]` (index
    // 1), and 5 starts at `ver__[10]` (index 3).
    EXPECT_EQ(UpgradeScriptLines(script, 0), script.mid(1));
    EXPECT_EQ(UpgradeScriptLines(script, 5), script.mid(3));
    // With the current version at the last marker there is nothing left to return.
    EXPECT_EQ(UpgradeScriptLines(script, 10), QStringList());
    // A marker whose number does not parse throws instead of being skipped.
    EXPECT_THROW(UpgradeScriptLines({QStringLiteral("ver__[abc]")}, 0), DbError);
}

TEST(UpgradeScriptLinesTest, ScriptVersionIsItsLastSection) {
    EXPECT_EQ(ScriptSchemaVersion(ThreeSections), 300);
    // A script without any marker has version 0.
    EXPECT_EQ(ScriptSchemaVersion({QStringLiteral("create table X (Y integer);")}), 0);
    EXPECT_THROW(ScriptSchemaVersion({QStringLiteral("/*ver__[x1]*/")}), DbError);
    // This build ships a schema step ahead of its file version.
    EXPECT_EQ(ScriptSchemaVersion(BuiltInUpgradeScript()), 90009);
    EXPECT_EQ(BuiltInSchemaVersion(), 90009);
}

// The built-in script on a database that the previous program version made
// (and used): it comes out like a database made by this version, its data kept.
class BuiltInUpgradeTest : public ::testing::Test {
protected:
    // The script as the previous version shipped it: up to its 90000 section.
    static QStringList previousVersionScript() {
        // Keeps everything before the first line with `ver__[90001]`, which is the 90000 section
        // and all earlier ones. Without such a line the whole script is returned.
        const QStringList script = BuiltInUpgradeScript();
        QStringList lines;
        for (const QString& line : script) {
            if (line.contains(QLatin1String("ver__[90001]")))
                break;
            lines << line;
        }
        return lines;
    }

    void exec(Database& database, const QString& sql, const QVariantMap& params = {}) {
        // Runs on the default transaction without committing; callers commit when they need to.
        Statement st(database, database.defaultTransaction());
        st.setSql(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            st.setParam(it.key(), it.value());
        st.execute();
    }
    QVariant scalar(Database& database, const QString& sql, const QVariantMap& params = {}) {
        Statement st(database, database.defaultTransaction());
        st.setSql(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            st.setParam(it.key(), it.value());
        st.execute();
        // Returns a null `QVariant` when there is no row. Also used with `insert ... returning` to
        // read the new ID.
        return st.eof() ? QVariant() : st.value(0);
    }
    QVariantMap call(Database& database, const QString& procedure, const QVariantMap& params) {
        StoredProc sp(database, database.defaultTransaction());
        sp.setProcedureName(procedure);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            sp.setParam(it.key(), it.value());
        // Only the given inputs are set, and every output parameter is collected by name.
        sp.execProc();
        QVariantMap out;
        for (const QString& name : sp.outputNames())
            out.insert(name, sp.param(name));
        return out;
    }

    // The schema as text lines: columns with their types, procedure parameters,
    // and the sources of procedures and triggers.
    QStringList schema(Database& database) {
        Query q(database, database.defaultTransaction());
        // One text line per user column, procedure parameter, procedure, trigger and index.
        // Sorting by that text makes two databases comparable line by line, whatever order their
        // objects were created in. A column line holds type, length, character set, collation and
        // not-null flag, with -1 or 0 where a value is null.
        q.setSql(QStringLiteral(
            "select 'column ' || trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) "
            "  || ' ' || f.rdb$field_type || ' ' || coalesce(f.rdb$character_length, "
            "f.rdb$field_length) || ' ' || coalesce(f.rdb$character_set_id, -1) || ' ' "
            "  || coalesce(rf.rdb$collation_id, f.rdb$collation_id, -1) || ' ' "
            "  || coalesce(rf.rdb$null_flag, 0) "
            "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "where rf.rdb$system_flag = 0 "
            "union all "
            "select 'parameter ' || trim(pp.rdb$procedure_name) || '.' || "
            "trim(pp.rdb$parameter_name) || ' ' || pp.rdb$parameter_type || ' ' || "
            "pp.rdb$parameter_number || ' ' || f.rdb$field_type || ' ' || "
            "coalesce(f.rdb$character_length, f.rdb$field_length) "
            "from rdb$procedure_parameters pp join rdb$fields f on f.rdb$field_name = "
            "pp.rdb$field_source where pp.rdb$system_flag = 0 "
            "union all "
            "select 'procedure ' || trim(rdb$procedure_name) || ' ' || "
            "cast(rdb$procedure_source as varchar(32000)) from rdb$procedures "
            "where rdb$system_flag = 0 "
            "union all "
            "select 'trigger ' || trim(rdb$trigger_name) || ' ' || rdb$trigger_type || ' ' || "
            "coalesce(rdb$trigger_inactive, 0) || ' ' || "
            "cast(rdb$trigger_source as varchar(32000)) from rdb$triggers "
            "where rdb$system_flag = 0 "
            "union all "
            "select 'index ' || trim(rdb$index_name) || ' ' || trim(rdb$relation_name) "
            "from rdb$indices where rdb$system_flag = 0 "
            "order by 1"));
        q.open();
        QStringList lines;
        // After `open` the first row is current. `isEmpty` skips an empty result, and `next` moves
        // on until it returns false.
        for (bool ok = !q.isEmpty(); ok; ok = q.next())
            lines << q.value(0).toString();
        database.defaultTransaction().commit();
        return lines;
    }

    testsupport::TempFolder folder;
    util::RecordingUserMessages messages;
};

// The engine keeps what it compiled before the upgrade changed the tables: an
// order made right after the upgrade, on the same connection, must take the
// defaults of the columns the upgrade added.
TEST_F(BuiltInUpgradeTest, AnOrderMadeRightAfterTheUpgradeTakesTheNewColumnsDefaults) {
    auto old = testsupport::createEmptyDatabase(folder.path(QStringLiteral("orders.fdb")));
    // Builds a database as the previous version left it, at version 90000.
    UpgradeSchema(*old, previousVersionScript(), 90000, messages);
    ASSERT_TRUE(old->isOpen()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const int account =
        scalar(*old, QStringLiteral("insert into USER_REMOTE (LOGIN) values ('u') returning ID"))
            .toInt();
    const QVariantMap order = {{"POZN", QStringLiteral("před")},
                               {"USER_REMOTE_ID", account},
                               {"NEEVIDOVAT", 0}};
    // The order goes through `OBJEDNAVKA_I` on this connection before the upgrade.
    call(*old, QStringLiteral("OBJEDNAVKA_I"), order); // the previous version made an order
    old->defaultTransaction().commit();

    UpgradeSchema(*old, BuiltInUpgradeScript(), BuiltInSchemaVersion(), messages);
    ASSERT_TRUE(old->isOpen()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The same call on the same connection after the upgrade. Its row must get the new column's
    // default.
    const int made = call(*old, QStringLiteral("OBJEDNAVKA_I"), order).value("ID").toInt();
    // `coalesce(..., -1)` makes a missing default show as -1 rather than as 0.
    EXPECT_EQ(scalar(*old, QStringLiteral("select coalesce(POCET_ZMEN, -1) from OBJEDNAVKA "
                                          "where ID = :id"),
                     {{"id", made}})
                  .toInt(),
              0);
}

// Builds a database with the previous script and writes data through its procedures. The test then
// upgrades it with the built-in script and compares its schema with a freshly made one. It checks
// that the data, the flags and the wider texts all hold, and that a second upgrade does nothing.
TEST_F(BuiltInUpgradeTest, DatabaseOfThePreviousVersionUpgradesCleanlyAndKeepsItsData) {
    auto old = testsupport::createEmptyDatabase(folder.path(QStringLiteral("old.fdb")));
    UpgradeSchema(*old, previousVersionScript(), 90000, messages);
    ASSERT_TRUE(old->isOpen()) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(CurrentSchemaVersion(*old), 90000);

    // Data the previous version wrote.
    const int account =
        scalar(*old, QStringLiteral("insert into USER_REMOTE (LOGIN) values ('u') returning ID"))
            .toInt();
    call(*old, QStringLiteral("FAKTURA_IU"),
         {{"ID_FAKTURA", 1},
          {"DOKLAD", QStringLiteral("FA-1")},
          {"DATUM_F", QDateTime(QDate(2026, 1, 5), QTime(0, 0))},
          {"DATUM_SPL", QDateTime(QDate(2026, 1, 19), QTime(0, 0))},
          {"DATUM_ZAPL", QVariant()},
          {"SUMA_DPH", 100},
          {"SUMA_UHR", 0},
          {"DOBROPIS", 0},
          {"USER_REMOTE_ID", account}});
    exec(*old, QStringLiteral("insert into F_SAVES (ID, KOD_UZIV, NAME, SADA) "
                              "values (5, 1, 'DEFAULT', 1)"));
    call(*old, QStringLiteral("CIS_OBJTYP_IU"),
         {{"KOD_OBJTYP", QStringLiteral("OB")}, {"TYPOBJ", QStringLiteral("Na objednávku")}});
    call(*old, QStringLiteral("CIS_OBJTYP_IU"),
         {{"KOD_OBJTYP", QStringLiteral("SK")}, {"TYPOBJ", QStringLiteral("Skladem")}});
    exec(*old, QStringLiteral("update CIS_OBJTYP set NA_OBJEDNAVKU = 1 where KOD_OBJTYP = 'SK'"));
    old->defaultTransaction().commit();

    // Clearing leaves only the messages of the upgrade for the check below.
    messages.clear();
    UpgradeSchema(*old, BuiltInUpgradeScript(), BuiltInSchemaVersion(), messages);
    ASSERT_TRUE(old->isOpen()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(CurrentSchemaVersion(*old), BuiltInSchemaVersion());

    // The same schema as a database this version makes from nothing.
    auto fresh = testsupport::openSchemaDatabase(folder.path(QStringLiteral("fresh.fdb")));
    const QStringList upgraded = schema(*old);
    // An upgraded database must produce exactly the same schema lines as one created at this
    // version.
    EXPECT_EQ(upgraded, schema(*fresh));
    // (VARCHAR is field type 37.)
    EXPECT_EQ(upgraded.filter(QStringLiteral("column FAKTURA.DOKLAD 37 80 ")).size(), 1)
        << upgraded.filter(QStringLiteral("FAKTURA.DOKLAD")).join(QLatin1Char('|')).toStdString();

    // The data are still there, the stored document number without its padding.
    EXPECT_EQ(scalar(*old, QStringLiteral("select DOKLAD || '|' from FAKTURA where ID_FAKTURA = 1"))
                  .toString(),
              QStringLiteral("FA-1|"));
    EXPECT_EQ(scalar(*old, QStringLiteral("select NAME from F_SAVES where ID = 5")).toString(),
              QStringLiteral("DEFAULT"));
    // Flags stored before stay: the server's scripts may have set them.
    EXPECT_EQ(scalar(*old, QStringLiteral("select NA_OBJEDNAVKU from CIS_OBJTYP "
                                          "where KOD_OBJTYP = 'OB'"))
                  .toInt(),
              1);
    // Updating SK through the procedure must keep its flag at 1 rather than reset it.
    call(*old, QStringLiteral("CIS_OBJTYP_IU"),
         {{"KOD_OBJTYP", QStringLiteral("SK")}, {"TYPOBJ", QStringLiteral("Skladové zboží")}});
    EXPECT_EQ(scalar(*old, QStringLiteral("select NA_OBJEDNAVKU from CIS_OBJTYP "
                                          "where KOD_OBJTYP = 'SK'"))
                  .toInt(),
              1);
    // Longer texts now fit.
    const QString doklad = QStringLiteral("FV/2026/%1").arg(QString(60, QLatin1Char('0')));
    call(*old, QStringLiteral("FAKTURA_IU"),
         {{"ID_FAKTURA", 1},
          {"DOKLAD", doklad},
          {"DATUM_F", QDateTime(QDate(2026, 1, 5), QTime(0, 0))},
          {"DATUM_SPL", QDateTime(QDate(2026, 1, 19), QTime(0, 0))},
          {"DATUM_ZAPL", QVariant()},
          {"SUMA_DPH", 100},
          {"SUMA_UHR", 0},
          {"DOBROPIS", 0},
          {"USER_REMOTE_ID", account}});
    EXPECT_EQ(scalar(*old, QStringLiteral("select DOKLAD from FAKTURA where ID_FAKTURA = 1"))
                  .toString(),
              doklad);

    // A later start finds nothing to do.
    old->defaultTransaction().commit();
    UpgradeSchema(*old, BuiltInUpgradeScript(), BuiltInSchemaVersion(), messages);
    EXPECT_TRUE(messages.shown().empty());
    // Two rows: one from preparing at 90000 and one from the upgrade. The second run adds none.
    EXPECT_EQ(scalar(*old, QStringLiteral("select count(*) from VERSIONS")).toInt(), 2);
}

} // namespace
