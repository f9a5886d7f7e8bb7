// The statistics' data without a window: the period across a year boundary,
// a period that ends before it starts, no period, the manufacturer of the
// goods list over a period change, the title sort rule and the totals.

#include "views/Statistics.h"

#include "support/AppFixtures.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Exec;
using views::StatQuery;

// The state holds the sorted column plus one, with its sign as the direction. A click on the
// column that is sorted up turns it down, and any other click sorts up. Every column after the
// first adds the column to its left as the second key, in the same direction. The first column
// adds none.
TEST(StatisticsSort, TitleClicksTurnTheStateAndAddTheColumnToTheLeft) {
    struct Click {
        int column;
        const char* clause;
        int state;
    };
    struct Case {
        int initial;
        std::vector<Click> clicks;
    };
    const Case cases[] = {
        // "Měsíc" twice: column 1 up, then down, nothing after it.
        {-2, {{0, "1", 1}, {0, "1 DESC", -1}, {0, "1", 1}}},
        // Column 1 with its secondary, both ways.
        {1, {{1, "2 ,1", 2}, {1, "2 DESC ,1 DESC", -2}, {1, "2 ,1", 2}}},
        // The general list starts at +2: its first click on column 1 sorts down.
        {2, {{1, "2 DESC ,1 DESC", -2}, {3, "4 ,3", 4}}},
    };
    for (const Case& c : cases) {
        int state = c.initial;
        for (const Click& click : c.clicks) {
            EXPECT_EQ(views::SortClauseForTitleClick(state, click.column).toStdString(),
                      click.clause);
            EXPECT_EQ(state, click.state);
        }
    }
}

// Year × 100 + month turns a month into one number whose order is the calendar's. December 2024
// gives 202412, and February 2025 gives 202502, so the range crosses the new year. A month number
// outside 1 to 12 has no name.
TEST(StatisticsPeriod, ConditionComparesMonthsAsYearTimesHundredPlusMonth) {
    EXPECT_EQ(views::PeriodCondition(true, 12, 2024, 2, 2025).toStdString(),
              "AND ((MESIC+(ROK*100))>=202412) AND ((MESIC+(ROK*100))<=202502)");
    EXPECT_TRUE(views::PeriodCondition(false, 12, 2024, 2, 2025).isEmpty());
    EXPECT_EQ(views::MonthName(1), QStringLiteral("Leden"));
    EXPECT_EQ(views::MonthName(12), QStringLiteral("Prosinec"));
    EXPECT_TRUE(views::MonthName(13).isEmpty());
}

// The account gets five months from 2024-11 to 2025-3. Month m brings m deliveries, a sum of m ×
// 1000, a VAT sum of m × 1210, m items and 10m goods. One goods row per month alternates: odd
// months Alginát (11), even months Bonding (12). The other account gets 2025-1 with 100
// deliveries, which would show in any total that leaked.
class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("stats.fdb")));
        db::Database& d = *database;
        ruId = testsupport::AddAccount(d, QStringLiteral("Ordinace"));
        const int other = testsupport::AddAccount(d, QStringLiteral("Jiná"));
        Exec(d, QStringLiteral("insert into CIS_DRUH (ID) values (1)"));
        Exec(d, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (1, 'Alfa Dent')"));
        Exec(d, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (2, 'Beta Med')"));
        Exec(d, QStringLiteral("insert into CIS_CENIK (KOD_CEN, POPIS) values ('A', 'Základní')"));
        for (auto [kod, vyr, nazev] : {std::tuple{11, 1, "Alginát"}, std::tuple{12, 2, "Bonding"}})
            Exec(d,
                 QStringLiteral(
                     "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, DRUH_ID, KOD_CEN, KOD_CSK, "
                     "BALENI1, AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO) "
                     "values (:kod, :nazev, :vyr, 1, 'A', 'X', 1, 1, 1, 5, 10, 21, 21, 0)"),
                 {{"kod", kod}, {"nazev", QString::fromUtf8(nazev)}, {"vyr", vyr}});
        // Five months around a new year; month m of the list brings m deliveries.
        int m = 0;
        for (auto [rok, mesic] : {std::pair{2024, 11}, std::pair{2024, 12}, std::pair{2025, 1},
                                  std::pair{2025, 2}, std::pair{2025, 3}}) {
            ++m;
            addMonth(ruId, rok, mesic, m);
            Exec(d,
                 QStringLiteral("insert into STAT_SORT_ZBO (USER_REMOTE_ID, ROK, MESIC, KOD_ZBO, "
                                "POC_KS, POCET_AJ, CENA_DPH) values (:ur, :rok, :mesic, :kod, 1, "
                                "1, 100)"),
                 {{"ur", ruId}, {"rok", rok}, {"mesic", mesic}, {"kod", m % 2 ? 11 : 12}});
        }
        addMonth(other, 2025, 1, 100);
        stats = std::make_unique<views::Statistics>(*database);
        // The view is opened once for the account; each test then changes only its period,
        // manufacturer or sort.
        stats->open(ruId);
    }
    void TearDown() override {
        stats.reset();
        database.reset();
    }

    void addMonth(int account, int rok, int mesic, int m) {
        Exec(*database,
             QStringLiteral("insert into STAT_OBRAT (USER_REMOTE_ID, ROK, MESIC, POC_DODAVEK, "
                            "POC_FAK, SUMA, SUMA_DPH, SUMA_DPH_EL, SUMA_ZAKL) values (:ur, :rok, "
                            ":mesic, :m, 1, :suma, :dph, 0, :suma)"),
             {{"ur", account}, {"rok", rok}, {"mesic", mesic}, {"m", m},
              {"suma", m * 1000.0}, {"dph", m * 1210.0}});
        Exec(*database,
             QStringLiteral("insert into STAT_SORTIMENT (USER_REMOTE_ID, ROK, MESIC, CELK_POL, "
                            "CELK_ZBO) values (:ur, :rok, :mesic, :m, :zbo)"),
             {{"ur", account}, {"rok", rok}, {"mesic", mesic}, {"m", m}, {"zbo", 10 * m}});
    }

    // The listed months as "yyyy-mm", and what their deliveries add up to.
    QStringList months(double* deliveries = nullptr) {
        // Fields are found by name, so the helper does not depend on column order.
        db::Query& q = stats->query(StatQuery::Obrat);
        q.fetchAll();
        QStringList out;
        double sum = 0;
        for (int row = 0; row < q.fetchedCount(); ++row) {
            out << QStringLiteral("%1-%2")
                       .arg(q.valueAt(row, q.fieldIndexOrThrow(QStringLiteral("ROK"))).toInt())
                       .arg(q.valueAt(row, q.fieldIndexOrThrow(QStringLiteral("MESIC"))).toInt());
            sum += q.valueAt(row, q.fieldIndexOrThrow(QStringLiteral("POC_DODAVEK"))).toDouble();
        }
        if (deliveries)
            *deliveries = sum;
        return out;
    }
    QStringList goods() {
        db::Query& q = stats->query(StatQuery::SortZbo);
        q.fetchAll();
        QStringList out;
        for (int row = 0; row < q.fetchedCount(); ++row)
            out << QStringLiteral("%1 %2")
                       .arg(q.valueAt(row, 0).toString().trimmed())
                       .arg(q.valueAt(row, 1).toInt());
        return out;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<views::Statistics> stats;
    int ruId = 0;
};

// The months are 2 to 4 of the list, with 2 + 3 + 4 = 9 deliveries, 9 × 1210 in VAT and 10 × 9 =
// 90 goods. Alginát comes from month 3 only, and Bonding from months 2 and 4.
TEST_F(StatisticsTest, APeriodAcrossTheNewYearListsItsMonthsAndTheirTotals) {
    stats->setPeriod(views::PeriodCondition(true, 12, 2024, 2, 2025));
    double deliveries = 0;
    // Sorted as opened: by month, then year, both down.
    EXPECT_EQ(months(&deliveries).join(QLatin1Char(' ')).toStdString(),
              "2024-12 2025-2 2025-1");
    const views::TurnoverTotals t = stats->turnoverTotals();
    EXPECT_EQ(t.pocDodavek.toDouble(), deliveries);
    EXPECT_EQ(t.pocDodavek.toInt(), 2 + 3 + 4);
    EXPECT_DOUBLE_EQ(t.sumaDph.toDouble(), (2 + 3 + 4) * 1210.0);
    EXPECT_EQ(stats->assortmentTotals().celkZbo.toInt(), 90);
    EXPECT_EQ(goods().join(QLatin1Char(',')).toStdString(), "Alginát 1,Bonding 2");
}

// Sums over no rows come back null, not zero.
TEST_F(StatisticsTest, APeriodEndingBeforeItStartsGivesEmptyListsAndTotals) {
    stats->setPeriod(views::PeriodCondition(true, 3, 2025, 11, 2024));
    EXPECT_TRUE(months().isEmpty());
    EXPECT_TRUE(goods().isEmpty());
    EXPECT_TRUE(stats->turnoverTotals().suma.isNull());
    EXPECT_TRUE(stats->assortmentTotals().celkPol.isNull());
}

// All five of the account's months count (15 deliveries, 15000, 15 items), and the other account's
// 100 does not.
TEST_F(StatisticsTest, WithoutAPeriodEveryMonthOfTheAccountIsSummed) {
    stats->setPeriod(views::PeriodCondition(false, 1, 2025, 1, 2025));
    EXPECT_EQ(months().size(), 5);
    EXPECT_EQ(stats->turnoverTotals().pocDodavek.toInt(), 1 + 2 + 3 + 4 + 5);
    EXPECT_DOUBLE_EQ(stats->turnoverTotals().suma.toDouble(), 15000.0);
    EXPECT_EQ(stats->assortmentTotals().celkPol.toInt(), 15);
}

TEST_F(StatisticsTest, TheManufacturerStaysChosenWhenThePeriodChanges) {
    stats->setPeriod(views::PeriodCondition(false, 1, 2025, 1, 2025));
    // Without a period, Bonding has months 2 and 4. Then with January to March, only month 4 is
    // left. Clearing the manufacturer brings back Alginát's months 3 and 5, and the list stays in
    // name order.
    stats->setManufacturer(2);
    EXPECT_EQ(goods().join(QLatin1Char(',')).toStdString(), "Bonding 2");
    stats->setPeriod(views::PeriodCondition(true, 1, 2025, 3, 2025));
    EXPECT_EQ(goods().join(QLatin1Char(',')).toStdString(), "Bonding 1");
    stats->setManufacturer(std::nullopt);
    EXPECT_EQ(goods().join(QLatin1Char(',')).toStdString(), "Alginát 2,Bonding 1");
}

TEST_F(StatisticsTest, ATitleClickSortsTheListAndASecondOneTurnsIt) {
    stats->setPeriod(views::PeriodCondition(false, 1, 2025, 1, 2025));
    // The first click sorts up by year, then month; the second turns both down and leaves state
    // -2.
    stats->sortByTitle(StatQuery::Obrat, 1); // "Rok", then month
    EXPECT_EQ(months().join(QLatin1Char(' ')).toStdString(),
              "2024-11 2024-12 2025-1 2025-2 2025-3");
    stats->sortByTitle(StatQuery::Obrat, 1);
    EXPECT_EQ(months().join(QLatin1Char(' ')).toStdString(),
              "2025-3 2025-2 2025-1 2024-12 2024-11");
    EXPECT_EQ(stats->sortState(StatQuery::Obrat), -2);
}

// Only these three manufacturers have rows. With room for two shares, the two largest come first,
// and the remaining 50 is summed under "Ostatní". With room for five, all three are listed and no
// rest entry is added.
TEST_F(StatisticsTest, ManufacturerSharesAreLargestFirstWithTheRestSummedUp) {
    Exec(*database, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (3, 'Gama')"));
    for (auto [vyr, suma] : {std::pair{1, 300.0}, std::pair{2, 900.0}, std::pair{3, 50.0}})
        Exec(*database,
             QStringLiteral("insert into STAT_SORT_VYR (USER_REMOTE_ID, ROK, MESIC, KOD_VYR, "
                            "SUMA_DPH) values (:ur, 2025, 1, :v, :s)"),
             {{"ur", ruId}, {"v", vyr}, {"s", suma}});
    stats->setPeriod(views::PeriodCondition(false, 1, 2025, 1, 2025));
    QStringList shares;
    for (const views::ChartShare& s : stats->manufacturerShares(2))
        shares << QStringLiteral("%1 %2").arg(s.name).arg(s.sumaDph);
    EXPECT_EQ(shares.join(QLatin1Char(',')).toStdString(), "Beta Med 900,Alfa Dent 300,Ostatní 50");
    EXPECT_EQ(stats->manufacturerShares(5).size(), 3u);
}

} // namespace
