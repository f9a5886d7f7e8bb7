// The statistics queries run an index-friendly text in place of the one the
// window holds: for every period, manufacturer and sort the window can set,
// it gives the same rows in the same order, and the database plans it with
// the indexes.

#include "views/StatisticsExecution.h"

#include "support/AppFixtures.h"
#include "support/TestDatabase.h"
#include "util/SqlText.h"

#include <gtest/gtest.h>
#include <cmath>
#include <optional>

namespace {

using testsupport::Exec;
using views::StatQuery;

// The tables are filled so that every period, manufacturer and sort has a single correct result.
// Two manufacturers share a name, one goods belongs to the other account only, one lies outside
// the catalog and one has null pieces. The held text and the executed text are then read in the
// same read-only transaction.
class StatisticsExecutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("exec.fdb")));
        db::Database& d = *database;
        ruId = testsupport::AddAccount(d, QStringLiteral("Ordinace"));
        const int other = testsupport::AddAccount(d, QStringLiteral("Jiná"));
        Exec(d, QStringLiteral("insert into CIS_DRUH (ID) values (1)"));
        Exec(d, QStringLiteral("insert into CIS_CENIK (KOD_CEN, POPIS) values ('A', 'Základní')"));
        Exec(d, QStringLiteral("insert into CIS_CENIK (KOD_CEN, POPIS) values ('B', 'Akční')"));
        // Two makers of one name: their order is the key's.
        for (auto [kod, nazev] : {std::pair{1, "Alfa"}, std::pair{2, "Beta"},
                                  std::pair{3, "Gama"}, std::pair{4, "Alfa"}})
            Exec(d, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (:k, :n)"),
                 {{"k", kod}, {"n", QString::fromUtf8(nazev)}});
        // Goods 13 has rows of the other account only, 15 none, 99 is not in
        // the catalog; 14 counts no pieces; "Čep" sorts after "Cement".
        struct Goods {
            int kod;
            int vyr;
            const char* nazev;
        };
        for (const Goods& g : {Goods{11, 1, "Alginát"}, Goods{12, 2, "Bonding"},
                               Goods{13, 1, "Cement"}, Goods{14, 3, "Dlaha"},
                               Goods{15, 2, "Endo"}, Goods{16, 3, "Fólie"},
                               Goods{17, 1, "Čep"}, Goods{18, 4, "Hák"}})
            Exec(d,
                 QStringLiteral(
                     "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, DRUH_ID, KOD_CEN, KOD_CSK, "
                     "BALENI1, AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO) "
                     "values (:kod, :nazev, :vyr, 1, 'A', 'X', 1, 1, 1, 5, 10, 21, 21, 0)"),
                 {{"kod", g.kod}, {"nazev", QString::fromUtf8(g.nazev)}, {"vyr", g.vyr}});
        struct Row {
            int account;
            int rok;
            int mesic;
            int kod;
        };
        const Row rows[] = {
            {ruId, 2024, 11, 11}, {ruId, 2024, 12, 11}, {ruId, 2025, 1, 11}, {ruId, 2025, 2, 11},
            {ruId, 2025, 3, 11},  {ruId, 2024, 12, 12}, {ruId, 2025, 2, 12}, {other, 2025, 1, 13},
            {ruId, 2025, 1, 14},  {ruId, 2025, 3, 14},  {ruId, 2024, 11, 16}, {ruId, 2025, 1, 17},
            {ruId, 2025, 3, 18},  {ruId, 2025, 1, 99},  {other, 2025, 1, 11},
        };
        for (const Row& r : rows) {
            // Each goods' sums differ from every other's in every period (its
            // own power of ten times fewer than ten months), so that every
            // sort has one order; halves add up exactly in any order.
            const int unit = r.kod == 99 ? 1 : int(std::pow(10, r.kod - 10));
            // Goods 14 stores null pieces, so both texts must treat a null sum the same way.
            Exec(d,
                 QStringLiteral("insert into STAT_SORT_ZBO (USER_REMOTE_ID, ROK, MESIC, KOD_ZBO, "
                                "POC_KS, POCET_AJ, CENA_DPH) values (:ur, :rok, :mesic, :kod, "
                                ":ks, :aj, :cena)"),
                 {{"ur", r.account},
                  {"rok", r.rok},
                  {"mesic", r.mesic},
                  {"kod", r.kod},
                  {"ks", r.kod == 14 ? QVariant() : QVariant(unit)},
                  {"aj", unit * 0.5},
                  {"cena", unit * 100.5 + r.mesic}});
        }
        // Months are numbered 1 to 5 in list order, and every table's values in a month come from
        // that number.
        int m = 0;
        for (auto [rok, mesic] : {std::pair{2024, 11}, std::pair{2024, 12}, std::pair{2025, 1},
                                  std::pair{2025, 2}, std::pair{2025, 3}}) {
            ++m;
            // The other account gets the same rows, so any text that loses the account condition
            // returns extra rows.
            for (int account : {ruId, other}) {
                const auto month = {std::pair<const char*, QVariant>{"ur", account},
                                    {"rok", rok}, {"mesic", mesic}, {"m", m}};
                Exec(d,
                     QStringLiteral("insert into STAT_OBRAT (USER_REMOTE_ID, ROK, MESIC, "
                                    "POC_DODAVEK, POC_FAK, SUMA, SUMA_DPH, SUMA_DPH_EL, SUMA_ZAKL) "
                                    "values (:ur, :rok, :mesic, :m, 1, :m, :m, :m, :m)"),
                     month);
                Exec(d,
                     QStringLiteral("insert into STAT_SORTIMENT (USER_REMOTE_ID, ROK, MESIC, "
                                    "CELK_POL, CELK_ZBO) values (:ur, :rok, :mesic, :m, :m)"),
                     month);
                // The manufacturer rotates as 1 + m mod 3. Months 1 to 5 go to makers 2, 3, 1, 2,
                // 3.
                Exec(d,
                     QStringLiteral("insert into STAT_SORT_VYR (USER_REMOTE_ID, ROK, MESIC, "
                                    "KOD_VYR, SUMA_DPH) values (:ur, :rok, :mesic, 1 + MOD(:m, "
                                    "3), :m)"),
                     month);
                // Even months go to price list A and odd months to B.
                Exec(d,
                     QStringLiteral("insert into STAT_SORT_CEN (USER_REMOTE_ID, ROK, MESIC, "
                                    "KOD_CEN, SUMA_DPH) values (:ur, :rok, :mesic, "
                                    "IIF(MOD(:m, 2) = 0, 'A', 'B'), :m)"),
                     month);
            }
        }
        // The read-only transaction is opened last, so it sees every inserted row, and rowsOf
        // reads both texts through it.
        transaction = std::make_unique<db::Transaction>(d, db::TransactionKind::ReadOnlyCommitted);
    }
    void TearDown() override {
        transaction.reset();
        database.reset();
    }

    // The query's text as the window holds it with these sections.
    static QStringList held(StatQuery which, const QString& period, const QString& maker,
                            const QString& order) {
        // A null line leaves that section as StatisticsSql gives it. An empty line clears the
        // section. Any other line replaces the section's content.
        QStringList sql = views::StatisticsSql(which);
        for (const auto& [section, line] : {std::pair{QStringLiteral("mesic"), period},
                                            std::pair{QStringLiteral("vyr"), maker},
                                            std::pair{QStringLiteral("order"), order}}) {
            if (line.isNull())
                continue;
            util::SqlSectionClear(sql, section);
            if (!line.isEmpty())
                util::SqlSectionInsert(sql, line, section);
        }
        return sql;
    }

    // Every row of the text, every field as text.
    QStringList rowsOf(const QString& sql) {
        // Each text is read with the parameter urid bound to the test account.
        db::Query q(*database, *transaction);
        q.setSql(sql);
        q.setParam(QStringLiteral("urid"), ruId);
        q.open();
        q.fetchAll();
        QStringList out;
        for (int row = 0; row < q.fetchedCount(); ++row) {
            QStringList fields;
            // Each field is written as name=value, so a renamed column counts as a difference.
            // Values are trimmed, so surrounding spaces do not count.
            for (int f = 0; f < q.fieldCount(); ++f)
                fields << q.fieldDesc(f).name + QLatin1Char('=') +
                              (q.valueAt(row, f).isNull() ? QStringLiteral("null")
                                                          : q.valueAt(row, f).toString().trimmed());
            out << fields.join(QLatin1Char(' '));
        }
        return out;
    }

    // Runs the held and the executed text and expects the same rows, and
    // returns how many there were.
    qsizetype expectSameRows(StatQuery which, const QStringList& sql) {
        // An empty executed text means there is nothing to run in its place. It is reported as a
        // failure here, because these cases are ones the window writes.
        const QString executed = views::StatisticsExecutedText(which, sql);
        EXPECT_FALSE(executed.isEmpty()) << sql.join(QLatin1Char('\n')).toStdString();
        // The -1 returned here only lowers the row count; the failure has already been recorded
        // above.
        if (executed.isEmpty())
            return -1;
        const QStringList expected = rowsOf(sql.join(QLatin1Char('\n')));
        // Both the rows and their order must match, since the order is part of what each sort case
        // checks.
        EXPECT_EQ(rowsOf(executed), expected) << executed.toStdString();
        return expected.size();
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Transaction> transaction;
    int ruId = 0;
};

// Each period is passed to PeriodCondition as it stands. "start after end" and "no statistics"
// must give empty results. "period off" gives an empty condition, so held clears the period
// section.
struct PeriodCase {
    const char* name;
    bool on;
    int fromMonth, fromYear, toMonth, toYear;
};
const PeriodCase Periods[] = {
    {"across the new year", true, 12, 2024, 2, 2025},
    {"within a year", true, 1, 2025, 3, 2025},
    {"one month", true, 11, 2024, 11, 2024},
    {"start after end", true, 3, 2025, 11, 2024},
    {"no statistics", true, 1, 2030, 12, 2030},
    {"period off", false, 1, 2025, 1, 2025},
};

// The loops cover 6 periods × 4 manufacturer lines × 7 sort clauses, 168 pairs of texts.
// Manufacturer 1 has goods 11, 13 and 17, but 13 belongs to the other account. Manufacturer 5 does
// not exist. The sort clauses are in the form SortClauseForTitleClick writes.
TEST_F(StatisticsExecutionTest, GoodsListGivesTheHeldTextsRowsForEveryPeriodMakerAndSort) {
    const char* makers[] = {"", "AND KOD_VYR=1", "AND KOD_VYR=2", "AND KOD_VYR=5"};
    const char* orders[] = {"NAZEV", "1", "1 DESC", "2 ,1", "2 DESC ,1 DESC", "3 ,2", "4 DESC ,3 DESC"};
    qsizetype rows = 0;
    for (const PeriodCase& p : Periods) {
        const QString period = views::PeriodCondition(p.on, p.fromMonth, p.fromYear, p.toMonth,
                                                      p.toYear);
        for (const char* maker : makers)
            for (const char* order : orders) {
                SCOPED_TRACE(std::string(p.name) + " / " + maker + " / " + order);
                rows += expectSameRows(StatQuery::SortZbo,
                                       held(StatQuery::SortZbo, period, QString::fromLatin1(maker),
                                            QString::fromLatin1(order)));
            }
    }
    // Without this, a texts pair that returned no rows on both sides would pass every case.
    EXPECT_GT(rows, 100); // the cases are not all empty
}

// Only the period changes here; null manufacturer and sort lines keep those sections as given.
TEST_F(StatisticsExecutionTest, EveryOtherQueryGivesTheHeldTextsRowsForEveryPeriod) {
    for (const PeriodCase& p : Periods) {
        const QString period = views::PeriodCondition(p.on, p.fromMonth, p.fromYear, p.toMonth,
                                                      p.toYear);
        for (StatQuery which : {StatQuery::Obrat, StatQuery::ObratSum, StatQuery::Sort,
                                StatQuery::SortSum, StatQuery::SortVyr, StatQuery::SortCen,
                                StatQuery::Vyr}) {
            SCOPED_TRACE(std::string(p.name) + " / query " + std::to_string(int(which)));
            const QStringList sql = held(which, period, QString(), QString());
            if (!p.on && which != StatQuery::Vyr) // nothing to add without a period
                EXPECT_TRUE(views::StatisticsExecutedText(which, sql).isEmpty());
            else
                expectSameRows(which, sql);
        }
    }
}

// Each text is changed so it no longer matches the form the window writes: a raw year condition, a
// manufacturer line with an OR, a sort by column name, a period with an OR added, and an extra
// line after the query. For each of these the executed text must be empty, so the held text runs
// unchanged.
TEST_F(StatisticsExecutionTest, TextsNotAsTheWindowWritesThemRunAsTheyStand) {
    const QString period = views::PeriodCondition(true, 1, 2025, 3, 2025);
    const QStringList cases[] = {
        held(StatQuery::SortZbo, QStringLiteral("AND ROK=2025"), QString(), QString()),
        held(StatQuery::SortZbo, period, QStringLiteral("AND KOD_VYR=1 OR 1=1"), QString()),
        held(StatQuery::SortZbo, period, QString(), QStringLiteral("z.kod_vyr")),
        held(StatQuery::Obrat, period + QStringLiteral(" OR 1=1"), QString(), QString()),
        held(StatQuery::Vyr, period, QString(), QString()) << QStringLiteral("-- more"),
    };
    const StatQuery queries[] = {StatQuery::SortZbo, StatQuery::SortZbo, StatQuery::SortZbo,
                                 StatQuery::Obrat, StatQuery::Vyr};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(views::StatisticsExecutedText(queries[i], cases[i]).isEmpty()) << i;
}

// Opening the statistics with a period must swap in the executed text for each listed query. Each
// plan must name the expected index. A plan containing NATURAL fails unless it also contains "V
// NATURAL".
TEST_F(StatisticsExecutionTest, TheStatisticsOpenTheirExecutedTextsPlannedOverTheIndexes) {
    views::Statistics stats(*database);
    stats.open(ruId, views::PeriodCondition(true, 12, 2024, 2, 2025));
    struct Expected {
        StatQuery query;
        const char* uses;
    };
    const Expected expected[] = {
        {StatQuery::Obrat, "PK_STAT_OBRAT"},
        {StatQuery::SortVyr, "PK_STAT_SORT_VYR"},
        {StatQuery::SortZbo, "IX_STAT_SORT_ZBO_ZBO_UR"},
        {StatQuery::Vyr, "IX_STAT_SORT_ZBO_ZBO_UR"},
    };
    for (const Expected& e : expected) {
        db::Query& q = stats.query(e.query);
        SCOPED_TRACE(q.executedText().toStdString());
        EXPECT_NE(q.executedText(), q.sqlText());
        const QString plan = q.plan();
        EXPECT_TRUE(plan.contains(QLatin1String(e.uses))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("NATURAL")) &&
                     !plan.contains(QLatin1String("V NATURAL")))
            << plan.toStdString();
    }
    // The goods come in name order straight from the name index.
    EXPECT_TRUE(stats.query(StatQuery::SortZbo).plan().contains(QLatin1String("ORDER IX_ZBOZI_NAZEV")));
}

} // namespace
