// The local schema (upgrade script) seen through the data layer: procedures,
// triggers, computed columns and constraints on a real embedded database.

#include "accounts/LocalLogin.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "platform/Secrets.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace db;

namespace {

using Params = QVariantMap; // parameter name -> value (invalid QVariant = NULL)
using Row = QVariantMap;    // field name (upper case) -> value
using Rows = QList<Row>;

// An invalid QVariant stands for SQL NULL, both as a parameter and as an expected value. same()
// matches it only with another invalid value.
const QVariant Null;

// Used in failure messages and traces. Byte arrays are shown in hex so pictures with unprintable
// bytes stay readable.
std::string show(const QVariant& v) {
    if (!v.isValid())
        return "NULL";
    if (v.typeId() == QMetaType::QByteArray)
        return "bytes(" + v.toByteArray().toHex().toStdString() + ")";
    return v.toString().toStdString();
}

// Bool counts as a number, so a flag read back as a small integer matches an expected 1 or 0 in
// same().
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Equality of a value read from the database with an expected one: numbers by
// value, texts trimmed (CHAR columns), nulls only with nulls.
::testing::AssertionResult same(const QVariant& actual, const QVariant& expected) {
    // Two nulls are equal, and a null never equals a value. Numbers are compared as doubles within
    // 1e-9, so a column read as a long long 5 matches an int 5, and 12.5 matches a numeric column.
    // If either side is a date-time, both are converted to one. Byte arrays must match exactly.
    // Anything else is compared as trimmed text, so a padded CHAR value such as "A01 " matches
    // "A01".
    bool equal;
    if (!actual.isValid() || !expected.isValid())
        equal = actual.isValid() == expected.isValid();
    else if (isNumber(actual) && isNumber(expected))
        equal = std::abs(actual.toDouble() - expected.toDouble()) < 1e-9;
    else if (actual.typeId() == QMetaType::QDateTime || expected.typeId() == QMetaType::QDateTime)
        equal = actual.toDateTime() == expected.toDateTime();
    else if (actual.typeId() == QMetaType::QByteArray && expected.typeId() == QMetaType::QByteArray)
        equal = actual.toByteArray() == expected.toByteArray();
    else
        equal = actual.toString().trimmed() == expected.toString().trimmed();
    if (equal)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << show(actual) << ", expected " << show(expected);
}

// Local date-time at the given time, midnight by default. The tests pass dates relative to today
// so they do not age.
QDateTime at(const QDate& day, const QTime& time = QTime(0, 0)) {
    return QDateTime(day, time);
}
QDate today() {
    return QDate::currentDate();
}

class SchemaTest : public ::testing::Test {
protected:
    // The tests rely on this schema database already holding account ID 1 and the local user admin
    // with ID 1.
    void SetUp() override {
        database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("schema.fdb")));
    }

    // All helpers work in the database's default transaction. Each helper sees the others'
    // uncommitted work, and no test here commits.
    Transaction& tr() { return database->defaultTransaction(); }

    // Binds by name. An invalid value binds SQL NULL.
    static void bind(SqlObject& sql, const Params& params) {
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            sql.setParam(it.key(), it.value());
    }

    void exec(const QString& sql, const Params& params = {}) {
        Statement st(*database, tr());
        st.setSql(sql);
        bind(st, params);
        st.execute();
    }

    // First field of the first row (null when there is no row).
    QVariant scalar(const QString& sql, const Params& params = {}) {
        Statement st(*database, tr());
        st.setSql(sql);
        bind(st, params);
        st.execute();
        // With no row, the result is an invalid QVariant, which same() treats as NULL.
        return st.eof() ? QVariant() : st.value(0);
    }

    // A null result converts to 0. itemId() and the ID lookups use this too, so a missing row
    // reads as 0.
    int count(const QString& sql, const Params& params = {}) { return scalar(sql, params).toInt(); }

    // Reads every row of a select into name-to-value maps, under the names the query reports. The
    // loop body runs only for a non-empty result, and it stops when next() returns false.
    Rows rows(const QString& sql, const Params& params = {}) {
        Query q(*database, tr());
        q.setSql(sql);
        bind(q, params);
        q.open();
        Rows result;
        const QStringList names = q.fieldNames();
        for (bool ok = !q.isEmpty(); ok; ok = q.next()) {
            Row row;
            for (const QString& name : names)
                row.insert(name, q.value(name));
            result << row;
        }
        return result;
    }

    // "execute procedure" by name; returns the output parameters.
    Row call(const QString& procedure, const Params& params = {}) {
        // Parameters are set by name. The outputs are read back under every output name the
        // procedure declares, so an output that stays NULL is present as an invalid value.
        StoredProc sp(*database, tr());
        sp.setProcedureName(procedure);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            sp.setParam(it.key(), it.value());
        sp.execProc();
        Row out;
        for (const QString& name : sp.outputNames())
            out.insert(name, sp.param(name));
        return out;
    }

    // The message of the DbError the action throws, empty when it succeeds.
    static std::optional<QString> errorOf(const std::function<void()>& action) {
        // Only DbError is caught. Any other exception leaves the helper and fails the test.
        try {
            action();
        } catch (const DbError& e) {
            return e.message();
        }
        return std::nullopt;
    }

    // A new remote account; its ID comes from the generator.
    int newAccount(const QString& login = QStringLiteral("ucet")) {
        Statement st(*database, tr());
        // The returning clause reads the ID the generator assigned within the same statement.
        st.setSql(QStringLiteral("insert into USER_REMOTE (LOGIN) values (:login) returning ID"));
        st.setParam(QStringLiteral("login"), login);
        st.execute();
        return st.value("ID").toInt();
    }

    // A null JMENO is written as SQL NULL, not as an empty string. HESLO may be Null for a user
    // without a stored value.
    int newLocalUser(int account, const QString& login, const QVariant& heslo,
                     const QString& jmeno = QString()) {
        Statement st(*database, tr());
        st.setSql(QStringLiteral("insert into USER_LOCAL (LOGIN, HESLO, REMOTE_USER_ID, JMENO) "
                                 "values (:login, :heslo, :ur, :jmeno) returning ID"));
        st.setParam(QStringLiteral("login"), login);
        st.setParam(QStringLiteral("heslo"), heslo);
        st.setParam(QStringLiteral("ur"), account);
        st.setParam(QStringLiteral("jmeno"), jmeno.isNull() ? QVariant() : QVariant(jmeno));
        st.execute();
        return st.value("ID").toInt();
    }

    // Every parameter of ZBOZI_IU for goods with the given values.
    static Params goodsParams(int kod, const QString& nazev, double cena, int dph, int volno = 10) {
        // KOD_PRI is derived from the code, so each goods item gets its own value: 1001 gives
        // P1001. With IS_FOTO 0 and FOTO null the picture is left as it was. ZMENENO_VOLNO is not
        // among these, which the catalog test treats as not given.
        return {{"KOD_ZBO", kod},
                {"NAZEV", nazev},
                {"NAZEV_DOPL", "bal. 5 g"},
                {"KOD_VYR", 7},
                {"KOD_OBJTYP", "SK"},
                {"KOD_DRU", 3},
                {"KOD_CEN", "A01"},
                {"KOD_CSK", "01"},
                {"BALENI1", 1},
                {"AKTIVA", 1},
                {"VOLNE", 1},
                {"VOLNO", volno},
                {"CENA", cena},
                {"KOD_DPH", dph},
                {"IS_FOTO", 0},
                {"KOD_PRI", QStringLiteral("P%1").arg(kod)},
                {"FOTO", Null}};
    }

    void putGoods(int kod, const QString& nazev, double cena, int dph, int volno = 10) {
        call("ZBOZI_IU", goodsParams(kod, nazev, cena, dph, volno));
    }

    // An empty Row when the code is not in ZBOZI.
    Row goodsRow(int kod) {
        const Rows r = rows("select * from ZBOZI where KOD_ZBO = :kod", {{"kod", kod}});
        return r.isEmpty() ? Row() : r.first();
    }

    testsupport::TempFolder folder;
    std::unique_ptr<Database> database;
};

// ---------------------------------------------------------------------------
// Functions, accounts, users

TEST_F(SchemaTest, InvlReplacesNullOnly) {
    // rdb$database has a single row, so the select yields exactly one row. invl replaces only a
    // null: 0 and 5 pass through.
    const Rows r = rows("select invl(null, 0) a, invl(5, 0) b, invl(0, 7) c from rdb$database");
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(same(r[0]["A"], 0));
    EXPECT_TRUE(same(r[0]["B"], 5));
    EXPECT_TRUE(same(r[0]["C"], 0)); // 0 is a value, not a null
}

class SchemaAccountTest : public SchemaTest {};

// Reading the generator with an increment of 0 does not advance it. The new ID being one more than
// that reading shows the insert took the generator's next value. The insert also creates seven
// AKTUALIZACE rows, kinds 1 to 7, with both dates null.
TEST_F(SchemaAccountTest, NewAccountGetsGeneratorIdAndSevenEmptyUpdateRows) {
    const int before = count("select gen_id(GEN_USER_REMOTE_ID, 0) from rdb$database");
    const int id = newAccount(QStringLiteral("novy"));
    EXPECT_EQ(id, before + 1);
    EXPECT_EQ(count("select gen_id(GEN_USER_REMOTE_ID, 0) from rdb$database"), id);
    EXPECT_TRUE(same(scalar("select FIRST_AKT from USER_REMOTE where ID = :id", {{"id", id}}), 0));
    EXPECT_TRUE(same(scalar("select VYCHOZI from USER_REMOTE where ID = :id", {{"id", id}}), 0));

    const Rows akt =
        rows("select * from AKTUALIZACE where ID_UR = :id order by ID_CIS_AKT", {{"id", id}});
    ASSERT_EQ(akt.size(), 7);
    for (int i = 0; i < akt.size(); ++i) {
        EXPECT_TRUE(same(akt[i]["ID_CIS_AKT"], i + 1));
        EXPECT_FALSE(akt[i]["DATUM_LOCAL"].isValid());
        EXPECT_FALSE(akt[i]["DATUM_REMOTE"].isValid());
    }

    // Server date of the last update, by kind.
    const Params kind3{{"ID_UR", id}, {"ID_CIS_AKT", 3}};
    // GET_AKTUALIZACE_ID looks a date up by account and kind together. It is null until the row's
    // date is set, and after that only kind 3 of this account returns it: kind 4 and account 1's
    // kind 3 stay null.
    EXPECT_FALSE(call("GET_AKTUALIZACE_ID", kind3)["DATUM_REMOTE"].isValid());
    const QDateTime remote(QDate(2025, 11, 20), QTime(8, 15, 30));
    exec("update AKTUALIZACE set DATUM_REMOTE = :d where ID_UR = :id and ID_CIS_AKT = 3",
         {{"d", remote}, {"id", id}});
    EXPECT_TRUE(same(call("GET_AKTUALIZACE_ID", kind3)["DATUM_REMOTE"], remote));
    EXPECT_FALSE(
        call("GET_AKTUALIZACE_ID", {{"ID_UR", id}, {"ID_CIS_AKT", 4}})["DATUM_REMOTE"].isValid());
    EXPECT_FALSE(
        call("GET_AKTUALIZACE_ID", {{"ID_UR", 1}, {"ID_CIS_AKT", 3}})["DATUM_REMOTE"].isValid());
}

// GET_DATUMY returns seven rows in kind order, each with the kind's text and its DATUM_LOCAL as
// DATUM. Only kind 2 has a date here.
TEST_F(SchemaAccountTest, GetDatumyAlwaysGivesSevenKindsWithLocalDates) {
    const int id = newAccount();
    const QDateTime local(QDate(2025, 12, 1), QTime(17, 0, 0));
    exec("update AKTUALIZACE set DATUM_LOCAL = :d where ID_UR = :id and ID_CIS_AKT = 2",
         {{"d", local}, {"id", id}});

    Rows r = rows("select * from GET_DATUMY(:id)", {{"id", id}});
    ASSERT_EQ(r.size(), 7);
    EXPECT_EQ(r[0]["TEXT"].toString(), QString::fromUtf8("Aktualizace sortimentu"));
    EXPECT_EQ(r[1]["TEXT"].toString(), QString::fromUtf8("Aktualizace nákupních cen"));
    EXPECT_EQ(r[6]["TEXT"].toString(), QString::fromUtf8("Aktualizace kategorií"));
    EXPECT_TRUE(same(r[1]["DATUM"], local));
    for (int i : {0, 2, 3, 4, 5, 6})
        EXPECT_FALSE(r[i]["DATUM"].isValid()) << i;

    // Also for an account without rows at all.
    r = rows("select * from GET_DATUMY(:id)", {{"id", 9999}});
    ASSERT_EQ(r.size(), 7);
    for (const Row& row : r)
        EXPECT_FALSE(row["DATUM"].isValid());
}

TEST_F(SchemaAccountTest, UserRemoteUStoresDataMarksUpdatedAndComputesFreePoints) {
    struct Case {
        QVariant in, out, change;
        int free;
    };
    // VIP_FREE = VIP_IN − VIP_OUT − VIP_CHANGE, with a null counting as 0: 100 − 30 − 20 = 50, 10
    // − 0 − 4 = 6, 5 − 8 − 0 = −3, and all nulls give 0.
    const Case cases[] = {
        {100, 30, 20, 50},
        {Null, Null, Null, 0},
        {10, Null, 4, 6}, // a missing value counts as 0
        {5, 8, Null, -3},
    };
    const int other = newAccount(QStringLiteral("jiny"));
    for (const Case& c : cases) {
        const int id = newAccount();
        call("USER_REMOTE_U", {{"ID", id},
                               {"OP", 0},
                               {"NAZEV", QString::fromUtf8("Zubní ordinace Říčany")},
                               {"MESTO", QString::fromUtf8("Říčany")},
                               {"ULICE", "Nová 1"},
                               {"PSC", "25101"},
                               {"TEL1", "123456789"},
                               {"EMAIL", "ordinace@example.cz"},
                               {"VIP_IN", c.in},
                               {"VIP_OUT", c.out},
                               {"VIP_CHANGE", c.change}});
        const Rows r = rows("select * from USER_REMOTE where ID = :id", {{"id", id}});
        ASSERT_EQ(r.size(), 1);
        SCOPED_TRACE(show(c.in) + " " + show(c.out) + " " + show(c.change));
        // USER_REMOTE_U sets FIRST_AKT to 1 on the account it writes. The account created before
        // the loop keeps 0, so only the given ID is touched.
        EXPECT_TRUE(same(r[0]["FIRST_AKT"], 1));
        EXPECT_TRUE(same(r[0]["VIP_FREE"], c.free));
        EXPECT_TRUE(same(r[0]["OP"], 0));
        EXPECT_EQ(r[0]["NAZEV"].toString(), QString::fromUtf8("Zubní ordinace Říčany"));
        EXPECT_EQ(r[0]["MESTO"].toString(), QString::fromUtf8("Říčany"));
        EXPECT_EQ(r[0]["EMAIL"].toString(), QStringLiteral("ordinace@example.cz"));
    }
    EXPECT_TRUE(
        same(scalar("select FIRST_AKT from USER_REMOTE where ID = :id", {{"id", other}}), 0));
}

TEST_F(SchemaAccountTest, DefaultAccountAndDefaultUserCannotBeDeleted) {
    const QString message = QString::fromUtf8("Nelze smazat výchozího uživatele!");
    // A second default account without local users: the trigger, not a foreign key, refuses.
    Statement st(*database, tr());
    st.setSql(QStringLiteral(
        "insert into USER_REMOTE (LOGIN, VYCHOZI) values ('druhy', 1) returning ID"));
    st.execute();
    const int secondDefault = st.value(0).toInt();

    struct Case {
        const char* sql;
        int id;
        const char* check;
    };
    const Case cases[] = {
        {"delete from USER_REMOTE where ID = :id", 1,
         "select count(*) from USER_REMOTE where ID = :id"},
        {"delete from USER_REMOTE where ID = :id", secondDefault,
         "select count(*) from USER_REMOTE where ID = :id"},
        {"delete from USER_LOCAL where ID = :id", 1,
         "select count(*) from USER_LOCAL where ID = :id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + " " + std::to_string(c.id));
        // Each delete must fail with the default-user message and leave the row in place.
        const auto error = errorOf([&] { exec(c.sql, {{"id", c.id}}); });
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(message)) << error->toStdString();
        EXPECT_EQ(count(c.check, {{"id", c.id}}), 1);
    }
    // The refused delete did not take the second default account's seven AKTUALIZACE rows with it.
    EXPECT_EQ(count("select count(*) from AKTUALIZACE where ID_UR = :id", {{"id", secondDefault}}),
              7);
}

TEST_F(SchemaAccountTest, AccountWithUsersOrOrdersStaysAccountWithoutThemTakesItsDownloadedData) {
    // Puts one row into each of the eight download tables for the account. All three accounts use
    // the same invoice and EVID_POL IDs, which works because those tables are keyed per account.
    const auto fillDownloadedData = [&](int ur) {
        call("CENIK_IU", {{"KOD_ZBO", 501}, {"USER_REMOTE_ID", ur}, {"CENA", 80}});
        call("FAKTURA_IU", {{"ID_FAKTURA", 1},
                            {"DOKLAD", "F1"},
                            {"DATUM_F", at(today())},
                            {"DATUM_SPL", at(today())},
                            {"SUMA_DPH", 100},
                            {"SUMA_UHR", 0},
                            {"USER_REMOTE_ID", ur}});
        call("STAT_OBRAT_IU", {{"USER_REMOTE_ID", ur}, {"ROK", 2025}, {"MESIC", 1}, {"SUMA", 10}});
        call("STAT_SORTIMENT_IU",
             {{"USER_REMOTE_ID", ur}, {"ROK", 2025}, {"MESIC", 1}, {"CELK_POL", 3}});
        call("STAT_SORT_ZBO_IU",
             {{"USER_REMOTE_ID", ur}, {"ROK", 2025}, {"MESIC", 1}, {"KOD_ZBO", 501}});
        call("STAT_SORT_VYR_IU",
             {{"USER_REMOTE_ID", ur}, {"ROK", 2025}, {"MESIC", 1}, {"KOD_VYR", 7}});
        call("STAT_SORT_CEN_IU",
             {{"USER_REMOTE_ID", ur}, {"ROK", 2025}, {"MESIC", 1}, {"KOD_CEN", "A01"}});
        call("EVID_POL_I", {{"ID", 1}, {"USER_REMOTE_ID", ur}, {"KOD_ZBO", 501}, {"POCET", 2}});
    };
    const QStringList dependent = {"AKTUALIZACE where ID_UR",
                                   "CENIK where USER_REMOTE_ID",
                                   "FAKTURA where USER_REMOTE_ID",
                                   "STAT_OBRAT where USER_REMOTE_ID",
                                   "STAT_SORTIMENT where USER_REMOTE_ID",
                                   "STAT_SORT_ZBO where USER_REMOTE_ID",
                                   "STAT_SORT_VYR where USER_REMOTE_ID",
                                   "STAT_SORT_CEN where USER_REMOTE_ID",
                                   "EVID_POL where USER_REMOTE_ID"};
    // Row counts of the account in each dependent table. The query is built by appending " = :ur"
    // to each table-and-column entry.
    const auto rowsOf = [&](int ur) {
        QList<int> counts;
        for (const QString& d : dependent)
            counts << count("select count(*) from " + d + " = :ur", {{"ur", ur}});
        return counts;
    };
    // Seven AKTUALIZACE rows from account creation, plus one row in each of the eight download
    // tables.
    const QList<int> full{7, 1, 1, 1, 1, 1, 1, 1, 1};

    const int withUser = newAccount(QStringLiteral("s_uzivatelem"));
    const int withOrder = newAccount(QStringLiteral("s_objednavkou"));
    const int plain = newAccount(QStringLiteral("bez_vazeb"));
    for (int ur : {withUser, withOrder, plain})
        fillDownloadedData(ur);
    newLocalUser(withUser, QStringLiteral("sestra"), Null);
    call("OBJEDNAVKA_I", {{"USER_REMOTE_ID", withOrder}});

    // An account with a local user or an order cannot be deleted, and the refusal leaves all its
    // downloaded rows in place.
    for (int ur : {withUser, withOrder}) {
        SCOPED_TRACE(ur);
        EXPECT_TRUE(errorOf([&] {
                        exec("delete from USER_REMOTE where ID = :id", {{"id", ur}});
                    }).has_value());
        EXPECT_EQ(count("select count(*) from USER_REMOTE where ID = :id", {{"id", ur}}), 1);
        EXPECT_EQ(rowsOf(ur), full); // the refused delete took nothing with it
    }

    // An account without users or orders is deleted together with its rows in every dependent
    // table. The other accounts keep theirs.
    exec("delete from USER_REMOTE where ID = :id", {{"id", plain}});
    EXPECT_EQ(count("select count(*) from USER_REMOTE where ID = :id", {{"id", plain}}), 0);
    EXPECT_EQ(rowsOf(plain), QList<int>(dependent.size(), 0));
    EXPECT_EQ(rowsOf(withUser), full);
}

TEST_F(SchemaAccountTest, LocalLoginIsUniqueAndExact) {
    // admin already exists as ID 1, so a second admin is refused and the count stays 1.
    const auto duplicate = errorOf([&] { newLocalUser(1, QStringLiteral("admin"), Null); });
    EXPECT_TRUE(duplicate.has_value());
    EXPECT_EQ(count("select count(*) from USER_LOCAL where LOGIN = 'admin'"), 1);
    // Compared exactly: another spelling is another login.
    EXPECT_FALSE(errorOf([&] { newLocalUser(1, QStringLiteral("Admin"), Null); }).has_value());
}

class SchemaLoginTest : public SchemaTest {
protected:
    // Jana's stored HESLO is a plain literal compared as text by the LOGIN procedure. Her ID is
    // read through count(), which returns the first field as an int.
    void SetUp() override {
        SchemaTest::SetUp();
        account = newAccount(QStringLiteral("ordinace42"));
        call("USER_REMOTE_U",
             {{"ID", account}, {"OP", 0}, {"NAZEV", QString::fromUtf8("Ordinace Zelená Hora")}});
        exec("insert into USER_LOCAL (LOGIN, HESLO, REMOTE_USER_ID, JMENO, PROCENTO, MIN_EXPIR, "
             "NEEVIDOVAT) "
             "values ('jana', 'ulozeny-hash', :ur, :jmeno, 12.5, 60, 1)",
             {{"ur", account}, {"jmeno", QString::fromUtf8("Jana Dvořáková")}});
        jana = count("select ID from USER_LOCAL where LOGIN = 'jana'");
    }

    // Calls the database's LOGIN procedure directly, without the program's hashing.
    Row login(const QVariant& name, const QVariant& heslo) {
        return call("LOGIN", {{"LOGIN", name}, {"HESLO", heslo}});
    }
    QString storedHeslo(int id) {
        return scalar("select HESLO from USER_LOCAL where ID = :id", {{"id", id}}).toString();
    }

    int account = 0;
    int jana = 0;
};

TEST_F(SchemaLoginTest, LoginProcedureAcceptsOnlyTheStoredValue) {
    // A matching login and stored value give LOGED 1, together with the account and user IDs, the
    // names and the user's settings.
    const Row ok = login("jana", "ulozeny-hash");
    EXPECT_TRUE(same(ok["LOGED"], 1));
    EXPECT_TRUE(same(ok["RU_ID"], account));
    EXPECT_TRUE(same(ok["LU_ID"], jana));
    EXPECT_EQ(ok["LU_JMENO"].toString(), QString::fromUtf8("Jana Dvořáková"));
    EXPECT_EQ(ok["RU_JMENO"].toString(), QString::fromUtf8("Ordinace Zelená Hora"));
    EXPECT_TRUE(same(ok["PROCENTO"], 12.5));
    EXPECT_TRUE(same(ok["OP"], 0));
    EXPECT_TRUE(same(ok["MIN_EXPIR"], 60));
    EXPECT_TRUE(same(ok["NEEVIDOVAT"], 1));

    // A user whose stored value is an empty string, used in the last refused case.
    exec("insert into USER_LOCAL (LOGIN, HESLO, REMOTE_USER_ID) values ('prazdne', '', 1)");
    struct Case {
        QVariant login, heslo;
    };
    const Case refused[] = {
        {"jana", "jine-heslo"},    {"jana", ""},    {"jana", Null},
        {"JANA", "ulozeny-hash"},                   // logins compare exactly
        {"nikdo", "ulozeny-hash"}, {"admin", ""},   // the default user has no stored hash
        {"admin", Null},           {"prazdne", ""}, // an empty stored value is no password
    };
    // A refused login gives LOGED 0 and leaves every other output null, so no account data leaks.
    for (const Case& c : refused) {
        SCOPED_TRACE(show(c.login) + " / " + show(c.heslo));
        const Row r = login(c.login, c.heslo);
        EXPECT_TRUE(same(r["LOGED"], 0));
        for (const char* name : {"RU_ID", "LU_ID", "LU_JMENO", "RU_JMENO", "PROCENTO", "OP",
                                 "MIN_EXPIR", "NEEVIDOVAT"})
            EXPECT_FALSE(r[name].isValid()) << name;
    }
}

// For an account with no NAZEV, RU_JMENO falls back to the account's LOGIN. OP 1 and MIN_EXPIR 90
// come back even though neither insert gave them.
TEST_F(SchemaLoginTest, AccountWithoutNameIsShownByItsLogin) {
    const int bare = newAccount(QStringLiteral("ucet-bez-nazvu"));
    newLocalUser(bare, QStringLiteral("petr"), QStringLiteral("h"), QStringLiteral("Petr"));
    const Row r = login("petr", "h");
    EXPECT_TRUE(same(r["LOGED"], 1));
    EXPECT_EQ(r["RU_JMENO"].toString(), QStringLiteral("ucet-bez-nazvu"));
    EXPECT_TRUE(same(r["RU_ID"], bare));
    EXPECT_TRUE(same(r["OP"], 1)); // the account's default
    EXPECT_TRUE(same(r["MIN_EXPIR"], 90));
}

TEST_F(SchemaLoginTest, ProgramLoginVerifiesHashes) {
    const QString password = QString::fromUtf8("Tajné heslo 1");
    // The stored value is the hash of the password, not the password itself.
    const int eva =
        newLocalUser(account, QStringLiteral("eva"), platform::hashLocalPassword(password),
                     QString::fromUtf8("Eva Malá"));
    const QString stored = storedHeslo(eva);

    // The program's login succeeds with the clear password and fills the same outputs as the
    // procedure.
    const accounts::LoginOutputs ok = accounts::ExecuteLogin(tr(), QStringLiteral("eva"), password);
    EXPECT_TRUE(ok.loged);
    EXPECT_EQ(ok.luId, eva);
    EXPECT_EQ(ok.ruId, account);
    EXPECT_EQ(ok.luJmeno, QString::fromUtf8("Eva Malá"));
    EXPECT_EQ(ok.ruJmeno, QString::fromUtf8("Ordinace Zelená Hora"));

    // A spelling without the accent, an empty password and the stored hash itself are all refused.
    // The stored value is not changed by a verification.
    EXPECT_FALSE(accounts::ExecuteLogin(tr(), QStringLiteral("eva"), QStringLiteral("Tajne heslo 1")).loged);
    EXPECT_FALSE(accounts::ExecuteLogin(tr(), QStringLiteral("eva"), QString()).loged);
    EXPECT_FALSE(
        accounts::ExecuteLogin(tr(), QStringLiteral("eva"), stored).loged); // the hash is not the password
    EXPECT_EQ(storedHeslo(eva), stored);
}

TEST_F(SchemaLoginTest, ProgramLoginReplacesPlainTextByAHashOnSuccess) {
    const int karel = newLocalUser(account, QStringLiteral("karel"), QStringLiteral("stare-heslo"));

    // A wrong password leaves the plain-text stored value alone.
    EXPECT_FALSE(accounts::ExecuteLogin(tr(), QStringLiteral("karel"), QStringLiteral("spatne")).loged);
    EXPECT_EQ(storedHeslo(karel), QStringLiteral("stare-heslo"));

    // The first successful login with the plain text replaces it with a hash that verifies against
    // the same password.
    const accounts::LoginOutputs first =
        accounts::ExecuteLogin(tr(), QStringLiteral("karel"), QStringLiteral("stare-heslo"));
    EXPECT_TRUE(first.loged);
    EXPECT_EQ(first.luId, karel);
    const QString hash = storedHeslo(karel);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2"))) << hash.toStdString();
    EXPECT_TRUE(platform::verifyLocalPassword(hash, QStringLiteral("stare-heslo")));
    // The plain text no longer opens the account by itself.
    EXPECT_TRUE(same(login("karel", "stare-heslo")["LOGED"], 0));

    // Later logins verify against the stored hash and leave it unchanged.
    EXPECT_TRUE(accounts::ExecuteLogin(tr(), QStringLiteral("karel"), QStringLiteral("stare-heslo")).loged);
    EXPECT_EQ(storedHeslo(karel), hash); // verified against the hash, not hashed again
    EXPECT_FALSE(accounts::ExecuteLogin(tr(), QStringLiteral("karel"), QStringLiteral("spatne")).loged);
}

// ---------------------------------------------------------------------------
// Catalog

class SchemaCatalogTest : public SchemaTest {};

// The first write sets KOD_DPH_ACTUAL to the rate given (21). It sets SKLADEM 0 because VOLNO is
// 0, and it marks ZMENENO.
TEST_F(SchemaCatalogTest, ZboziIuOverwritesByKeyAndKeepsVatRulesAndStock) {
    Params first = goodsParams(1001, QString::fromUtf8("Kompozit A1"), 100, 21, 0);
    call("ZBOZI_IU", first);
    Row g = goodsRow(1001);
    EXPECT_TRUE(same(g["KOD_DPH_ACTUAL"], 21));
    EXPECT_TRUE(same(g["SKLADEM"], 0));
    EXPECT_TRUE(same(g["ZMENENO"], 1));

    Params second = goodsParams(1001, QString::fromUtf8("Kompozit A2 světlý"), 200, 12, 5);
    second["KOD_DRU"] = 44;
    second["KOD_VYR"] = 8;
    second["KOD_CEN"] = "B02";
    second["NAZEV_DOPL"] = QString::fromUtf8("stříkačka");
    // The same key overwrites the row; it does not add one. KOD_DPH_ACTUAL is unedited, so it
    // follows the new rate 12. CENA_DPH = 200 × 1.12 = 224, and VOLNO 5 gives SKLADEM 1.
    call("ZBOZI_IU", second);
    EXPECT_EQ(count("select count(*) from ZBOZI where KOD_ZBO = 1001"), 1);
    g = goodsRow(1001);
    EXPECT_EQ(g["NAZEV"].toString(), QString::fromUtf8("Kompozit A2 světlý"));
    EXPECT_EQ(g["NAZEV_DOPL"].toString(), QString::fromUtf8("stříkačka"));
    EXPECT_TRUE(same(g["KOD_VYR"], 8));
    EXPECT_TRUE(same(g["KOD_CEN"], "B02"));
    EXPECT_TRUE(same(g["DRUH_ID"], 44));
    EXPECT_TRUE(same(g["CENA"], 200));
    EXPECT_TRUE(same(g["KOD_DPH"], 12));
    EXPECT_NEAR(g["CENA_DPH"].toDouble(), 224, 1e-6);
    EXPECT_TRUE(same(g["KOD_DPH_ACTUAL"], 12)); // unedited: follows the VAT rate
    EXPECT_TRUE(same(g["SKLADEM"], 1));
    EXPECT_TRUE(same(g["ZMENENO"], 1));

    // After ZMENENO is reset, a write with identical values marks the row as changed again.
    exec("update ZBOZI set ZMENENO = 0");
    call("ZBOZI_IU", second);
    EXPECT_TRUE(same(goodsRow(1001)["ZMENENO"], 1));

    // A rate the user set survives a VAT change; an unedited one follows.
    putGoods(1002, QStringLiteral("Cement"), 50, 12);
    // 1001's actual rate and own price are now edited, while 1002 still has its written rate. When
    // the VAT rate becomes 21, 1001 keeps 15 and 99 but CENA_DPH follows KOD_DPH: 200 × 1.21 =
    // 242. 1002's unedited actual rate follows to 21.
    exec("update ZBOZI set KOD_DPH_ACTUAL = 15, CENA_DPH_OWN = 99 where KOD_ZBO = 1001");
    second["KOD_DPH"] = 21;
    call("ZBOZI_IU", second);
    call("ZBOZI_IU", goodsParams(1002, QStringLiteral("Cement"), 50, 21));
    g = goodsRow(1001);
    EXPECT_TRUE(same(g["KOD_DPH"], 21));
    EXPECT_TRUE(same(g["KOD_DPH_ACTUAL"], 15));
    EXPECT_TRUE(same(g["CENA_DPH_OWN"], 99));
    EXPECT_NEAR(g["CENA_DPH"].toDouble(), 242, 1e-6);
    EXPECT_TRUE(same(goodsRow(1002)["KOD_DPH_ACTUAL"], 21));

    // Stock flag by free amount.
    const std::pair<int, int> stock[] = {{0, 0}, {3, 1}, {-2, 0}, {1, 1}};
    for (const auto& [volno, skladem] : stock) {
        putGoods(1003, QStringLiteral("Skladem?"), 10, 21, volno);
        EXPECT_TRUE(same(goodsRow(1003)["SKLADEM"], skladem)) << volno;
    }

    // The stock snapshot's mark: a new row starts without it, 1 sets it with
    // the stock, null (not given) keeps it.
    EXPECT_TRUE(same(goodsRow(1003)["ZMENENO_VOLNO"], 0));
    // Passing 1 sets the mark. The next write, with ZMENENO_VOLNO not given, keeps the mark but
    // still stores the new VOLNO 8. A new row written with 1 starts out marked.
    Params marked = goodsParams(1003, QStringLiteral("Skladem?"), 10, 21, 7);
    marked["ZMENENO_VOLNO"] = 1;
    call("ZBOZI_IU", marked);
    EXPECT_TRUE(same(goodsRow(1003)["ZMENENO_VOLNO"], 1));
    putGoods(1003, QStringLiteral("Skladem?"), 10, 21, 8);
    EXPECT_TRUE(same(goodsRow(1003)["ZMENENO_VOLNO"], 1));
    EXPECT_TRUE(same(goodsRow(1003)["VOLNO"], 8));
    marked["KOD_ZBO"] = 1004;
    call("ZBOZI_IU", marked);
    EXPECT_TRUE(same(goodsRow(1004)["ZMENENO_VOLNO"], 1));
}

TEST_F(SchemaCatalogTest, ZboziIuPictureIsReplacedKeptOrCleared) {
    // Two different byte arrays. The explicit lengths keep every byte, including zero bytes that a
    // C-string constructor would stop at.
    const QByteArray picture("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\xff", 18);
    const QByteArray other("\xff\xd8\xff\x00jpeg\x00", 9);
    struct Step {
        QVariant isFoto;
        QVariant foto;
        QVariant expected;
    };
    const Step steps[] = {
        {1, picture, picture}, // stored
        {0, Null, picture},    // kept
        {0, other, picture},   // kept: only IS_FOTO 1 writes
        {Null, Null, picture}, // kept
        {1, other, other},     // replaced
        {1, Null, Null},       // cleared
        {0, picture, Null},    // still none
    };
    // Traced in order. IS_FOTO 1 writes FOTO as given, even a null, which clears the picture.
    // IS_FOTO 0 or null leaves the stored picture alone whatever FOTO holds. So after the clear, a
    // picture sent with IS_FOTO 0 still leaves none.
    for (const Step& s : steps) {
        SCOPED_TRACE(show(s.isFoto) + " " + show(s.foto));
        Params p = goodsParams(2001, QStringLiteral("Snimek"), 10, 21);
        p["IS_FOTO"] = s.isFoto;
        p["FOTO"] = s.foto;
        call("ZBOZI_IU", p);
        EXPECT_TRUE(same(scalar("select FOTO from ZBOZI where KOD_ZBO = 2001"), s.expected));
    }
    // A new row takes the picture only with IS_FOTO 1.
    Params p = goodsParams(2002, QStringLiteral("Novy"), 10, 21);
    p["FOTO"] = picture;
    call("ZBOZI_IU", p);
    EXPECT_FALSE(scalar("select FOTO from ZBOZI where KOD_ZBO = 2002").isValid());
    p = goodsParams(2003, QStringLiteral("Novy s fotkou"), 10, 21);
    p["IS_FOTO"] = 1;
    p["FOTO"] = picture;
    call("ZBOZI_IU", p);
    EXPECT_TRUE(same(scalar("select FOTO from ZBOZI where KOD_ZBO = 2003"), picture));
}

TEST_F(SchemaCatalogTest, CodeListsOverwriteByKeyAndDeleteByKey) {
    struct Field {
        // An empty parameter name marks a column the procedure fills on its own. It is not passed,
        // and the test expects 0 for it both times.
        QString param; // empty: a column the procedure derives
        QString column;
        QVariant first, second;
    };
    struct CodeList {
        QString table, key;
        QVariant keyValue, otherKeyValue;
        std::vector<Field> fields;
    };
    // Each list is written through a procedure named after its table with the suffix _IU and
    // deleted through the one with _D. Keys are strings or integers as each table needs, and null
    // field values must come back null.
    const CodeList lists[] = {
        {"CIS_CENIK",
         "KOD_CEN",
         "A01",
         "B02",
         {{"POPIS", "POPIS", QString::fromUtf8("Ceník výplní"),
           QString::fromUtf8("Ceník nástrojů")}}},
        {"CIS_DZ",
         "ID",
         11,
         12,
         {{"POPIS", "POPIS", "Kompozit", QString::fromUtf8("Cement skloionomerní")},
          {"SKUPINA", "SKUPINA", 1, 2},
          {"PORADI", "PORADI", 5, 6}}},
        {"CIS_DRUH",
         "ID",
         21,
         22,
         {{"DZ1_ID", "DZ1_ID", 1, 5},
          {"DZ2_ID", "DZ2_ID", 2, Null},
          {"DZ3_ID", "DZ3_ID", Null, 7},
          {"DZ4_ID", "DZ4_ID", 4, 8}}},
        {"CIS_OBJTYP",
         "KOD_OBJTYP",
         "SK",
         "NO",
         {{"TYPOBJ", "TYPOBJ", QString::fromUtf8("Skladové zboží"),
           QString::fromUtf8("Na objednávku")},
          {"", "NA_OBJEDNAVKU", 0, 0}}}, // the server's scripts set it, see below
        {"VYROBCE",
         "KOD_VYR",
         31,
         32,
         {{"NAZEV", "NAZEV", QString::fromUtf8("Výrobce Alfa"), QString::fromUtf8("Výrobce Beta")},
          {"AKTIVA", "AKTIVA", 1, 0}}},
        {"E_KATEGORIE",
         "ID",
         41,
         42,
         {{"NAZEV", "NAZEV", QString::fromUtf8("Ortodoncie"), QString::fromUtf8("Endodoncie")},
          {"PORADI", "PORADI", 1, 9}}},
        {"E_KAT_STROM",
         "ID",
         51,
         52,
         {{"ID_PARENT", "ID_PARENT", Null, 51}, {"ID_KATEGORIE", "ID_KATEGORIE", 41, 42}}},
        {"ZBOZI_NAHR",
         "ID",
         61,
         62,
         {{"KOD_ZBO", "KOD_ZBO", 1001, 1003},
          {"KOD_ZBO_NAHR", "KOD_ZBO_NAHR", 1002, 1004},
          {"POZNAMKA", "POZNAMKA", QString::fromUtf8("Stejné složení"),
           QString::fromUtf8("Jiné balení")}}},
    };
    for (const CodeList& list : lists) {
        SCOPED_TRACE(list.table.toStdString());
        const auto write = [&](const QVariant& key, bool second) {
            Params p{{list.key, key}};
            for (const Field& f : list.fields)
                if (!f.param.isEmpty())
                    p.insert(f.param, second ? f.second : f.first);
            call(list.table + "_IU", p);
        };
        const auto read = [&](const QVariant& key) {
            return rows("select * from " + list.table + " where " + list.key + " = :k",
                        {{"k", key}});
        };
        // The first key, then a second key, then the first key again with the second values. This
        // proves the _IU procedure overwrites by key without touching another key's row.
        write(list.keyValue, false);
        write(list.otherKeyValue, false);
        write(list.keyValue, true);

        Rows r = read(list.keyValue);
        ASSERT_EQ(r.size(), 1);
        for (const Field& f : list.fields)
            EXPECT_TRUE(same(r[0][f.column], f.second)) << f.column.toStdString();
        r = read(list.otherKeyValue);
        ASSERT_EQ(r.size(), 1);
        for (const Field& f : list.fields)
            EXPECT_TRUE(same(r[0][f.column], f.first)) << f.column.toStdString();

        // Deleting by key removes only that row. The other key's row stays.
        call(list.table + "_D", {{list.key, list.keyValue}});
        EXPECT_EQ(read(list.keyValue).size(), 0);
        EXPECT_EQ(read(list.otherKeyValue).size(), 1);
    }
}

// NA_OBJEDNAVKU is the distributor's decision, set by its server scripts; a
// type's description decides nothing, and catalog updates keep the flag.
TEST_F(SchemaCatalogTest, OrderTypeFlagIsSetByServerScriptsAndKeptByCatalogUpdates) {
    // CIS_OBJTYP_IU has no flag parameter, so a catalog write can only set the description.
    const auto catalog = [&](const char* kod, const char* typobj) {
        call("CIS_OBJTYP_IU", {{"KOD_OBJTYP", kod}, {"TYPOBJ", QString::fromUtf8(typobj)}});
    };
    // Builds the update from the fixed codes the steps pass, the same kind of statement the server
    // sends.
    const auto serverScript = [&](const char* kod, int flag) {
        exec(QStringLiteral("update CIS_OBJTYP set NA_OBJEDNAVKU=%1 where KOD_OBJTYP='%2'")
                 .arg(flag)
                 .arg(QLatin1String(kod)));
    };
    const auto row = [&](const char* kod) {
        const Rows r =
            rows("select * from CIS_OBJTYP where KOD_OBJTYP = :k", {{"k", QLatin1String(kod)}});
        return r.isEmpty() ? Row() : r.first();
    };
    struct Step {
        std::function<void()> action;
        const char* kod;
        // A null description means the row must be gone after the step.
        const char* typobj; // the row afterwards
        int flag;
    };
    // New types start at flag 0, whatever their description says, including "Na objednávku". Once
    // a server script sets OB to 1, a catalog rewrite with a new description keeps it. Deleting OB
    // and writing it again creates a new row, so the flag is 0 again.
    const Step steps[] = {
        {[&] { catalog("NO", "Neobjednatelné"); }, "NO", "Neobjednatelné", 0},
        {[&] { catalog("OB", "Na objednávku"); }, "OB", "Na objednávku", 0},
        {[&] { catalog("SK", "Skladové zboží"); }, "SK", "Skladové zboží", 0},
        {[&] { serverScript("OB", 1); }, "OB", "Na objednávku", 1},
        {[&] { catalog("OB", "Objednávkové zboží (dodání do 5 dnů)"); }, "OB",
         "Objednávkové zboží (dodání do 5 dnů)", 1},
        {[&] { catalog("NO", "Neobjednatelné zboží"); }, "NO", "Neobjednatelné zboží", 0},
        {[&] { serverScript("SK", 1); }, "SK", "Skladové zboží", 1},
        {[&] { serverScript("SK", 0); }, "SK", "Skladové zboží", 0},
        {[&] { catalog("SK", "Skladové zboží"); }, "SK", "Skladové zboží", 0},
        {[&] { call("CIS_OBJTYP_D", {{"KOD_OBJTYP", "OB"}}); }, "OB", nullptr, 0},
        {[&] { catalog("OB", "Na objednávku"); }, "OB", "Na objednávku", 0}, // a new type again
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.kod) + " " + (step.typobj ? step.typobj : "deleted"));
        step.action();
        const Row r = row(step.kod);
        if (!step.typobj) {
            EXPECT_TRUE(r.isEmpty());
            continue;
        }
        EXPECT_EQ(r["TYPOBJ"].toString(), QString::fromUtf8(step.typobj));
        EXPECT_TRUE(same(r["NA_OBJEDNAVKU"], step.flag));
    }
    // NO, OB and SK are left: the deleted OB was written again.
    EXPECT_EQ(count("select count(*) from CIS_OBJTYP"), 3);
}

TEST_F(SchemaCatalogTest, KindDescriptionJoinsItsComponentTexts) {
    const QString long40a(40, QLatin1Char('a'));
    const QString long40b(40, QLatin1Char('b'));
    const QString long40c(40, QLatin1Char('c'));
    const QString long40d(40, QLatin1Char('d'));
    // Component texts include a blank one (3), a null one (5), one with surrounding spaces (6) and
    // four 40-character texts (11 to 14) that together exceed the description's room.
    const std::pair<int, QVariant> components[] = {
        {1, "Kompozit"}, {2, QString::fromUtf8("světlem tuhnoucí")},
        {3, "   "},      {4, "A2"},
        {5, Null},       {6, QString::fromUtf8("  Cement ")},
        {11, long40a},   {12, long40b},
        {13, long40c},   {14, long40d},
    };
    for (const auto& [id, popis] : components)
        call("CIS_DZ_IU", {{"ID", id}, {"POPIS", popis}, {"SKUPINA", 1}, {"PORADI", id}});

    struct Kind {
        int id;
        QVariant dz1, dz2, dz3, dz4;
        QString popis;
    };
    // V_CIS_DRUH joins the DZ1 to DZ4 component texts with single spaces. It trims each text and
    // skips null, blank and unknown components: in kind 2, 99 does not exist and 5 is null,
    // leaving "Cement". In kind 4, 40 + 1 + 40 + 1 + 40 = 122 characters are cut to the first 83,
    // which ends with the first c. Kind 5, with no components, reads as an empty text.
    const Kind kinds[] = {
        {1, 1, 2, 3, 4,
         QString::fromUtf8("Kompozit světlem tuhnoucí A2")}, // a blank text leaves no gap
        {2, Null, 6, 99, 5, QStringLiteral("Cement")},       // missing and null components
        {3, 4, Null, Null, 1, QStringLiteral("A2 Kompozit")},
        {4, 11, 12, 13, 14, (long40a + ' ' + long40b + ' ' + long40c).left(83)},
        {5, Null, Null, Null, Null, QString()},
    };
    for (const Kind& k : kinds)
        call("CIS_DRUH_IU", {{"ID", k.id},
                             {"DZ1_ID", k.dz1},
                             {"DZ2_ID", k.dz2},
                             {"DZ3_ID", k.dz3},
                             {"DZ4_ID", k.dz4}});
    for (const Kind& k : kinds)
        EXPECT_EQ(scalar("select POPIS from V_CIS_DRUH where ID = :id", {{"id", k.id}}).toString(),
                  k.popis)
            << k.id;
}

TEST_F(SchemaCatalogTest, GoodsPlacementIsOverwrittenOnlyAsTheLastState) {
    const auto placement = [&] {
        const Rows r = rows("select * from E_ZBOZI_KATEGORIE where ID = 'ZK-1'");
        return r.isEmpty() ? Row() : r.first();
    };
    // With IS_LAST 1, a write to an existing ID overwrites the row, so ZK-1 stays one row pointing
    // at goods 1002 in node 20.
    call("E_ZBOZI_KATEGORIE_IU",
         {{"ID", "ZK-1"}, {"ID_ZBOZI", 1001}, {"ID_KAT_STROM", 10}, {"IS_LAST", 1}});
    call("E_ZBOZI_KATEGORIE_IU",
         {{"ID", "ZK-1"}, {"ID_ZBOZI", 1002}, {"ID_KAT_STROM", 20}, {"IS_LAST", 1}});
    EXPECT_EQ(count("select count(*) from E_ZBOZI_KATEGORIE where ID = 'ZK-1'"), 1);
    EXPECT_TRUE(same(placement()["ID_ZBOZI"], 1002));
    EXPECT_TRUE(same(placement()["ID_KAT_STROM"], 20));

    // With IS_LAST 0, an existing ID is left alone, but a new ID is still inserted.
    call("E_ZBOZI_KATEGORIE_IU",
         {{"ID", "ZK-1"}, {"ID_ZBOZI", 1003}, {"ID_KAT_STROM", 30}, {"IS_LAST", 0}});
    EXPECT_TRUE(same(placement()["ID_KAT_STROM"], 20));
    call("E_ZBOZI_KATEGORIE_IU",
         {{"ID", "ZK-2"}, {"ID_ZBOZI", 1003}, {"ID_KAT_STROM", 30}, {"IS_LAST", 0}});
    EXPECT_EQ(count("select count(*) from E_ZBOZI_KATEGORIE where ID = 'ZK-2'"), 1);

    // Deleting by ID removes ZK-1 only. ZK-2 remains.
    call("E_ZBOZI_KATEGORIE_D", {{"ID", "ZK-1"}});
    EXPECT_TRUE(placement().isEmpty());
    EXPECT_EQ(count("select count(*) from E_ZBOZI_KATEGORIE"), 1);
}

TEST_F(SchemaCatalogTest, CategoryTreeComesInPreOrderWithDepths) {
    struct Node {
        int id;
        QVariant parent;
        const char* name;
        int poradi;
    };
    // Category IDs are node IDs plus 100. A null parent, parent 0, a parent that does not exist
    // (99) and a node that is its own parent (40) all put the node at the top level.
    const Node nodes[] = {
        {10, Null, "Nástroje", 2}, {11, 10, "Kleště", 1},    {20, 0, "Materiály", 1},
        {21, 20, "Cementy", 2},    {22, 20, "Kompozity", 1}, {23, 22, "Tekuté", 1},
        {24, 20, "Adheziva", 2}, // same PORADI as Cementy: by name
        {30, 99, "Ostatní", 3},  // parent missing: top level
        {40, 40, "Různé", 4},    // its own parent: top level
    };
    for (const Node& n : nodes) {
        call("E_KATEGORIE_IU",
             {{"ID", n.id + 100}, {"NAZEV", QString::fromUtf8(n.name)}, {"PORADI", n.poradi}});
        call("E_KAT_STROM_IU",
             {{"ID", n.id}, {"ID_PARENT", n.parent}, {"ID_KATEGORIE", n.id + 100}});
    }
    // Pre-order. Top-level nodes come by PORADI: 20, 10, 30, 40. Under 20, Kompozity (PORADI 1)
    // comes first with its child 23 at depth 3. Adheziva and Cementy share PORADI 2, so name order
    // puts 24 before 21. Depth starts at 1.
    const std::pair<int, int> expected[] = {{20, 1}, {22, 2}, {23, 3}, {24, 2}, {21, 2},
                                            {10, 1}, {11, 2}, {30, 1}, {40, 1}};

    const Rows tree = rows("select * from P_GET_E_STROM_DEPTH(null, null, null)");
    ASSERT_EQ(tree.size(), qsizetype(std::size(expected)));
    for (int i = 0; i < tree.size(); ++i) {
        SCOPED_TRACE(i);
        // IDKEY numbers the output rows 1, 2, 3 and so on, in tree order.
        EXPECT_TRUE(same(tree[i]["IDKEY"], i + 1));
        EXPECT_TRUE(same(tree[i]["ID_KAT_STROM"], expected[i].first));
        EXPECT_TRUE(same(tree[i]["DEPTH"], expected[i].second));
    }

    // The catalog's list of categories with its own first row.
    Query q(*database, tr());
    // The union adds a row with IDKEY 0, and ordering by the first column puts that "all
    // categories" row first, ahead of the nine tree rows.
    q.setSql(QString::fromUtf8(
        "SELECT pp.idkey,pp.depth,eks.id,ek.nazev from P_GET_E_STROM_DEPTH(null,null,null) pp "
        "join e_kat_strom eks on eks.id=pp.id_kat_strom join e_kategorie ek on "
        "eks.id_kategorie=ek.id "
        "union select 0,0,cast(0 as integer), cast('Všechny kategorie' as varchar(50)) from "
        "rdb$database "
        "order by 1"));
    q.open();
    // Fetches every row so fetchedCount() and valueAt(row, column) can reach all ten rows.
    q.fetchAll();
    ASSERT_EQ(q.fetchedCount(), int(std::size(expected)) + 1);
    EXPECT_TRUE(same(q.valueAt(0, 0), 0));
    EXPECT_TRUE(same(q.valueAt(0, 1), 0));
    EXPECT_TRUE(same(q.valueAt(0, 2), 0));
    EXPECT_EQ(q.valueAt(0, 3).toString(), QString::fromUtf8("Všechny kategorie"));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(q.valueAt(i + 1, 0), i + 1));
        EXPECT_TRUE(same(q.valueAt(i + 1, 1), expected[i].second));
        EXPECT_TRUE(same(q.valueAt(i + 1, 2), expected[i].first));
        // Every expected ID is among the nodes, so the lookup always finds one.
        const Node* node = std::find_if(std::begin(nodes), std::end(nodes),
                                        [&](const Node& n) { return n.id == expected[i].first; });
        EXPECT_EQ(q.valueAt(i + 1, 3).toString(), QString::fromUtf8(node->name));
    }
}

// ---------------------------------------------------------------------------
// Discount actions

class SchemaDiscountTest : public SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // Five goods. The discount tests use codes 1 to 5, and code 5 is the action's gift.
        putGoods(1, QStringLiteral("Kompozit"), 100, 21);
        putGoods(2, QStringLiteral("Cement"), 100, 21);
        putGoods(3, QStringLiteral("Adhezivum"), 100, 21);
        putGoods(4, QStringLiteral("Vrtak"), 100, 21);
        putGoods(5, QString::fromUtf8("Kartáček"), 10, 21);
        insertActions();
    }
    // Action 1 ends today, 2 ended yesterday, 3 starts tomorrow.
    void insertActions() {
        // Action 1 is valid through today. The condition goods is 1, each piece counting twice
        // toward 10 pieces, and the gifts are two pieces of goods 5 and one of goods 77, which is
        // not in the catalog. Action 2's condition goods is 2 and its gift is goods 4.
        call("R_RABAT_I", {{"ID", 1},
                           {"POPIS", QString::fromUtf8("Podzimní akce")},
                           {"DATUM_OD", at(today().addDays(-10))},
                           {"DATUM_DO", at(today())},
                           {"ZA_POCET", 10}});
        call("R_RABAT_I", {{"ID", 2},
                           {"POPIS", "Stara akce"},
                           {"DATUM_OD", at(today().addDays(-30))},
                           {"DATUM_DO", at(today().addDays(-1))},
                           {"ZA_POCET", 5}});
        call("R_RABAT_I", {{"ID", 3},
                           {"POPIS", "Budouci akce"},
                           {"DATUM_OD", at(today().addDays(1))},
                           {"DATUM_DO", at(today().addDays(30))},
                           {"ZA_POCET", 5}});
        call("R_ZA_I", {{"ID", 1}, {"ID_RABAT", 1}, {"KOD_ZBO", 1}, {"KOEF", 2}});
        call("R_ZA_I", {{"ID", 2}, {"ID_RABAT", 2}, {"KOD_ZBO", 2}, {"KOEF", 1}});
        call("R_ZA_I", {{"ID", 3}, {"ID_RABAT", 3}, {"KOD_ZBO", 3}, {"KOEF", 1}});
        call("R_CO_I",
             {{"ID", 1}, {"ID_RABAT", 1}, {"KOD_ZBO", 5}, {"POCET", 2}, {"INFO", "zdarma"}});
        call("R_CO_I", {{"ID", 2}, {"ID_RABAT", 1}, {"KOD_ZBO", 77}, {"POCET", 1}, {"INFO", Null}});
        call("R_CO_I", {{"ID", 3}, {"ID_RABAT", 2}, {"KOD_ZBO", 4}, {"POCET", 1}, {"INFO", Null}});
    }
    // The POZNAMKA lines of GET_RABAT_POPIS for one goods item, in the order the procedure returns
    // them.
    QStringList popis(int kod) {
        QStringList lines;
        for (const Row& r : rows("select * from GET_RABAT_POPIS(:kod)", {{"kod", kod}}))
            lines << r["POZNAMKA"].toString();
        return lines;
    }
};

TEST_F(SchemaDiscountTest, GoodsHaveADiscountOnlyWhileTheActionIsValid) {
    // Only goods 1 is flagged. It is the condition goods of the one valid action. Goods 2 and 3
    // belong to the expired and the future action. Goods 4 is a gift of the expired one, and goods
    // 5, a gift of the valid one, is not flagged either.
    const std::pair<int, int> expected[] = {{1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    for (const auto& [kod, maRabat] : expected)
        EXPECT_TRUE(same(goodsRow(kod)["MA_RABAT"], maRabat)) << kod;
    EXPECT_EQ(count("select count(*) from ZBOZI where MA_RABAT = 1"), 1);
}

TEST_F(SchemaDiscountTest, DeletingActionsTakesTheirGoodsAlongAndTheSameIdsCanComeAgain) {
    // Deleting the actions also removes their condition and gift rows and clears the flag on goods
    // 1.
    exec("delete from R_RABAT");
    EXPECT_EQ(count("select count(*) from R_ZA"), 0);
    EXPECT_EQ(count("select count(*) from R_CO"), 0);
    EXPECT_TRUE(same(goodsRow(1)["MA_RABAT"], 0));

    // The same action IDs can be inserted again after the delete, and the flag returns.
    insertActions();
    EXPECT_EQ(count("select count(*) from R_RABAT"), 3);
    EXPECT_EQ(count("select count(*) from R_ZA"), 3);
    EXPECT_EQ(count("select count(*) from R_CO"), 3);
    EXPECT_TRUE(same(goodsRow(1)["MA_RABAT"], 1));
}

TEST_F(SchemaDiscountTest, DiscountDescriptionLines) {
    const QString until = today().toString(QStringLiteral("dd.MM.yyyy"));
    // A header with the action's name and end date, an indented condition line with ZA_POCET and
    // KOEF, then one line per gift. A known gift shows its name and INFO. Goods 77 is shown by its
    // number, and with a null INFO no text follows.
    EXPECT_EQ(popis(1),
              (QStringList{
                  QString::fromUtf8("Podzimní akce (platí do %1)").arg(until),
                  QString::fromUtf8("   Podmínka: nákup 10 ks, tato položka se počítá 2x"),
                  QString::fromUtf8("   Dostanete: 2 ks Kartáček - zdarma"),
                  QString::fromUtf8("   Dostanete: 1 ks zboží č. 77"),
              }));
    EXPECT_EQ(
        popis(5),
        QStringList{
            QString::fromUtf8("Rabatové zboží v akci: Podzimní akce (platí do %1)").arg(until)});
    // Goods 6 does not exist.
    for (int kod : {2, 3, 4, 6}) // expired, future, gift of an expired action, none
        EXPECT_TRUE(popis(kod).isEmpty()) << kod;
}

// ---------------------------------------------------------------------------
// Orders

class SchemaOrderTest : public SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // Each order test has a fresh account whose price list gives goods 501 at 80, below its
        // catalog price of 100.
        account = newAccount(QStringLiteral("objednavatel"));
        putGoods(501, QStringLiteral("Kompozit"), 100, 21);
        putGoods(502, QStringLiteral("Cement"), 50, 12);
        putGoods(503, QString::fromUtf8("Kartáček"), 20, 21);
        putGoods(601, QStringLiteral("Vrtak 1"), 30, 21);
        putGoods(602, QStringLiteral("Vrtak 2"), 35, 21);
        call("CENIK_IU", {{"KOD_ZBO", 501}, {"USER_REMOTE_ID", account}, {"CENA", 80}});
    }

    // Returns the ID output of OBJEDNAVKA_I.
    int newOrder(int neevidovat = 0, const QString& pozn = QStringLiteral("test")) {
        return call("OBJEDNAVKA_I",
                    {{"POZN", pozn}, {"USER_REMOTE_ID", account}, {"NEEVIDOVAT", neevidovat}})["ID"]
            .toInt();
    }
    // The count is added to the item's current one. A negative count takes pieces away.
    void add(int order, int kod, int pocet) {
        call("OBJ_ZBO_IU", {{"OBJ_ID", order}, {"KOD_ZBO", kod}, {"POCET", pocet}});
    }
    // 0 when the order has no item of that goods.
    int itemId(int order, int kod) {
        return count("select ID from OBJ_ZBO where OBJ_ID = :o and KOD_ZBO = :k",
                     {{"o", order}, {"k", kod}});
    }
    Row item(int order, int kod) {
        const Rows r = rows("select * from OBJ_ZBO where OBJ_ID = :o and KOD_ZBO = :k",
                            {{"o", order}, {"k", kod}});
        return r.isEmpty() ? Row() : r.first();
    }
    Row order(int id) {
        const Rows r = rows("select * from OBJEDNAVKA where ID = :id", {{"id", id}});
        return r.isEmpty() ? Row() : r.first();
    }
    // The tests read 1 after the order changed since its last stored answer, and 0 for a new order
    // or right after an answer.
    int jeCo(int order) { return call("TEST_OBJEDNAVAT", {{"ID_OBJ", order}})["JE_CO"].toInt(); }

    struct Answer {
        int id, kod, pocet;
        QVariant sarze, expirace;
        int dluh, rabat;
    };
    // Stores the supplier's answer the way the send does.
    void storeAnswer(int order, int elN, const std::vector<Answer>& answer) {
        call("OBJEDNAVKA_U", {{"ID", order}, {"EL_N", elN}, {"EL_N_DLUH", Null}, {"DOKONCENO", 0}});
        StoredProc::executeWithId(tr(), QStringLiteral("OBJ_ZBO_POST_DELETE"), order);
        for (const Answer& a : answer)
            call("OBJ_ZBO_REPLY_I", {{"OBJ_ID", order},
                                     {"ID", a.id},
                                     {"KOD_ZBO", a.kod},
                                     {"POCET", a.pocet},
                                     {"SARZE", a.sarze},
                                     {"EXPIRACE", a.expirace},
                                     {"DLUH", a.dluh},
                                     {"RABAT", a.rabat}});
    }
    void complete(int order) {
        // Marks the order completed. With EL_N null the stored number is kept, as
        // AnswerIsStoredSummedCancelledAndReplaced checks.
        call("OBJEDNAVKA_U",
             {{"ID", order}, {"EL_N", Null}, {"EL_N_DLUH", Null}, {"DOKONCENO", 1}});
    }
    // (KOD_ZBO, POCET) of the items to send.
    std::vector<std::pair<int, int>> toSend(int order) {
        std::vector<std::pair<int, int>> result;
        for (const Row& r : rows("select * from obj_zbo_s_1(:id)", {{"id", order}}))
            result.emplace_back(r["KOD_ZBO"].toInt(), r["POCET"].toInt());
        return result;
    }
    int replyCount(int order) {
        return count("select count(*) from OBJ_ZBO_REPLY r join OBJ_ZBO oz on oz.ID = r.OBJ_ZBO_ID "
                     "where oz.OBJ_ID = :o",
                     {{"o", order}});
    }

    int account = 0;
};

TEST_F(SchemaOrderTest, NewOrderAndAddingItemsMergesAndPrices) {
    const int id = newOrder();
    const Row o = order(id);
    ASSERT_FALSE(o.isEmpty());
    EXPECT_TRUE(same(o["DOKONCENO"], 0));
    EXPECT_TRUE(same(o["USER_REMOTE_ID"], account));
    EXPECT_FALSE(o["EL_N"].isValid());
    // The order date is set at insert time, within five minutes of now.
    EXPECT_LT(std::abs(o["DTM"].toDateTime().secsTo(QDateTime::currentDateTime())), 300);
    EXPECT_EQ(jeCo(id), 0);
    EXPECT_TRUE(toSend(id).empty());

    const int otherAccount = newAccount(QStringLiteral("jiny"));
    call("CENIK_IU",
         {{"KOD_ZBO", 502}, {"USER_REMOTE_ID", otherAccount}, {"CENA", 1}}); // not this account's
    // 501 added twice is merged into one item of 5 pieces. Its price is 80, from this account's
    // price list, so CENA_KS = 5 × 80 = 400. 502's price list entry belongs to another account, so
    // the catalog's 50 applies. Goods 888 gets 0.
    add(id, 501, 2);
    add(id, 501, 3);
    add(id, 502, 1);
    add(id, 888, 4); // neither price list nor catalog knows it
    EXPECT_EQ(
        count("select count(*) from OBJ_ZBO where OBJ_ID = :o and KOD_ZBO = 501", {{"o", id}}), 1);
    Row i = item(id, 501);
    EXPECT_TRUE(same(i["POCET"], 5));
    EXPECT_TRUE(same(i["CENA"], 80)); // the account's price list
    EXPECT_TRUE(same(i["CENA_KS"], 400));
    EXPECT_TRUE(same(i["EVIDOVAT"], 1));
    EXPECT_TRUE(same(item(id, 502)["CENA"], 50)); // the catalog
    EXPECT_TRUE(same(item(id, 888)["CENA"], 0));
    EXPECT_EQ(jeCo(id), 1);
    EXPECT_EQ(toSend(id), (std::vector<std::pair<int, int>>{{501, 5}, {502, 1}, {888, 4}}));

    // Taking pieces away: never below 0, an item without answers goes.
    add(id, 502, -3);
    add(id, 888, -1);
    EXPECT_TRUE(item(id, 502).isEmpty());
    EXPECT_TRUE(same(item(id, 888)["POCET"], 3));

    // An order not to be registered gets unregistered items.
    const int unregistered = newOrder(1);
    add(unregistered, 501, 1);
    EXPECT_TRUE(same(item(unregistered, 501)["EVIDOVAT"], 0));
}

TEST_F(SchemaOrderTest, AnswerIsStoredSummedCancelledAndReplaced) {
    const int id = newOrder();
    add(id, 501, 5);
    add(id, 502, 4);
    const QDateTime later = QDateTime::currentDateTime().addDays(400);
    const QDateTime soon = QDateTime::currentDateTime().addDays(10);
    // Rows 1 to 3 answer 501: two pieces of batch S1 expiring in 400 days, two registered pieces
    // (DLUH) and one S1 piece without expiry. Row 4 gives 502's four pieces expiring in 10 days.
    // Row 5 is a discount piece of 503, which was never ordered.
    storeAnswer(id, 7001,
                {{1, 501, 2, "S1", later, 0, 0},
                 {2, 501, 2, Null, Null, 1, 0},
                 {3, 501, 1, "S1", Null, 0, 0},
                 {4, 502, 4, "S2", soon, 0, 0},
                 {5, 503, 1, Null, Null, 0, 1}}); // discount goods not ordered
    EXPECT_TRUE(same(order(id)["EL_N"], 7001));
    EXPECT_TRUE(same(order(id)["DOKONCENO"], 0));
    EXPECT_EQ(jeCo(id), 0);
    // The discount line gets an item of its own, marked as answer-only, with 0 pieces and price 0.
    // It is not in the send list.
    const Row gift = item(id, 503);
    ASSERT_FALSE(gift.isEmpty());
    EXPECT_TRUE(same(gift["JEN_ODPOVED"], 1));
    EXPECT_TRUE(same(gift["POCET"], 0));
    EXPECT_TRUE(same(gift["CENA"], 0));
    EXPECT_EQ(toSend(id), (std::vector<std::pair<int, int>>{{501, 5}, {502, 4}}));

    // P_DLUH counts the registered pieces (2) and P_RABAT the discount pieces (1). P_EXPIR counts
    // pieces expiring within the given days: at 30 days only 502's 4, and at 500 days also 501's
    // 2, giving 6. Pieces without expiry never count.
    Rows summary = rows("select * from objednavka_souhrn(:id, :days)", {{"id", id}, {"days", 30}});
    ASSERT_EQ(summary.size(), 1);
    EXPECT_TRUE(same(summary[0]["P_DLUH"], 2));
    EXPECT_TRUE(same(summary[0]["P_RABAT"], 1));
    EXPECT_TRUE(same(summary[0]["P_EXPIR"], 4));
    summary = rows("select * from objednavka_souhrn(:id, :days)", {{"id", id}, {"days", 500}});
    EXPECT_TRUE(same(summary[0]["P_EXPIR"], 6));

    // Cancelling a batch: discount rows cannot be cancelled, and nothing changes then.
    const auto zrus = [&](int kod, const QVariant& sarze, const QVariant& expirace, int dluh) {
        call("OBJ_ZBO_REPLY_ZRUS", {{"OBJ_ZBO_ID", itemId(id, kod)},
                                    {"SARZE", sarze},
                                    {"EXPIRACE", expirace},
                                    {"DLUH", dluh}});
    };
    const auto cancelled = [&] {
        QList<int> ids;
        for (const Row& r :
             rows("select r.ID from OBJ_ZBO_REPLY r join OBJ_ZBO oz on oz.ID = r.OBJ_ZBO_ID "
                  "where oz.OBJ_ID = :o and r.ZRUSIT = 1 order by r.ID",
                  {{"o", id}}))
            ids << r["ID"].toInt();
        return ids;
    };
    // Cancelling on the discount line changes nothing, and the order still has nothing to send.
    zrus(503, Null, Null, 0);
    EXPECT_EQ(cancelled(), QList<int>{});
    EXPECT_EQ(jeCo(id), 0);
    // A batch is matched by its number, its expiry and DLUH together. S1 without expiry matches
    // only row 3, not row 1, which also has S1 but with an expiry.
    zrus(501, "S1", Null, 0); // the S1 row without expiry only
    EXPECT_EQ(cancelled(), QList<int>{3});
    EXPECT_EQ(jeCo(id), 1);
    // A null batch with DLUH 1 matches the registered row 2. Cancelled rows no longer count in
    // P_DLUH.
    zrus(501, Null, Null, 1);
    EXPECT_EQ(cancelled(), (QList<int>{2, 3}));
    summary = rows("select * from objednavka_souhrn(:id, :days)", {{"id", id}, {"days", 30}});
    EXPECT_TRUE(same(summary[0]["P_DLUH"], 0)); // cancelled rows do not count

    // The next answer replaces the previous one completely.
    storeAnswer(id, 7001, {{1, 501, 5, "S3", later, 0, 0}, {2, 502, 4, "S2", later, 0, 0}});
    EXPECT_EQ(replyCount(id), 2);
    EXPECT_TRUE(item(id, 503).isEmpty());
    EXPECT_EQ(cancelled(), QList<int>{});
    EXPECT_EQ(jeCo(id), 0);
    EXPECT_TRUE(same(item(id, 501)["POCET"], 5));

    // Completion without a number keeps the stored one.
    complete(id);
    EXPECT_TRUE(same(order(id)["EL_N"], 7001));
    EXPECT_TRUE(same(order(id)["DOKONCENO"], 1));
    EXPECT_EQ(jeCo(id), 0);
}

TEST_F(SchemaOrderTest, OrderSumsPerVatRateAndTotal) {
    const int empty = newOrder();
    // An order with no items still yields the total row, with every sum 0.
    Rows r = rows("select * from objednavka_sumar(:id, :ru)", {{"id", empty}, {"ru", account}});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["TEXT"].toString().trimmed(), QStringLiteral("Celkem"));
    for (const char* column : {"S_KATALOG", "S_KATALOG_DPH", "S_NAKUP", "S_NAKUP_DPH"})
        EXPECT_TRUE(same(r[0][column], 0)) << column;

    call("CENIK_IU", {{"KOD_ZBO", 999}, {"USER_REMOTE_ID", account}, {"CENA", 30}});
    const int id = newOrder();
    add(id, 501, 5); // 21 %: catalogue 100, purchase 80
    add(id, 502, 4); // 12 %: 50 both
    add(id, 999, 1); // not in the catalog, purchase 30
    struct Expected {
        const char* text;
        double katalog, katalogDph, nakup, nakupDph;
    };
    // Rows come out as the off-catalog goods first, then each rate in ascending order, then the
    // total. For 21 %: the catalog sum is 5 × 100 = 500, or 605 with VAT, and the purchase sum is
    // 5 × 80 = 400, or 484. Goods 999 has only a price list entry of 30, and no rate is added to
    // it. Totals are 700, 829, 630 and 738.
    const Expected expected[] = {
        {"Mimo katalog", 0, 0, 30, 30},
        {"Sazba DPH 12 %", 200, 224, 200, 224},
        {"Sazba DPH 21 %", 500, 605, 400, 484},
        {"Celkem", 700, 829, 630, 738},
    };
    r = rows("select * from objednavka_sumar(:id, :ru)", {{"id", id}, {"ru", account}});
    ASSERT_EQ(r.size(), qsizetype(std::size(expected)));
    for (int i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(r[i]["TEXT"].toString().trimmed(), QString::fromUtf8(expected[i].text));
        EXPECT_NEAR(r[i]["S_KATALOG"].toDouble(), expected[i].katalog, 1e-6);
        EXPECT_NEAR(r[i]["S_KATALOG_DPH"].toDouble(), expected[i].katalogDph, 1e-6);
        EXPECT_NEAR(r[i]["S_NAKUP"].toDouble(), expected[i].nakup, 1e-6);
        EXPECT_NEAR(r[i]["S_NAKUP_DPH"].toDouble(), expected[i].nakupDph, 1e-6);
    }
}

TEST_F(SchemaOrderTest, SubstituteTakesTheUndeliveredPieces) {
    struct Case {
        const char* name;
        int ordered, delivered;
        bool answered;
        int substituteBefore;
        int originalAfter; // -1: the item is gone
        int substituteAfter;
    };
    // The undelivered pieces are ordered minus delivered, and discount pieces are not a delivery.
    // They move to the substitute 602 at its catalog price of 35, added to any pieces it already
    // had: 10 − 6 = 4, or 2 + 4 = 6 with some already ordered. An unanswered original is removed.
    // An answered one keeps the delivered count, down to 0 pieces.
    const Case cases[] = {
        {"partly delivered", 10, 6, true, 0, 6, 4},
        {"nothing answered", 3, 0, false, 0, -1, 3},
        {"substitute already ordered", 10, 6, true, 2, 6, 6},
        {"all delivered", 10, 10, true, 0, 10, 0},
        {"nothing delivered", 5, 0, true, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = newOrder();
        add(id, 601, c.ordered);
        if (c.substituteBefore)
            add(id, 602, c.substituteBefore);
        if (c.answered) {
            std::vector<Answer> answer;
            if (c.delivered)
                answer.push_back({1, 601, c.delivered, "B1", Null, 0, 0});
            if (c.ordered > c.delivered)
                answer.push_back({2, 601, c.ordered - c.delivered, Null, Null, 1, 0}); // registered
            answer.push_back({3, 601, 1, Null, Null, 0, 1}); // a discount piece is not a delivery
            storeAnswer(id, 9000, answer);
        }
        call("USE_NAHR", {{"ID_OBJ_ZBO", itemId(id, 601)}, {"KOD_ZBO_NAHR", 602}});
        const Row original = item(id, 601);
        if (c.originalAfter < 0)
            EXPECT_TRUE(original.isEmpty());
        else
            EXPECT_TRUE(same(original["POCET"], c.originalAfter));
        const Row substitute = item(id, 602);
        if (c.substituteAfter == 0) {
            EXPECT_TRUE(substitute.isEmpty());
        } else {
            EXPECT_TRUE(same(substitute["POCET"], c.substituteAfter));
            EXPECT_TRUE(same(substitute["CENA"], 35));
        }
    }
}

// What the supplier registers it keeps on record and delivers later, so the
// completion of a registered order moves nothing (a new order of those pieces
// would bring them twice). The supplier keeps nothing of an order marked
// NEEVIDOVAT: the undelivered rest of each of its items moves into the
// account's order in preparation, or a new one.
TEST_F(SchemaOrderTest, UndeliveredRestOfAnUnregisteredOrderMovesOnceIntoAnOrderInPreparation) {
    // A goods code with a number of pieces, used both for what is ordered and for what is expected
    // to move.
    struct Item {
        int kod, pocet;
    };
    struct Case {
        const char* name;
        int neevidovat;
        std::vector<Item> ordered;
        std::vector<Answer> answer;
        std::function<void(int order)> customer; // what the customer does before completion
        bool preparing;                          // the account has an order in preparation
        std::vector<Item> moved;                 // what the order in preparation gains
    };
    const auto none = [](int) {};
    // Worked cases. Partly delivered: 501 gives 5 − 3 = 2 and 502 gives 4 − 1 = 3. A batch
    // cancelled by the customer counts as undelivered (3 pieces). An item cut to 0 pieces moves
    // nothing. A registered rest stays with the supplier even in an unregistered order.
    const Case cases[] = {
        {"registered order: the supplier keeps the rest",
         0,
         {{501, 5}, {502, 2}},
         {{1, 501, 3, "S1", Null, 0, 0}, {2, 501, 2, Null, Null, 1, 0}},
         none,
         false,
         {}},
        {"registered order with an order in preparation",
         0,
         {{501, 5}},
         {{1, 501, 1, "S1", Null, 0, 0}},
         none,
         true,
         {}},
        {"partly delivered",
         1,
         {{501, 5}, {502, 4}},
         {{1, 501, 3, "S1", Null, 0, 0}, {1, 502, 1, "S2", Null, 0, 0}},
         none,
         false,
         {{501, 2}, {502, 3}}},
        {"fully delivered in two batches",
         1,
         {{501, 5}},
         {{1, 501, 2, "S1", Null, 0, 0}, {2, 501, 3, "S2", Null, 0, 0}},
         none,
         false,
         {}},
        {"nothing answered",
         1,
         {{501, 4}, {502, 1}},
         {{1, 502, 1, "S2", Null, 0, 0}},
         none,
         false,
         {{501, 4}}},
        {"cancelled item",
         1,
         {{501, 3}, {502, 2}},
         {{1, 501, 1, "S1", Null, 0, 0}, {1, 502, 2, "S2", Null, 0, 0}},
         [&](int order) { add(order, 501, -3); }, // stays with 0 pieces
         false,
         {}},
        {"cancelled batch",
         1,
         {{501, 5}},
         {{1, 501, 2, "S1", Null, 0, 0}, {2, 501, 3, "S2", Null, 0, 0}},
         [&](int order) {
             call("OBJ_ZBO_REPLY_ZRUS", {{"OBJ_ZBO_ID", itemId(order, 501)},
                                         {"SARZE", "S2"},
                                         {"EXPIRACE", Null},
                                         {"DLUH", 0}});
         },
         false,
         {{501, 3}}},
        {"discount pieces are no delivery, discount lines do not move",
         1,
         {{501, 4}},
         {{1, 501, 2, "S1", Null, 0, 0},
          {2, 501, 1, Null, Null, 0, 1},   // discount piece of the ordered goods
          {1, 503, 2, Null, Null, 0, 1}},  // discount line the customer did not order
         none,
         false,
         {{501, 2}}},
        {"registered anyway: the supplier delivers those later",
         1,
         {{501, 5}},
         {{1, 501, 3, "S1", Null, 0, 0}, {2, 501, 2, Null, Null, 1, 0}},
         none,
         false,
         {}},
        {"into the order in preparation",
         1,
         {{501, 5}, {601, 3}},
         {{1, 501, 3, "S1", Null, 0, 0}},
         none,
         true,
         {{501, 2}, {601, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has an account of its own, so orders() counts only this case's orders.
        account = newAccount(QStringLiteral("ucet %1").arg(&c - cases));
        const auto orders = [&] {
            return count("select count(*) from OBJEDNAVKA where USER_REMOTE_ID = :ur",
                         {{"ur", account}});
        };
        const auto itemsOf = [&](int order) {
            std::vector<std::pair<int, int>> result;
            for (const Row& r : rows("select KOD_ZBO, POCET from OBJ_ZBO where OBJ_ID = :o "
                                     "order by KOD_ZBO",
                                     {{"o", order}}))
                result.emplace_back(r["KOD_ZBO"].toInt(), r["POCET"].toInt());
            return result;
        };
        const auto move = [&](int order) {
            StoredProc::executeWithId(tr(), QStringLiteral("MOVE_DLUHY_TO_NEW_OBJ"), order);
        };

        int preparing = 0;
        if (c.preparing) {
            // A registered order still in preparation, holding one piece of 501, receives the
            // moved pieces instead of a new order.
            preparing = newOrder(0);
            add(preparing, 501, 1);
        }
        const int source = newOrder(c.neevidovat);
        for (const Item& i : c.ordered)
            add(source, i.kod, i.pocet);
        storeAnswer(source, 4242, c.answer);
        c.customer(source);
        const auto sourceItems = itemsOf(source);
        const int before = orders();

        // The move happens only for a completed order. Before completion it leaves PRESUNUTO at 0
        // and adds no order.
        move(source); // not completed yet: nothing happens
        EXPECT_EQ(orders(), before);
        EXPECT_TRUE(same(order(source)["PRESUNUTO"], 0));

        complete(source);
        move(source);
        EXPECT_TRUE(same(order(source)["PRESUNUTO"], 1));
        EXPECT_EQ(itemsOf(source), sourceItems); // the source stays as it was

        // Starts from the piece the order in preparation already held, merges each moved item by
        // goods code, then sorts by code, as itemsOf() returns them.
        std::vector<std::pair<int, int>> expected;
        if (c.preparing)
            expected.emplace_back(501, 1); // the piece it already had
        int target = preparing;
        // A new order appears only when something moves and there is no order in preparation.
        if (c.moved.empty() || c.preparing) {
            EXPECT_EQ(orders(), before);
        } else {
            ASSERT_EQ(orders(), before + 1);
            target = count("select max(ID) from OBJEDNAVKA where USER_REMOTE_ID = :ur",
                           {{"ur", account}});
            const Row t = order(target);
            // The new order refers to its source by number, is not completed, has no EL_N, is
            // marked NEEVIDOVAT, and holds only unregistered items.
            EXPECT_EQ(t["POZN"].toString(),
                      QString::fromUtf8("Nedodané položky z objednávky č. %1").arg(source));
            EXPECT_TRUE(same(t["DOKONCENO"], 0));
            EXPECT_FALSE(t["EL_N"].isValid());
            EXPECT_TRUE(same(t["NEEVIDOVAT"], 1));
            EXPECT_EQ(count("select count(*) from OBJ_ZBO where OBJ_ID = :o and EVIDOVAT <> 0",
                            {{"o", target}}),
                      0);
        }
        for (const Item& m : c.moved) {
            auto it = std::find_if(expected.begin(), expected.end(),
                                   [&](const auto& e) { return e.first == m.kod; });
            if (it == expected.end())
                expected.emplace_back(m.kod, m.pocet);
            else
                it->second += m.pocet;
        }
        std::sort(expected.begin(), expected.end());
        if (target)
            EXPECT_EQ(itemsOf(target), expected);

        // Once per completed order.
        const auto targetItems = target ? itemsOf(target) : expected;
        // PRESUNUTO stops a second move, so the order count and the target's items stay as they
        // were.
        move(source);
        EXPECT_EQ(orders(), before + ((c.moved.empty() || c.preparing) ? 0 : 1));
        if (target)
            EXPECT_EQ(itemsOf(target), targetItems);
    }
}

// A line that only the supplier's answer created (here discount goods the
// customer did not order) becomes the customer's own item once the customer
// orders pieces of it, whichever way the count is raised: the order counts as
// changed, the next send carries it, and the next answer keeps it.
TEST_F(SchemaOrderTest, AnswerOnlyItemOrderedByTheCustomerBecomesAnOrdinaryItem) {
    struct Case {
        const char* name;
        int neevidovat;
        std::function<void(int order)> raise; // to 3 pieces
        int evidovat;                         // the item's registration afterwards
    };
    // A registered order ends up with a registered item even when the edit writes EVIDOVAT 0. In
    // an unregistered order, the EVIDOVAT that is written stands.
    const Case cases[] = {
        {"adding the goods", 0, [&](int order) { add(order, 503, 3); }, 1},
        {"editing the count in the order window", 0,
         [&](int order) {
             exec("update OBJ_ZBO set EVIDOVAT = :e, POCET = :p where ID = :id",
                  {{"e", 0}, {"p", 3}, {"id", itemId(order, 503)}});
         },
         1},
        {"editing count and registration of an unregistered order together", 1,
         [&](int order) {
             exec("update OBJ_ZBO set EVIDOVAT = :e, POCET = :p where ID = :id",
                  {{"e", 1}, {"p", 3}, {"id", itemId(order, 503)}});
         },
         1},
        {"editing the count of an unregistered order", 1,
         [&](int order) {
             exec("update OBJ_ZBO set EVIDOVAT = :e, POCET = :p where ID = :id",
                  {{"e", 0}, {"p", 3}, {"id", itemId(order, 503)}});
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = newOrder(c.neevidovat);
        add(id, 501, 2);
        // The answer creates the 503 discount line, which the customer did not order.
        storeAnswer(id, 7100, {{1, 501, 2, "S1", Null, 0, 0}, {1, 503, 1, Null, Null, 0, 1}});
        ASSERT_TRUE(same(item(id, 503)["JEN_ODPOVED"], 1));
        ASSERT_EQ(jeCo(id), 0);

        // Touching the line without ordering anything leaves it the supplier's.
        exec("update OBJ_ZBO set POCET = 0 where ID = :id", {{"id", itemId(id, 503)}});
        EXPECT_TRUE(same(item(id, 503)["JEN_ODPOVED"], 1));
        EXPECT_EQ(jeCo(id), 0);

        // Raising the count makes the line the customer's own. It is priced from the catalog at
        // 20, the order counts as changed, and the next send carries it.
        c.raise(id);
        const Row i = item(id, 503);
        EXPECT_TRUE(same(i["JEN_ODPOVED"], 0));
        EXPECT_TRUE(same(i["POCET"], 3));
        EXPECT_TRUE(same(i["CENA"], 20)); // priced like a new item: the catalog
        EXPECT_TRUE(same(i["EVIDOVAT"], c.evidovat));
        EXPECT_EQ(jeCo(id), 1);
        EXPECT_EQ(toSend(id), (std::vector<std::pair<int, int>>{{501, 2}, {503, 3}}));

        // The next answer, which does not mention 503, keeps the line with its 3 pieces.
        storeAnswer(id, 7100, {{1, 501, 2, "S1", Null, 0, 0}}); // nothing for it this time
        EXPECT_TRUE(same(item(id, 503)["POCET"], 3));
        EXPECT_EQ(toSend(id), (std::vector<std::pair<int, int>>{{501, 2}, {503, 3}}));
    }
}

TEST_F(SchemaOrderTest, CancellingWholeOrders) {
    const auto zrus = [&](int id) {
        return call("ZRUS_CELOU_OBJEDNAVKU", {{"ID_OBJ", id}})["DELETED"].toInt();
    };

    // An order with no answer is deleted together with its items, and the procedure reports
    // DELETED 1. An unknown ID reports 1 as well.
    const int unsent = newOrder();
    add(unsent, 501, 1);
    add(unsent, 502, 2);
    EXPECT_EQ(zrus(unsent), 1);
    EXPECT_TRUE(order(unsent).isEmpty());
    EXPECT_EQ(count("select count(*) from OBJ_ZBO where OBJ_ID = :o", {{"o", unsent}}), 0);
    EXPECT_EQ(zrus(987654), 1); // unknown: nothing left to delete

    const int sent = newOrder();
    add(sent, 501, 5);
    add(sent, 502, 4);
    // Once an answer exists, the order is kept (DELETED 0). Each ordered item goes to 0 pieces for
    // the next send, the answer-only line stays, and the order counts as changed.
    storeAnswer(sent, 5005, {{1, 501, 5, "S1", Null, 0, 0}, {1, 503, 1, Null, Null, 0, 1}});
    EXPECT_EQ(jeCo(sent), 0);
    EXPECT_EQ(zrus(sent), 0);
    EXPECT_FALSE(order(sent).isEmpty());
    EXPECT_EQ(toSend(sent), (std::vector<std::pair<int, int>>{{501, 0}, {502, 0}}));
    EXPECT_TRUE(same(item(sent, 503)["JEN_ODPOVED"], 1));
    EXPECT_EQ(jeCo(sent), 1);

    // Deleting an order takes its items and answer rows along.
    EXPECT_GT(replyCount(sent), 0);
    const int replies = count("select count(*) from OBJ_ZBO_REPLY");
    call("OBJEDNAVKA_D", {{"ID", sent}});
    EXPECT_TRUE(order(sent).isEmpty());
    EXPECT_EQ(count("select count(*) from OBJ_ZBO where OBJ_ID = :o", {{"o", sent}}), 0);
    // This order's two answer rows go with it. Other orders' rows stay.
    EXPECT_EQ(count("select count(*) from OBJ_ZBO_REPLY"), replies - 2);
}

TEST_F(SchemaOrderTest, OrderDeletedByTheSupplierReturnsToPreparation) {
    const int id = newOrder();
    add(id, 501, 5);
    add(id, 502, 2);
    storeAnswer(id, 7003,
                {{1, 501, 5, "S1", Null, 0, 0},
                 {1, 502, 2, Null, Null, 1, 0},
                 {1, 503, 1, Null, Null, 0, 1}});
    // Records the supplier's registered-debt number. With DOKONCENO null, completion is left as it
    // was.
    call("OBJEDNAVKA_U", {{"ID", id}, {"EL_N", Null}, {"EL_N_DLUH", 9003}, {"DOKONCENO", Null}});
    add(id, 502, -2); // cancelled by the customer: stays with 0 pieces while it has answers
    EXPECT_TRUE(same(item(id, 502)["POCET"], 0));
    EXPECT_TRUE(same(order(id)["EL_N"], 7003));
    EXPECT_TRUE(same(order(id)["EL_N_DLUH"], 9003));

    // UPDATE_DELETED_OBJ clears both supplier numbers, the completion and every answer row. It
    // removes the 0-piece item and the answer-only line, keeps 501 with its 5 pieces, and leaves
    // the order to be sent again.
    StoredProc::executeWithId(tr(), QStringLiteral("UPDATE_DELETED_OBJ"), id);
    const Row o = order(id);
    EXPECT_FALSE(o["EL_N"].isValid());
    EXPECT_FALSE(o["EL_N_DLUH"].isValid());
    EXPECT_TRUE(same(o["DOKONCENO"], 0));
    EXPECT_EQ(replyCount(id), 0);
    const Rows items = rows("select KOD_ZBO, POCET from OBJ_ZBO where OBJ_ID = :o", {{"o", id}});
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(same(items[0]["KOD_ZBO"], 501));
    EXPECT_TRUE(same(items[0]["POCET"], 5));
    EXPECT_EQ(jeCo(id), 1);
}

// ---------------------------------------------------------------------------
// Invoices, statistics, personal data

class SchemaInvoiceTest : public SchemaTest {
protected:
    // The issue date is set 14 days before the due date.
    void writeInvoice(int id, int ur, const QString& doklad, const QDateTime& spl,
                      const QVariant& zapl, double suma, double uhr, int dobropis = 0) {
        call("FAKTURA_IU", {{"ID_FAKTURA", id},
                            {"DOKLAD", doklad},
                            {"DATUM_F", spl.addDays(-14)},
                            {"DATUM_SPL", spl},
                            {"DATUM_ZAPL", zapl},
                            {"SUMA_DPH", suma},
                            {"SUMA_UHR", uhr},
                            {"DOBROPIS", dobropis},
                            {"USER_REMOTE_ID", ur}});
    }
};

// Texts that come from the server or the user have room to spare: a longer
// one is stored whole (and one beyond the room is refused, never cut).
TEST_F(SchemaInvoiceTest, LongDocumentNumbersAndFilterNamesAreStoredWhole) {
    const int ur = newAccount(QStringLiteral("a"));
    const QString czech = QString::fromUtf8("FA/2026/Příbram-pobočka/");
    struct Case {
        const char* name;
        QString text;
        bool fits;
    };
    // DOKLAD holds up to 80 characters. The Czech series is padded with '7' to exactly 80, and 81
    // is refused, not cut.
    const Case dokladCases[] = {
        {"short", QStringLiteral("FA-1"), true},
        {"21 characters", QStringLiteral("FV-2026-0000000000001"), true},
        {"Czech series", czech + QString(80 - czech.size(), QLatin1Char('7')), true},
        {"81 characters", QString(81, QLatin1Char('9')), false},
    };
    int id = 0;
    for (const Case& c : dokladCases) {
        SCOPED_TRACE(c.name);
        ++id;
        const auto write = [&] {
            writeInvoice(id, ur, c.text, at(today()), Null, 100, 0);
        };
        if (!c.fits) {
            EXPECT_THROW(write(), DbError);
            continue;
        }
        write();
        EXPECT_EQ(scalar("select DOKLAD from FAKTURA where ID_FAKTURA = :id", {{"id", id}})
                      .toString(),
                  c.text);
        // char_length matching the text's size shows the value is stored without trailing padding.
        EXPECT_EQ(count("select char_length(DOKLAD) from FAKTURA where ID_FAKTURA = :id",
                        {{"id", id}}),
                  c.text.size()); // stored without padding
    }

    // NAME holds up to 200 characters: 51, and 29 Czech-text characters plus 171 ž make 200. 201
    // is refused. The limit counts characters, not bytes.
    const Case nameCases[] = {
        {"51 characters", QString(51, QLatin1Char('n')), true},
        {"Czech name", QString::fromUtf8("Kompozity a cementy skladem, ") + QString(171, u'ž'),
         true},
        {"201 characters", QString(201, QLatin1Char('n')), false},
    };
    for (const Case& c : nameCases) {
        SCOPED_TRACE(c.name);
        const int saves = call("GET_NEW_F_SAVES_ID")["KOD"].toInt();
        const auto write = [&] {
            exec("insert into F_SAVES (ID, KOD_UZIV, NAME, SADA) values (:id, 1, :name, 2)",
                 {{"id", saves}, {"name", c.text}});
        };
        if (!c.fits) {
            EXPECT_THROW(write(), DbError);
            continue;
        }
        write();
        EXPECT_EQ(scalar("select ID from F_SAVES where KOD_UZIV = 1 and NAME = :name and SADA = 2",
                         {{"name", c.text}})
                      .toInt(),
                  saves);
    }
}

TEST_F(SchemaInvoiceTest, InvoicesAreKeyedByNumberAndAccount) {
    const int a = newAccount(QStringLiteral("a"));
    const int b = newAccount(QStringLiteral("b"));
    // Invoices are keyed by number and account together. The second write for account a overwrites
    // its row, while account b's invoice 100 is a separate row.
    writeInvoice(100, a, "FA-100", at(today()), Null, 1000, 0);
    writeInvoice(100, a, "FA-100b", at(today().addDays(3)), at(today()), 1200, 1200, 0);
    writeInvoice(100, b, "FB-100", at(today()), Null, 50, 0);
    EXPECT_EQ(count("select count(*) from FAKTURA where ID_FAKTURA = 100"), 2);
    const Rows r =
        rows("select * from FAKTURA where ID_FAKTURA = 100 and USER_REMOTE_ID = :ur", {{"ur", a}});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["DOKLAD"].toString(), QStringLiteral("FA-100b"));
    EXPECT_TRUE(same(r[0]["SUMA_DPH"], 1200));
    EXPECT_TRUE(same(r[0]["DATUM_SPL"], at(today().addDays(3))));
    EXPECT_TRUE(same(r[0]["DOBROPIS"], 0));

    // Deleting takes both keys, so deleting b's invoice 100 leaves a's.
    call("FAKTURA_D", {{"ID_FAKTURA", 100}, {"USER_REMOTE_ID", b}});
    EXPECT_EQ(count("select count(*) from FAKTURA where ID_FAKTURA = 100 and USER_REMOTE_ID = :ur",
                    {{"ur", a}}),
              1);
    EXPECT_EQ(count("select count(*) from FAKTURA where USER_REMOTE_ID = :ur", {{"ur", b}}), 0);
    call("FAKTURA_D", {{"ID_FAKTURA", 100}, {"USER_REMOTE_ID", a}});
    EXPECT_EQ(count("select count(*) from FAKTURA"), 0);
}

TEST_F(SchemaInvoiceTest, DaysPastDueAndUnpaidRest) {
    struct Case {
        const char* name;
        int dueInDays; // negative: in the past
        QTime dueTime;
        std::optional<int> paidInDays;
        double suma, uhr;
        int dobropis;
        int pspl, poSpl;
        double dluh;
    };
    // PSPL is the days past due of an unpaid rest. PO_SPL_CALC is the same while unpaid, and the
    // days between due and payment once paid: due −20 and paid −17 give 3, and payment before the
    // due date gives 0. A time of day on the due date does not change the count. SUMA_DLUH =
    // SUMA_DPH − SUMA_UHR, negative for a credit note. The 0.004 rest is kept as it is, yet the
    // invoice counts as not late.
    const Case cases[] = {
        {"not yet due", 5, QTime(0, 0), {}, 1000, 0, 0, 0, 0, 1000},
        {"due today", 0, QTime(0, 0), {}, 1000, 0, 0, 0, 0, 1000},
        {"10 days late, partly paid", -10, QTime(0, 0), {}, 1000, 400, 0, 10, 10, 600},
        {"paid 3 days late", -20, QTime(0, 0), -17, 500, 500, 0, 0, 3, 0},
        {"paid in time", -20, QTime(0, 0), -25, 500, 500, 0, 0, 0, 0},
        {"paid, no payment date", -20, QTime(0, 0), {}, 500, 500, 0, 0, 0, 0},
        {"credit note", -30, QTime(0, 0), {}, -300, 0, 1, 0, 0, -300},
        {"due exactly 7 days ago", -7, QTime(0, 0), {}, 800, 0, 0, 7, 7, 800},
        {"due 7 calendar days ago in the afternoon", -7, QTime(15, 30), {}, 800, 0, 0, 7, 7, 800},
        {"rest below half a cent", -12, QTime(0, 0), {}, 100, 99.996, 0, 0, 0, 0.004},
    };
    const int ur = newAccount();
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        // Every invoice is written first, with IDs 1 to 10 in case order. The second loop then
        // reads them back by the same numbering.
        const QVariant zapl = c.paidInDays ? QVariant(at(today().addDays(*c.paidInDays))) : Null;
        writeInvoice(id, ur, QStringLiteral("F%1").arg(id),
                     at(today().addDays(c.dueInDays), c.dueTime), zapl, c.suma, c.uhr, c.dobropis);
    }
    id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows r =
            rows("select PSPL, PO_SPL_CALC, SUMA_DLUH from FAKTURA where ID_FAKTURA = :id",
                 {{"id", ++id}});
        ASSERT_EQ(r.size(), 1);
        EXPECT_TRUE(same(r[0]["PSPL"], c.pspl));
        EXPECT_TRUE(same(r[0]["PO_SPL_CALC"], c.poSpl));
        EXPECT_NEAR(r[0]["SUMA_DLUH"].toDouble(), c.dluh, 1e-6);
    }
}

TEST_F(SchemaInvoiceTest, StatisticsKeepOneRowPerKey) {
    const int ur = newAccount();
    struct Case {
        QString procedure;
        Params key;
        Params first, second;
    };
    // The key common to every statistic. with() adds it to the extra key of a table, such as
    // KOD_ZBO.
    const Params month{{"USER_REMOTE_ID", ur}, {"ROK", 2025}, {"MESIC", 6}};
    const auto with = [&](Params extra) {
        extra.insert(month);
        return extra;
    };
    const Case cases[] = {
        {"STAT_OBRAT",
         month,
         {{"SUMA", 100},
          {"SUMA_DPH", 121},
          {"SUMA_DPH_EL", 10},
          {"SUMA_ZAKL", 100},
          {"POC_DODAVEK", 2},
          {"POC_FAK", 1}},
         {{"SUMA", 200},
          {"SUMA_DPH", 242},
          {"SUMA_DPH_EL", Null},
          {"SUMA_ZAKL", 190.5},
          {"POC_DODAVEK", 3},
          {"POC_FAK", 2}}},
        {"STAT_SORTIMENT",
         month,
         {{"CELK_POL", 10}, {"CELK_ZBO", 4}},
         {{"CELK_POL", 12}, {"CELK_ZBO", 5}}},
        {"STAT_SORT_ZBO",
         with({{"KOD_ZBO", 501}}),
         {{"POC_KS", 3}, {"POCET_AJ", 1.5}, {"CENA_DPH", 300}},
         {{"POC_KS", 4}, {"POCET_AJ", 2.5}, {"CENA_DPH", 400}}},
        {"STAT_SORT_VYR", with({{"KOD_VYR", 7}}), {{"SUMA_DPH", 10}}, {{"SUMA_DPH", 20}}},
        {"STAT_SORT_CEN", with({{"KOD_CEN", "A01"}}), {{"SUMA_DPH", 30}}, {{"SUMA_DPH", 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure.toStdString());
        // The same key with month 7, written with the first values. It must keep them after month
        // 6 has been overwritten.
        Params neighbour = c.key;
        neighbour["MESIC"] = 7;
        Params p = c.first;
        p.insert(neighbour);
        // Month 6 is written with the first values, then the second, so a second write to the same
        // key overwrites the row and does not add one. A null among the second values must be
        // stored as null.
        call(c.procedure + "_IU", p);
        p = c.first;
        p.insert(c.key);
        call(c.procedure + "_IU", p);
        p = c.second;
        p.insert(c.key);
        call(c.procedure + "_IU", p);

        // The key's parameter names are also the table's column names, so they serve in the where
        // clause as they are.
        QStringList where;
        for (auto it = c.key.cbegin(); it != c.key.cend(); ++it)
            where << it.key() + " = :" + it.key();
        const QString select = "select * from " + c.procedure + " where " + where.join(" and ");
        Rows r = rows(select, c.key);
        ASSERT_EQ(r.size(), 1);
        for (auto it = c.second.cbegin(); it != c.second.cend(); ++it)
            EXPECT_TRUE(same(r[0][it.key()], it.value())) << it.key().toStdString();
        r = rows(select, neighbour);
        ASSERT_EQ(r.size(), 1);
        for (auto it = c.first.cbegin(); it != c.first.cend(); ++it)
            EXPECT_TRUE(same(r[0][it.key()], it.value())) << it.key().toStdString();
    }
}

class SchemaPersonalDataTest : public SchemaTest {};

TEST_F(SchemaPersonalDataTest, RegisteredItemsBelongToTheirAccount) {
    const int a = newAccount(QStringLiteral("a"));
    const int b = newAccount(QStringLiteral("b"));
    const QDateTime expirace(QDate(2027, 3, 31), QTime(0, 0));
    // EVID_POL is keyed per account: ID 1 exists for both a and b. RABAT and DLUH default to 0
    // when not given.
    call("EVID_POL_I", {{"ID", 1},
                        {"USER_REMOTE_ID", a},
                        {"KOD_ZBO", 501},
                        {"POCET", 2},
                        {"SARZE", "L123"},
                        {"EXPIRACE", expirace},
                        {"DATUM_OBJ", at(today())},
                        {"EL_N", 77}});
    call("EVID_POL_I", {{"ID", 2},
                        {"USER_REMOTE_ID", a},
                        {"KOD_ZBO", 502},
                        {"POCET", 1},
                        {"RABAT", 1},
                        {"DLUH", 1}});
    call("EVID_POL_I", {{"ID", 1}, {"USER_REMOTE_ID", b}, {"KOD_ZBO", 503}, {"POCET", 5}});
    EXPECT_EQ(count("select count(*) from EVID_POL where USER_REMOTE_ID = :ur", {{"ur", a}}), 2);
    EXPECT_EQ(count("select count(*) from EVID_POL where USER_REMOTE_ID = :ur", {{"ur", b}}), 1);
    const Rows r =
        rows("select * from EVID_POL where USER_REMOTE_ID = :ur order by ID", {{"ur", a}});
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(same(r[0]["SARZE"], "L123"));
    EXPECT_TRUE(same(r[0]["EXPIRACE"], expirace));
    EXPECT_TRUE(same(r[0]["EL_N"], 77));
    EXPECT_TRUE(same(r[0]["RABAT"], 0));
    EXPECT_TRUE(same(r[0]["DLUH"], 0));
    EXPECT_TRUE(same(r[1]["RABAT"], 1));
    EXPECT_TRUE(same(r[1]["DLUH"], 1));
}

TEST_F(SchemaPersonalDataTest, FavouritesAndSavedFiltersOfLocalUsers) {
    const int eva = newLocalUser(1, QStringLiteral("eva"), Null);
    const auto favourites = [&](int user) {
        return count("select count(*) from ZBOZI_FAV where USER_LOCAL_ID = :u", {{"u", user}});
    };
    // A repeated favourite and a null goods code add nothing, so eva has 501 and 502. User 1's
    // favourite is counted apart.
    call("ZBOZI_FAV_I", {{"KOD_ZBO", 501}, {"USER_LOCAL_ID", eva}});
    call("ZBOZI_FAV_I", {{"KOD_ZBO", 501}, {"USER_LOCAL_ID", eva}});
    call("ZBOZI_FAV_I", {{"KOD_ZBO", 502}, {"USER_LOCAL_ID", eva}});
    call("ZBOZI_FAV_I", {{"KOD_ZBO", Null}, {"USER_LOCAL_ID", eva}});
    call("ZBOZI_FAV_I", {{"KOD_ZBO", 501}, {"USER_LOCAL_ID", 1}});
    EXPECT_EQ(favourites(eva), 2);
    call("ZBOZI_FAV_D", {{"KOD_ZBO", 501}, {"USER_LOCAL_ID", eva}});
    EXPECT_EQ(favourites(eva), 1);
    EXPECT_EQ(favourites(1), 1);

    // Each call gives a new, larger key.
    const int k1 = call("GET_NEW_F_SAVES_ID")["KOD"].toInt();
    const int k2 = call("GET_NEW_F_SAVES_ID")["KOD"].toInt();
    EXPECT_GT(k2, k1);
    exec("insert into F_SAVES (ID, KOD_UZIV, NAME, SADA) values (:id, :u, 'Moje', 1)",
         {{"id", k2}, {"u", eva}});
    exec("insert into F_SAVE (ID_SAVES, ID_SET, VAL) values (:id, 1, 'x')", {{"id", k2}});

    // A deleted local user takes favourites and saved filters along.
    exec("delete from USER_LOCAL where ID = :u", {{"u", eva}});
    EXPECT_EQ(favourites(eva), 0);
    EXPECT_EQ(count("select count(*) from F_SAVES where ID = :id", {{"id", k2}}), 0);
    EXPECT_EQ(count("select count(*) from F_SAVE where ID_SAVES = :id", {{"id", k2}}), 0);
    EXPECT_EQ(favourites(1), 1);
}

TEST_F(SchemaPersonalDataTest, FilterDefinitionsOfBothSets) {
    const QString sql = QStringLiteral("SELECT * FROM F_SET fs join F_SET_SADA fsd on "
                                       "fsd.id_set=fs.id where fsd.sada=:sada order by NAME");
    struct Case {
        int sada;
        int rows;
        const char* someName;
        bool catalog;
    };
    // Set 1 has 23 catalog filters with IDs below 100. Set 2 has 11 filters with IDs of 100 and
    // above. Every filter names a field.
    const Case cases[] = {{1, 23, "Výrobce", true}, {2, 11, "Dní po splatnosti", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sada);
        const Rows r = rows(sql, {{"sada", c.sada}});
        EXPECT_EQ(r.size(), c.rows);
        QStringList names;
        for (const Row& row : r) {
            names << row["NAME"].toString();
            EXPECT_EQ(row["ID"].toInt() < 100, c.catalog);
            EXPECT_FALSE(row["FIELD"].toString().isEmpty());
        }
        EXPECT_TRUE(names.contains(QString::fromUtf8(c.someName)));
    }
}

// ---------------------------------------------------------------------------
// Interface: parameter names of the procedures the program calls by name.
// Compared in the order the database reports them (declaration order), which
// is the order in which the program passes positional values.

TEST_F(SchemaTest, ProceduresHaveTheDocumentedParameters) {
    struct Signature {
        const char* name;
        QStringList inputs;
        QStringList outputs;
    };
    // QStringList equality checks order as well as names. A parameter that is renamed, added,
    // dropped or moved fails here, because the program passes positional values in this order.
    const Signature signatures[] = {
        {"GET_AKTUALIZACE_ID", {"ID_UR", "ID_CIS_AKT"}, {"DATUM_REMOTE"}},
        {"CIS_CENIK_IU", {"KOD_CEN", "POPIS"}, {}},
        {"CIS_CENIK_D", {"KOD_CEN"}, {}},
        {"CIS_DZ_IU", {"ID", "POPIS", "SKUPINA", "PORADI"}, {}},
        {"CIS_DZ_D", {"ID"}, {}},
        {"CIS_DRUH_IU", {"ID", "DZ1_ID", "DZ2_ID", "DZ3_ID", "DZ4_ID"}, {}},
        {"CIS_DRUH_D", {"ID"}, {}},
        {"CIS_OBJTYP_IU", {"KOD_OBJTYP", "TYPOBJ"}, {}},
        {"CIS_OBJTYP_D", {"KOD_OBJTYP"}, {}},
        {"VYROBCE_IU", {"KOD_VYR", "NAZEV", "AKTIVA"}, {}},
        {"VYROBCE_D", {"KOD_VYR"}, {}},
        {"E_KATEGORIE_IU", {"ID", "NAZEV", "PORADI"}, {}},
        {"E_KATEGORIE_D", {"ID"}, {}},
        {"E_KAT_STROM_IU", {"ID", "ID_PARENT", "ID_KATEGORIE"}, {}},
        {"E_KAT_STROM_D", {"ID"}, {}},
        {"ZBOZI_IU",
         {"KOD_ZBO", "NAZEV", "NAZEV_DOPL", "KOD_VYR", "KOD_OBJTYP", "KOD_DRU", "KOD_CEN",
          "KOD_CSK", "BALENI1", "AKTIVA", "VOLNE", "VOLNO", "CENA", "KOD_DPH", "IS_FOTO", "KOD_PRI",
          "FOTO", "ZMENENO_VOLNO"},
         {}},
        {"ZBOZI_D", {"KOD_ZBO"}, {}},
        {"ZBOZI_NAHR_IU", {"ID", "KOD_ZBO", "KOD_ZBO_NAHR", "POZNAMKA"}, {}},
        {"ZBOZI_NAHR_D", {"ID"}, {}},
        {"E_ZBOZI_KATEGORIE_IU", {"ID", "ID_ZBOZI", "ID_KAT_STROM", "IS_LAST"}, {}},
        {"E_ZBOZI_KATEGORIE_D", {"ID"}, {}},
        {"CENIK_IU", {"KOD_ZBO", "USER_REMOTE_ID", "CENA"}, {}},
        {"USER_REMOTE_U",
         {"ID", "OP", "NAZEV", "MESTO", "ULICE", "PSC", "TEL1", "EMAIL", "VIP_IN", "VIP_OUT",
          "VIP_CHANGE"},
         {}},
        {"STAT_OBRAT_IU",
         {"USER_REMOTE_ID", "ROK", "MESIC", "SUMA", "SUMA_DPH", "SUMA_DPH_EL", "SUMA_ZAKL",
          "POC_DODAVEK", "POC_FAK"},
         {}},
        {"STAT_SORTIMENT_IU", {"USER_REMOTE_ID", "ROK", "MESIC", "CELK_POL", "CELK_ZBO"}, {}},
        {"STAT_SORT_ZBO_IU",
         {"USER_REMOTE_ID", "ROK", "MESIC", "KOD_ZBO", "POC_KS", "POCET_AJ", "CENA_DPH"},
         {}},
        {"STAT_SORT_VYR_IU", {"USER_REMOTE_ID", "ROK", "MESIC", "KOD_VYR", "SUMA_DPH"}, {}},
        {"STAT_SORT_CEN_IU", {"USER_REMOTE_ID", "ROK", "MESIC", "KOD_CEN", "SUMA_DPH"}, {}},
        {"FAKTURA_IU",
         {"ID_FAKTURA", "DOKLAD", "DATUM_F", "DATUM_SPL", "DATUM_ZAPL", "SUMA_DPH", "SUMA_UHR",
          "DOBROPIS", "USER_REMOTE_ID"},
         {}},
        {"FAKTURA_D", {"ID_FAKTURA", "USER_REMOTE_ID"}, {}},
        {"R_RABAT_I", {"ID", "POPIS", "DATUM_OD", "DATUM_DO", "ZA_POCET"}, {}},
        {"R_ZA_I", {"ID", "ID_RABAT", "KOD_ZBO", "KOEF"}, {}},
        {"R_CO_I", {"ID", "ID_RABAT", "KOD_ZBO", "POCET", "INFO"}, {}},
        {"EVID_POL_I",
         {"ID", "USER_REMOTE_ID", "KOD_ZBO", "POCET", "SARZE", "EXPIRACE", "DATUM_OBJ", "EL_N",
          "RABAT", "DLUH"},
         {}},
        {"OBJEDNAVKA_I", {"POZN", "USER_REMOTE_ID", "NEEVIDOVAT"}, {"ID"}},
        {"OBJEDNAVKA_U", {"ID", "EL_N", "EL_N_DLUH", "DOKONCENO"}, {}},
        {"OBJEDNAVKA_D", {"ID"}, {}},
        {"OBJ_ZBO_IU", {"OBJ_ID", "KOD_ZBO", "POCET"}, {}},
        {"OBJ_ZBO_REPLY_I",
         {"OBJ_ID", "ID", "KOD_ZBO", "POCET", "SARZE", "EXPIRACE", "DLUH", "RABAT"},
         {}},
        {"OBJ_ZBO_REPLY_ZRUS", {"OBJ_ZBO_ID", "SARZE", "EXPIRACE", "DLUH"}, {}},
        {"TEST_OBJEDNAVAT", {"ID_OBJ"}, {"JE_CO"}},
        {"ZRUS_CELOU_OBJEDNAVKU", {"ID_OBJ"}, {"DELETED"}},
        {"MOVE_DLUHY_TO_NEW_OBJ", {"ID_OBJ"}, {}},
        {"USE_NAHR", {"ID_OBJ_ZBO", "KOD_ZBO_NAHR"}, {}},
        {"ZBOZI_FAV_I", {"KOD_ZBO", "USER_LOCAL_ID"}, {}},
        {"ZBOZI_FAV_D", {"KOD_ZBO", "USER_LOCAL_ID"}, {}},
        {"LOGIN",
         {"LOGIN", "HESLO"},
         {"LOGED", "RU_ID", "LU_ID", "LU_JMENO", "RU_JMENO", "PROCENTO", "OP", "MIN_EXPIR",
          "NEEVIDOVAT"}},
        {"USER_REMOTE_S_LH",
         {"ID"},
         {"LOGIN", "HESLO", "REMOTE_SERVER", "REMOTE_PORT", "ONLINE_URL"}},
        {"GET_NEW_F_SAVES_ID", {}, {"KOD"}},
    };
    for (const Signature& s : signatures) {
        SCOPED_TRACE(s.name);
        StoredProc sp(*database, tr());
        ASSERT_NO_THROW(sp.setProcedureName(QString::fromLatin1(s.name)));
        EXPECT_EQ(sp.inputNames(), s.inputs) << sp.inputNames().join(", ").toStdString();
        EXPECT_EQ(sp.outputNames(), s.outputs) << sp.outputNames().join(", ").toStdString();
    }

    // Procedures called with one id or selected from: they exist with the columns read.
    struct Used {
        const char* name;
        QStringList outputs; // those the program reads
    };
    // Only existence and the outputs the program reads are checked, in any order.
    const Used used[] = {
        {"OBJ_ZBO_POST_DELETE", {}},
        {"UPDATE_DELETED_OBJ", {}},
        {"GET_DATUMY", {"TEXT", "DATUM"}},
        {"OBJ_ZBO_S_1", {"KOD_ZBO", "POCET"}},
        {"OBJEDNAVKA_SOUHRN", {"P_DLUH", "P_RABAT", "P_EXPIR"}},
        {"OBJEDNAVKA_SUMAR", {"TEXT"}},
        {"GET_RABAT_POPIS", {"POZNAMKA"}},
        {"P_GET_E_STROM_DEPTH", {"IDKEY", "DEPTH", "ID_KAT_STROM"}},
    };
    for (const Used& u : used) {
        SCOPED_TRACE(u.name);
        StoredProc sp(*database, tr());
        ASSERT_NO_THROW(sp.setProcedureName(QString::fromLatin1(u.name)));
        for (const QString& output : u.outputs)
            EXPECT_TRUE(sp.outputNames().contains(output)) << output.toStdString();
    }
}

} // namespace
