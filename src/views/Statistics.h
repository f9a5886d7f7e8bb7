#pragma once

// The account's purchase statistics (STAT_OBRAT, STAT_SORTIMENT and the
// per-goods, per-manufacturer and per-price-list tables): the eight queries of
// the statistics window with their period, manufacturer and sort sections,
// the month names and the sort rule of the lists' titles.

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class Database;
}

namespace views {

// "Leden" to "Prosinec".
const QStringList& MonthNames();
// The name of month 1 to 12; empty for anything else.
QString MonthName(int mesic);

// The statistics queries, in the order a change of the period reopens them.
enum class StatQuery { Obrat, ObratSum, Sort, SortSum, SortZbo, SortVyr, SortCen, Vyr };
constexpr int StatQueryCount = 8;

QStringList StatisticsSql(StatQuery query);

// The period's condition: months numbered 1 to 12, compared as MESIC + 100 ×
// ROK; empty when the period is off (every month of every year).
QString PeriodCondition(bool on, int fromMonth, int fromYear, int toMonth, int toYear);

// A list's sort state: +n ascending on SQL column n, -n descending.
// A click on the title of grid column k (from 0) turns the state and gives the
// new sort clause: column k+1, then (for k > 0) the column to its left in the
// same direction.
QString SortClauseForTitleClick(int& state, int column);

// The sums under the turnover list and the general assortment list; null
// values (no rows) stay null.
struct TurnoverTotals {
    QVariant pocDodavek, pocFak, suma, sumaDph, sumaDphEl, sumaZakl;
};
struct AssortmentTotals {
    QVariant celkPol, celkZbo;
};

// A month of the turnover chart: its turnover with VAT and, when the
// statistics hold it, the same month a year before.
struct ChartMonth {
    int rok = 0;
    int mesic = 0;
    double sumaDph = 0;
    std::optional<double> previousYear;
    bool operator==(const ChartMonth&) const = default;
};

// A slice of the manufacturers chart.
struct ChartShare {
    QString name;
    double sumaDph = 0;
    bool operator==(const ChartShare&) const = default;
};

// The window's data: every query on one read-only read-committed transaction.
class Statistics {
public:
    explicit Statistics(db::Database& database);
    ~Statistics();

    db::Query& query(StatQuery which) { return *m_queries[size_t(which)]; }
    db::DataSource& source(StatQuery which) { return *m_sources[size_t(which)]; }

    // Sets the account in every query, the initial sorts, and opens the five
    // lists; the period (setPeriod) opens the rest.
    void open(int ruId);
    // The same with the period's condition in every query: all eight opened
    // once, as a window that starts on a period needs them.
    void open(int ruId, const QString& period);
    // Puts the condition into every query's period section and reopens them in
    // order, each keeping its current row. An error stops the sequence; the
    // queries not yet reached keep their rows.
    void setPeriod(const QString& condition);
    // The goods list of one manufacturer, or of all (nullopt).
    void setManufacturer(std::optional<int> kodVyr);
    std::optional<int> manufacturer() const { return m_manufacturer; }
    // A click on the title of the list's grid column; reopens the list.
    void sortByTitle(StatQuery list, int column);
    int sortState(StatQuery list) const { return m_sortState[size_t(list)]; }

    TurnoverTotals turnoverTotals() const;
    AssortmentTotals assortmentTotals() const;

    // The months the turnover list holds now, oldest first, each with the
    // month a year before where the account's statistics have it.
    std::vector<ChartMonth> turnoverChart();
    // The manufacturers list's largest shares, largest first; the rest
    // summed up as "Ostatní" when there are more than `top`.
    std::vector<ChartShare> manufacturerShares(int top);

    void close();

private:
    void setAccount(int ruId);
    void reopen(StatQuery which, QStringList sql);

    db::Database& m_database;
    std::unique_ptr<db::Transaction> m_transaction;
    std::array<std::unique_ptr<db::Query>, StatQueryCount> m_queries;
    std::array<std::unique_ptr<db::DataSource>, StatQueryCount> m_sources;
    std::array<int, StatQueryCount> m_sortState{};
    std::optional<int> m_manufacturer;
};

} // namespace views
