// The offline update between two real database files: a source made from the
// schema template and filled with a small catalog, copied into a local one.

#include "sync/OfflineUpdate.h"

#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/TransactionScope.h"
#include "support/QtPrinters.h"
#include "support/TestDatabase.h"
#include "util/ChangeNotifications.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace synchro;

namespace {

// Counts what the copy reports.
struct CountingProgress : OfflineProgress {
    // Each call opens one stage of the copy (a table, or the deletions): it counts the stage and
    // adds the rows that stage is about to handle, so a test can check that the steps reported
    // match what was announced.
    void begin(int rows) override {
        ++tables;
        announced += rows;
    }
    void step() override { ++steps; }
    // These are the number of begin calls, the sum of their row counts, and the number of step
    // calls. All start at zero because each Run gets a fresh counter.
    int tables = 0;
    int announced = 0;
    int steps = 0;
};

// Runs one SQL statement in a transaction and scope of its own, so each setup write is kept apart
// from the others and from any transaction the code under test opens.
void execute(db::Database& database, const QString& sql) {
    db::Transaction transaction(database);
    db::TransactionScope scope(transaction);
    db::Statement statement(database, transaction);
    statement.setSql(sql);
    statement.execute();
}

// Every row of a query as one line of text, in the query's order.
QStringList rows(db::Database& database, const QString& sql) {
    // A read-only transaction is enough, since the helper only selects.
    db::Transaction transaction(database, db::TransactionKind::ReadOnlyCommitted);
    db::TransactionScope scope(transaction);
    db::Statement query(database, transaction);
    query.setSql(sql);
    QStringList lines;
    for (query.execute(); !query.eof(); query.next()) {
        QStringList values;
        // No column count is asked for. The loop reads index after index until value throws, which
        // marks the first index past the last column.
        for (int i = 0;; ++i) {
            QVariant value;
            try {
                value = query.value(i);
            } catch (const std::exception&) {
                break;
            }
            // Nulls become "<null>" so they differ from empty text. Byte arrays become lowercase
            // hex, so the goods photo compares as text: the six bytes written for goods 1 come out
            // as the hex string the copy test searches for.
            values << (value.isNull() ? QStringLiteral("<null>")
                                      : value.typeId() == QMetaType::QByteArray
                                            ? QString::fromLatin1(value.toByteArray().toHex())
                                            : value.toString());
        }
        // Columns are joined with '|'; the price list B02 with its null description gives
        // "B02|<null>".
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

// The catalog as the copy must leave it, table by table.
const QStringList CatalogQueries = {
    QStringLiteral("select KOD_CEN, POPIS from CIS_CENIK order by 1"),
    QStringLiteral("select ID, POPIS, SKUPINA, PORADI from CIS_DZ order by 1"),
    QStringLiteral("select ID, DZ1_ID, DZ2_ID, DZ3_ID, DZ4_ID from CIS_DRUH order by 1"),
    QStringLiteral("select KOD_OBJTYP, TYPOBJ, NA_OBJEDNAVKU from CIS_OBJTYP order by 1"),
    QStringLiteral("select KOD_VYR, NAZEV, AKTIVA from VYROBCE order by 1"),
    QStringLiteral("select KOD_ZBO, NAZEV, NAZEV_DOPL, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, "
                   "BALENI1, AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_PRI, FOTO from ZBOZI order by 1"),
    QStringLiteral("select ID, KOD_ZBO, KOD_ZBO_NAHR, POZNAMKA from ZBOZI_NAHR order by 1"),
};

// Collects the rows of all catalog tables in a fixed order, with a "--" line after each table so
// rows cannot slide from one table into the next unnoticed. It returns std::string so a failed
// comparison prints the whole text.
std::string catalog(db::Database& database) {
    QStringList all;
    for (const QString& sql : CatalogQueries)
        all << rows(database, sql) << QStringLiteral("--");
    return all.join(QLatin1Char('\n')).toStdString();
}

// Writes one goods row through the ZBOZI_IU procedure. The fixed codes match rows makeSource
// inserts first: manufacturer 1, order type SK, kind 5 and price list A01. Fields derived from kod
// keep the rows distinct: for kod 1, VOLNO is 1, CENA 12.5 and KOD_PRI "P-1", as in the row the
// copy test expects.
void writeGoods(db::Database& database, int kod, const QString& nazev, const QVariant& dopl,
                const QVariant& foto) {
    db::Transaction transaction(database);
    db::TransactionScope scope(transaction);
    db::StoredProc procedure(database, transaction);
    procedure.setProcedureName(QStringLiteral("ZBOZI_IU"));
    procedure.setParam(QStringLiteral("KOD_ZBO"), kod);
    procedure.setParam(QStringLiteral("NAZEV"), nazev);
    procedure.setParam(QStringLiteral("NAZEV_DOPL"), dopl);
    procedure.setParam(QStringLiteral("KOD_VYR"), 1);
    procedure.setParam(QStringLiteral("KOD_OBJTYP"), QStringLiteral("SK"));
    procedure.setParam(QStringLiteral("KOD_DRU"), 5);
    procedure.setParam(QStringLiteral("KOD_CEN"), QStringLiteral("A01"));
    procedure.setParam(QStringLiteral("KOD_CSK"), QStringLiteral("CS"));
    procedure.setParam(QStringLiteral("BALENI1"), 10);
    procedure.setParam(QStringLiteral("AKTIVA"), 1);
    procedure.setParam(QStringLiteral("VOLNE"), 1);
    // kod 3 gives 3; kod 7 would give 0.
    procedure.setParam(QStringLiteral("VOLNO"), kod % 7);
    procedure.setParam(QStringLiteral("CENA"), 12.5 * kod);
    procedure.setParam(QStringLiteral("KOD_DPH"), 21);
    procedure.setParam(QStringLiteral("IS_FOTO"), 1);
    procedure.setParam(QStringLiteral("KOD_PRI"), QStringLiteral("P-%1").arg(kod));
    procedure.setParam(QStringLiteral("FOTO"), foto);
    procedure.execProc();
}

// Sets the catalog date of the row with ID_CIS_AKT 1. An empty date writes SQL null and any other
// is quoted as a literal, so "" gives "set DATUM_REMOTE=null". With no account in the where
// clause, row 1 of every account changes.
void setCatalogDate(db::Database& database, const QString& date) {
    execute(database, QStringLiteral("update AKTUALIZACE set DATUM_REMOTE=%1 where ID_CIS_AKT=1")
                          .arg(date.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + date + QLatin1Char('\'')));
}

// Gives each test a fresh local schema database and counters of the change notifications emitted
// by the code under test.
class OfflineUpdateTest : public ::testing::Test {
protected:
    // The counters are connected before any OfflineUpdate gets the notifier, so no signal is
    // missed. folder, localFile and sourceFile are already built when local is opened from its
    // path.
    OfflineUpdateTest() {
        QObject::connect(&changes, &util::ChangeNotifications::catalogChanged, [this] { ++catalogAnnounced; });
        QObject::connect(&changes, &util::ChangeNotifications::updateDatesChanged, [this] { ++datesAnnounced; });
        local = testsupport::openSchemaDatabase(localFile);
    }

    // A source database with a small catalog and the given catalog date of
    // account 1 (none when empty); more lets a test change it before it closes.
    void makeSource(const QString& date, const std::function<void(db::Database&)>& more = {}) {
        // Built from the schema template at sourceFile; a test that makes a second source removes
        // the old file first.
        auto source = testsupport::openSchemaDatabase(sourceFile);
        execute(*source, QStringLiteral("insert into CIS_CENIK (KOD_CEN, POPIS) values ('A01', 'Ceník A')"));
        execute(*source, QStringLiteral("insert into CIS_CENIK (KOD_CEN, POPIS) values ('B02', null)"));
        // Code lists go in before goods. The first DZ column of kind 5 names category 3, and
        // writeGoods refers to manufacturer 1, order type SK, kind 5 and price list A01.
        execute(*source, QStringLiteral("insert into CIS_DZ values (3, 'Výplně', 1, 2)"));
        execute(*source, QStringLiteral("insert into CIS_DRUH values (5, 3, null, null, null)"));
        execute(*source, QStringLiteral("execute procedure CIS_OBJTYP_IU('SK', 'Na objednávku')"));
        execute(*source, QStringLiteral("insert into VYROBCE values (1, 'Dentix', 1)"));
        execute(*source, QStringLiteral("insert into VYROBCE values (2, 'Žluťoučký kůň', 0)"));
        // The three goods cover a six-byte photo with a zero byte inside, a goods with null
        // supplement and photo, and one with text only, so both nulls and binary values get
        // copied.
        writeGoods(*source, 1, QStringLiteral("Kompozit A2"), QStringLiteral("4 g"), QByteArray("\x89PNG\x00\x01", 6));
        writeGoods(*source, 2, QStringLiteral("Vrták"), QVariant(), QVariant());
        writeGoods(*source, 3, QStringLiteral("Rukavice L"), QStringLiteral("100 ks"), QVariant());
        // The doubled quote is an escaped single quote in SQL, so the copied note contains quotes.
        execute(*source, QStringLiteral("insert into ZBOZI_NAHR values (7, 1, 3, 'Náhrada ''jiná''')"));
        setCatalogDate(*source, date);
        if (more)
            more(*source);
        // Closed before the test hands the same file to ChooseSource.
        source->forceClose();
    }

    // A throwaway OfflineUpdate without a notifier, used only to read the local date.
    QString localDate() { return OfflineUpdate(*local, nullptr).LocalDate(); }

    // Declared first, so it is built before the paths taken from it and destroyed after the local
    // database that lives in it.
    testsupport::TempFolder folder;
    QString localFile = folder.path(QStringLiteral("local.fdb"));
    QString sourceFile = folder.path(QStringLiteral("source.fdb"));
    std::unique_ptr<db::Database> local;
    util::ChangeNotifications changes;
    int catalogAnnounced = 0;
    int datesAnnounced = 0;
};

// The source's date decides: it must be later than the local one (to the
// second) or the local catalog must have none. A refused source is closed.
TEST_F(OfflineUpdateTest, TheSourceMustBeNewerThanTheLocalCatalog) {
    // source and local are catalog dates, and an empty one means none. shown is the source date
    // ChooseSource must report, and refusal is the text it must give, empty when the source is
    // accepted.
    struct Case {
        const char* source;
        const char* local;
        bool accepted;
        const char* shown;
        const char* refusal;
    };
    // Rows three and four differ by one second of the source, which alone decides between
    // accepting and refusing. The second row compares a date without time against a local date
    // with time. The last two refuse a dateless source whether or not the local catalog has a
    // date.
    const Case cases[] = {
        {"10.12.2026 10:00:00", "", true, "10.12.2026 10:00:00", ""},
        {"10.12.2026", "01.12.2026 08:30:00", true, "10.12.2026", ""},
        {"10.12.2026 10:00:01", "10.12.2026 10:00:00", true, "10.12.2026 10:00:01", ""},
        {"10.12.2026 10:00:00", "10.12.2026 10:00:00", false, "10.12.2026 10:00:00",
         "Zdrojová databáze je starší než aktualní!"},
        {"01.12.2026", "10.12.2026", false, "01.12.2026", "Zdrojová databáze je starší než aktualní!"},
        {"", "10.12.2026", false, "", "Zdrojová databáze není aktualizovaná!"},
        {"", "", false, "", "Zdrojová databáze není aktualizovaná!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + c.local);
        // Each case builds its source anew from the template.
        QFile::remove(sourceFile);
        makeSource(QString::fromUtf8(c.source));
        setCatalogDate(*local, QString::fromUtf8(c.local));
        OfflineUpdate update(*local, &changes);
        // A missing local date is reported as the text "null".
        EXPECT_EQ(update.LocalDate(), *c.local ? QString::fromUtf8(c.local) : QStringLiteral("null"));
        const OfflineUpdate::Choice choice = update.ChooseSource(sourceFile);
        EXPECT_EQ(choice.accepted, c.accepted);
        EXPECT_EQ(choice.sourceDate, QString::fromUtf8(c.shown));
        EXPECT_EQ(choice.refusal, QString::fromUtf8(c.refusal));
        // A source stays open only when it is accepted; a refused one is closed at once.
        EXPECT_EQ(update.SourceOpen(), c.accepted);
    }
}

// A file that is no database, and a database of another schema version, are
// told apart in Czech; nothing is open afterwards and neither file changed.
TEST_F(OfflineUpdateTest, AFileThatIsNoSourceIsRefusedAndNothingChanges) {
    // Twenty bytes repeated 300 times make a 6000-byte text file that is no database.
    const QByteArray text = QByteArray("Toto neni databaze.\n").repeated(300);
    {
        QFile file(sourceFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A snapshot of the local catalog, compared at the end to show that the refusals wrote
    // nothing.
    const std::string before = catalog(*local);
    OfflineUpdate update(*local, &changes);
    try {
        update.ChooseSource(sourceFile);
        // Reached only if ChooseSource returned. An exception of another type would escape the
        // catch and fail the test.
        ADD_FAILURE() << "a text file was taken for a source";
    } catch (const OfflineUpdateError& error) {
        // Only the start is checked, so the message may carry details after the file name.
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(
            QStringLiteral("Soubor „%1“ nelze otevřít jako zdrojovou databázi").arg(sourceFile)))
            << error.what();
    }
    EXPECT_FALSE(update.SourceOpen());
    // The refused file is read back whole to show its bytes are as they were.
    QFile file(sourceFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
    file.close();

    QFile::remove(sourceFile);
    // A proper source with a date, but with one more VERSIONS row numbered one above the highest,
    // so its schema version differs.
    makeSource(QStringLiteral("10.12.2026"), [](db::Database& source) {
        execute(source, QStringLiteral("insert into VERSIONS (VER, DATUM) select max(VER) + 1, 'now' from VERSIONS"));
    });
    // The same OfflineUpdate is used again after its first refusal.
    try {
        update.ChooseSource(sourceFile);
        ADD_FAILURE() << "a source of another schema version was taken";
    } catch (const OfflineUpdateError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Zdrojová databáze má jinou verzi")))
            << error.what();
    }
    EXPECT_FALSE(update.SourceOpen());
    EXPECT_EQ(catalog(*local), before);
    // The local date was never set, so it is still "null".
    EXPECT_EQ(update.LocalDate(), QStringLiteral("null"));
}

// The local catalog ends equal to the source's: existing rows rewritten, new
// ones added, local goods the source lacks deleted; every account gets the
// source's date, the categories' date stays, and the source is closed.
TEST_F(OfflineUpdateTest, TheCopyMakesTheLocalCatalogEqualToTheSource) {
    // The source catalog date has a time part.
    makeSource(QStringLiteral("10.12.2026 10:15:00"));
    // A second account shows that the copy dates every account, not just account 1.
    execute(*local, QStringLiteral("insert into USER_REMOTE (ID, LOGIN) values (2, 'druhy')"));
    // The local row A01 has another description, which the source's must overwrite.
    execute(*local, QStringLiteral("insert into CIS_CENIK (KOD_CEN, POPIS) values ('A01', 'Starý')"));
    // Goods 1 exists locally with a different name, supplement and photo, so an existing row must
    // be rewritten. Goods 900 exists only locally and must be deleted.
    writeGoods(*local, 1, QStringLiteral("Starý název"), QStringLiteral("x"), QByteArray("old"));
    writeGoods(*local, 900, QStringLiteral("Jen místní"), QVariant(), QVariant());
    // No account filter, so rows 1 and 7 of both accounts get the older date; row 7 must keep it
    // after the copy.
    execute(*local, QStringLiteral("update AKTUALIZACE set DATUM_REMOTE='01.12.2026' where ID_CIS_AKT in (1, 7)"));

    OfflineUpdate update(*local, &changes);
    ASSERT_TRUE(update.ChooseSource(sourceFile).accepted);
    CountingProgress progress;
    update.Run(progress);

    EXPECT_FALSE(update.SourceOpen());
    // Reopened after Run, which closed it, to read the catalog the local one must now equal.
    auto source = std::make_unique<db::Database>();
    source->open(testsupport::embedded(sourceFile));
    const std::string expected = catalog(*source);
    EXPECT_EQ(catalog(*local), expected);
    // Finding the goods 1 row with its photo in hex shows binary data took part in the comparison.
    EXPECT_NE(expected.find("\n1|Kompozit A2|4 g|1|SK|5|A01|CS|10|1|1|1|12.5|21|P-1|89504e470001\n"),
              std::string::npos)
        << expected;
    // For both accounts, only catalog row 1 takes the source date and gains a local date. Row 7
    // keeps its older remote date and still has no local date.
    EXPECT_EQ(rows(*local, QStringLiteral("select ID_UR, ID_CIS_AKT, DATUM_REMOTE, DATUM_LOCAL is not null "
                                          "from AKTUALIZACE where ID_CIS_AKT in (1, 7) order by 1, 2")),
              (QStringList{QStringLiteral("1|1|2026-12-10T10:15:00.000|true"),
                           QStringLiteral("1|7|2026-12-01T00:00:00.000|false"),
                           QStringLiteral("2|1|2026-12-10T10:15:00.000|true"),
                           QStringLiteral("2|7|2026-12-01T00:00:00.000|false")}));
    // Seven tables, then the goods to delete; a step per row.
    EXPECT_EQ(progress.tables, 8);
    EXPECT_EQ(progress.steps, progress.announced);
    // The announced rows are 2 price lists, 1 category, 1 kind, 1 order type, 2 manufacturers, 3
    // goods and 1 replacement, plus goods 900 to delete: 12 in all.
    EXPECT_EQ(progress.announced, 2 + 1 + 1 + 1 + 2 + 3 + 1 + 1);
    EXPECT_EQ(catalogAnnounced, 1);
    EXPECT_EQ(datesAnnounced, 1);
    // The source's date is now the local catalog date.
    EXPECT_EQ(update.LocalDate(), QStringLiteral("10.12.2026 10:15:00"));
}

// A source row the local procedure refuses ends the copy: everything written
// before it is rolled back, the date stays, the failure names the row, and the
// source is closed.
TEST_F(OfflineUpdateTest, AFailureRollsTheWholeCopyBack) {
    // The source's schema is loosened so goods 3 can hold a null manufacturer, which the local
    // ZBOZI_IU refuses.
    makeSource(QStringLiteral("10.12.2026"), [](db::Database& source) {
        execute(source, QStringLiteral("alter table ZBOZI alter KOD_VYR drop not null"));
        execute(source, QStringLiteral("update ZBOZI set KOD_VYR = null where KOD_ZBO = 3"));
    });
    // A local-only goods that a finished copy would delete; its survival shows the rollback.
    writeGoods(*local, 900, QStringLiteral("Jen místní"), QVariant(), QVariant());
    const std::string before = catalog(*local);

    OfflineUpdate update(*local, &changes);
    ASSERT_TRUE(update.ChooseSource(sourceFile).accepted);
    CountingProgress progress;
    try {
        update.Run(progress);
        ADD_FAILURE() << "the refused row went unnoticed";
    } catch (const std::exception& error) {
        // The failure text ends with a carriage return and the procedure call with the failing
        // key, goods 3.
        EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith(QStringLiteral("\rZBOZI_IU(KOD_ZBO:3)"))) << error.what();
    }
    // The code lists hold 7 rows (2+1+1+1+2), so more than 5 steps means real writes were undone.
    EXPECT_GT(progress.steps, 5); // the code lists had been written
    EXPECT_FALSE(update.SourceOpen());
    EXPECT_EQ(catalog(*local), before);
    EXPECT_EQ(update.LocalDate(), QStringLiteral("null"));
    // A failed copy sends no catalog notification.
    EXPECT_EQ(catalogAnnounced, 0);
}

} // namespace
