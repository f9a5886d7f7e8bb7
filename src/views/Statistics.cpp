/*
 * Builds the SQL text of the statistics queries, one per StatQuery: turnover and assortment lists
 * with their sum rows, sales by goods, by manufacturer and by price list, and a manufacturer
 * picker. Each query has a "mesic" period section, the five lists also have an "order" section,
 * and SortZbo has a "vyr" section. Statistics owns one read-only transaction and a query and
 * source per StatQuery. setAccount or open sets :urid and default sorts, then setPeriod,
 * setManufacturer and sortByTitle each rewrite one section and reopen. The chart methods read the
 * lists' fetched rows.
 */
#include "views/Statistics.h"

#include "util/SqlText.h"
#include "views/StatisticsExecution.h"

#include <QHash>
#include <algorithm>

namespace views {

namespace {

// Names of the sections whose start and end markers appear in the SQL built below.
const QString Mesic = QStringLiteral("mesic");
const QString Order = QStringLiteral("order");
const QString Vyr = QStringLiteral("vyr");

QStringList periodMarkers() {
    return {QStringLiteral("/*mesic_start*/"), QStringLiteral("/*mesic_end*/")};
}

// ORDER BY stays outside the section, so the section holds only the clause. An empty section would
// leave a bare ORDER BY.
QStringList orderBy(const char* initial) {
    return {QStringLiteral("ORDER BY"), QStringLiteral("/*order_start*/"),
            QString::fromLatin1(initial), QStringLiteral("/*order_end*/")};
}

// An empty line leaves the section cleared, which removes the condition or clause entirely.
void replaceSection(QStringList& sql, const QString& section, const QString& line) {
    util::SqlSectionClear(sql, section);
    if (!line.isEmpty())
        util::SqlSectionInsert(sql, line, section);
}

// These five are the queries with an "order" section. Only they are opened by open(ruId) and
// accepted by sortByTitle. The two sum queries and Vyr are not.
bool isList(StatQuery q) {
    return q == StatQuery::Obrat || q == StatQuery::Sort || q == StatQuery::SortZbo ||
           q == StatQuery::SortVyr || q == StatQuery::SortCen;
}

} // namespace

const QStringList& MonthNames() {
    static const QStringList names{
        QStringLiteral("Leden"),    QStringLiteral("Únor"),     QStringLiteral("Březen"),
        QStringLiteral("Duben"),    QStringLiteral("Květen"),   QStringLiteral("Červen"),
        QStringLiteral("Červenec"), QStringLiteral("Srpen"),    QStringLiteral("Září"),
        QStringLiteral("Říjen"),    QStringLiteral("Listopad"), QStringLiteral("Prosinec")};
    return names;
}

QString MonthName(int mesic) {
    // Months outside 1..12 give an empty name rather than indexing past the list.
    return mesic >= 1 && mesic <= 12 ? MonthNames()[mesic - 1] : QString();
}

// Every text puts the account WHERE directly before the period markers, so a period condition
// starting with AND narrows it. In SortZbo the vyr markers come before GROUP BY for the same
// reason. A value outside the enum gives an empty list.
QStringList StatisticsSql(StatQuery query) {
    const QString account = QStringLiteral("WHERE user_remote_id=:urid");
    switch (query) {
    case StatQuery::Obrat:
        return QStringList{QStringLiteral("SELECT MESIC, ROK,  POC_DODAVEK, POC_FAK,SUMA, "
                                          "SUMA_DPH, SUMA_DPH_EL, SUMA_ZAKL   "),
                           QStringLiteral(" from STAT_OBRAT"), account} +
               periodMarkers() + orderBy("mesic");
    case StatQuery::ObratSum:
        return QStringList{QStringLiteral("SELECT SUM(poc_dodavek)  S_poc_dodavek, SUM(poc_fak)  "
                                          "             S_poc_fak, SUM(SUMA) S_SUMA ,  "
                                          "SUM(SUMA_DPH) S_SUMA_DPH, "),
                           QStringLiteral("              SUM(SUMA_DPH_EL) S_SUMA_DPH_EL,  "
                                          "SUM(SUMA_ZAKL) S_SUMA_ZAKL"),
                           QStringLiteral("from STAT_OBRAT"), account} +
               periodMarkers();
    case StatQuery::Sort:
        return QStringList{QStringLiteral("SELECT MESIC,ROK,CELK_POL, CELK_ZBO       "),
                           QStringLiteral(" from STAT_SORTIMENT"), account} +
               periodMarkers() + orderBy("1");
    case StatQuery::SortSum:
        return QStringList{QStringLiteral("SELECT SUM(celk_pol)  S_celk_pol, "),
                           QStringLiteral("               SUM(celk_zbo)  S_celk_zbo"),
                           QStringLiteral("from STAT_SORTIMENT"), account} +
               periodMarkers();
    case StatQuery::SortZbo:
        return QStringList{QStringLiteral("SELECT z.nazev, SUM(s.poc_ks)  poc_ks, "),
                           QStringLiteral("     SUM(s.pocet_aj) pocet_aj, SUM(s.cena_dph) "
                                          "cena_dph, z.kod_vyr"),
                           QStringLiteral(" from STAT_SORT_ZBO s join ZBOZI z ON z.kod_zbo = "
                                          "s.kod_zbo"),
                           account} +
               periodMarkers() +
               QStringList{QStringLiteral("/*vyr_start*/"), QStringLiteral("/*vyr_end*/"),
                           QStringLiteral("GROUP BY s.kod_zbo,z.nazev,z.kod_vyr")} +
               orderBy("1");
    case StatQuery::SortVyr:
        return QStringList{QStringLiteral("SELECT v.nazev, SUM(s.suma_dph) suma_dph"),
                           QStringLiteral("from STAT_SORT_VYR s join vyrobce v ON v.kod_vyr = "
                                          "s.kod_vyr"),
                           account} +
               periodMarkers() + QStringList{QStringLiteral("GROUP BY s.kod_vyr, v.nazev")} +
               orderBy("1");
    case StatQuery::SortCen:
        return QStringList{QStringLiteral("SELECT c.popis, SUM(s.suma_dph) suma_dph "),
                           QStringLiteral("from STAT_SORT_CEN s join CIS_CENIK c ON c.kod_cen = "
                                          "s.kod_cen"),
                           account} +
               periodMarkers() + QStringList{QStringLiteral("GROUP BY s.kod_cen, c.popis")} +
               orderBy("1");
    case StatQuery::Vyr:
        return QStringList{QStringLiteral("Select DISTINCT v.nazev,v.kod_vyr from vyrobce v"),
                           QStringLiteral("join zbozi z on z.kod_vyr=v.kod_vyr"),
                           QStringLiteral("join STAT_SORT_ZBO s on s.kod_zbo=z.kod_zbo"), account} +
               periodMarkers() + QStringList{QStringLiteral("order by v.nazev")};
    }
    return {};
}

// Month and year are folded into one number, ROK*100+MESIC, so that numeric order matches calendar
// order. Month 12 of year Y is 100Y+12, which is below month 1 of Y+1 at 100Y+101. Off gives an
// empty condition, which clears the period.
QString PeriodCondition(bool on, int fromMonth, int fromYear, int toMonth, int toYear) {
    if (!on)
        return QString();
    return QStringLiteral("AND ((MESIC+(ROK*100))>=%1) AND ((MESIC+(ROK*100))<=%2)")
        .arg(fromMonth + 100 * fromYear)
        .arg(toMonth + 100 * toYear);
}

// state holds the last sort as a 1-based SQL column, negative when descending. Clicking column 2
// with state 1 gives "3 ,2" and state 3. A second click gives "3 DESC ,2 DESC" and state -3. A
// third click is ascending again, since -3 is not 3. Column 0 has no secondary column.
QString SortClauseForTitleClick(int& state, int column) {
    const int sqlColumn = column + 1;
    const QString secondary = column == 0 ? QString() : QStringLiteral(" ,%1").arg(column);
    if (state == sqlColumn) {
        state = -sqlColumn;
        return QStringLiteral("%1 DESC").arg(sqlColumn) + secondary +
               (secondary.isEmpty() ? QString() : QStringLiteral(" DESC"));
    }
    state = sqlColumn;
    return QString::number(sqlColumn) + secondary;
}

// Each query gets its own text and an executed-text callback that captures its StatQuery by value.
// Each source points at its query.
Statistics::Statistics(db::Database& database)
    : m_database(database),
      m_transaction(
          std::make_unique<db::Transaction>(database, db::TransactionKind::ReadOnlyCommitted)) {
    for (int i = 0; i < StatQueryCount; ++i) {
        m_queries[size_t(i)] = std::make_unique<db::Query>(database, *m_transaction);
        m_queries[size_t(i)]->setSql(StatisticsSql(StatQuery(i)));
        m_queries[size_t(i)]->setExecutedText([which = StatQuery(i)](const QStringList& sql) {
            return StatisticsExecutedText(which, sql);
        });
        m_sources[size_t(i)] = std::make_unique<db::DataSource>(m_queries[size_t(i)].get());
    }
    // The lists are kept on their row by their first column.
    source(StatQuery::SortZbo).setKeyField(QStringLiteral("NAZEV"));
    source(StatQuery::SortVyr).setKeyField(QStringLiteral("NAZEV"));
    source(StatQuery::SortCen).setKeyField(QStringLiteral("POPIS"));
    source(StatQuery::Vyr).setKeyField(QStringLiteral("KOD_VYR"));
    // Starting states decide the first click: Sort at 2 makes a first click on column 1
    // descending, while Obrat at -2 makes it ascending.
    m_sortState[size_t(StatQuery::Obrat)] = -2;
    m_sortState[size_t(StatQuery::Sort)] = 2;
    m_sortState[size_t(StatQuery::SortZbo)] = 1;
    m_sortState[size_t(StatQuery::SortVyr)] = 1;
    m_sortState[size_t(StatQuery::SortCen)] = 1;
}

Statistics::~Statistics() {
    close();
}

// Sets :urid on every query and puts the default clause back into the five lists' order sections,
// replacing any sort chosen by clicking titles.
void Statistics::setAccount(int ruId) {
    for (auto& q : m_queries)
        q->setParam(QStringLiteral("urid"), ruId);
    const std::pair<StatQuery, const char*> sorts[] = {
        {StatQuery::Obrat, "MESIC DESC, ROK DESC"}, {StatQuery::Sort, "MESIC DESC, ROK DESC"},
        {StatQuery::SortZbo, "NAZEV"},              {StatQuery::SortVyr, "NAZEV"},
        {StatQuery::SortCen, "POPIS"}};
    for (const auto& [which, clause] : sorts) {
        QStringList sql = query(which).sql();
        replaceSection(sql, Order, QString::fromLatin1(clause));
        query(which).setSql(sql);
    }
}

// Opens only the lists. The sum queries and the manufacturer picker stay closed until setPeriod or
// open with a period opens them.
void Statistics::open(int ruId) {
    setAccount(ruId);
    for (int i = 0; i < StatQueryCount; ++i)
        if (isList(StatQuery(i)))
            m_sources[size_t(i)]->open();
}

// The period goes into every query's mesic section before each opens. An empty period clears the
// section.
void Statistics::open(int ruId, const QString& period) {
    setAccount(ruId);
    for (int i = 0; i < StatQueryCount; ++i) {
        QStringList sql = m_queries[size_t(i)]->sql();
        replaceSection(sql, Mesic, period);
        m_queries[size_t(i)]->setSql(sql);
        m_sources[size_t(i)]->open();
    }
}

// An open source is reread with the new text through reopenWithSql. A closed one takes the text on
// its query and is opened afresh.
void Statistics::reopen(StatQuery which, QStringList sql) {
    db::DataSource& s = source(which);
    if (s.isOpen())
        s.reopenWithSql(sql);
    else {
        query(which).setSql(sql);
        s.open();
    }
}

// The two sum sources are closed first, so reopen takes its closed branch for them: the text is
// set on the query and the source is opened anew.
void Statistics::setPeriod(const QString& condition) {
    source(StatQuery::ObratSum).close();
    source(StatQuery::SortSum).close();
    for (int i = 0; i < StatQueryCount; ++i) {
        QStringList sql = m_queries[size_t(i)]->sql();
        replaceSection(sql, Mesic, condition);
        reopen(StatQuery(i), sql);
    }
}

// Only SortZbo has the vyr section. An empty optional clears the filter. m_manufacturer is stored
// after reopen returns, so a throw leaves it unchanged.
void Statistics::setManufacturer(std::optional<int> kodVyr) {
    QStringList sql = query(StatQuery::SortZbo).sql();
    replaceSection(sql, Vyr, kodVyr ? QStringLiteral("AND KOD_VYR=%1").arg(*kodVyr) : QString());
    reopen(StatQuery::SortZbo, sql);
    m_manufacturer = kodVyr;
}

// The state is updated on a copy and stored only after reopen returns, so a throw leaves the
// stored sort state as it was.
void Statistics::sortByTitle(StatQuery list, int column) {
    if (!isList(list))
        return;
    int state = m_sortState[size_t(list)];
    const QString clause = SortClauseForTitleClick(state, column);
    QStringList sql = query(list).sql();
    replaceSection(sql, Order, clause);
    reopen(list, sql);
    m_sortState[size_t(list)] = state;
}

// Returns the raw QVariants, or defaults when the sum query is closed or has no current row.
TurnoverTotals Statistics::turnoverTotals() const {
    TurnoverTotals t;
    const db::Query& q = *m_queries[size_t(StatQuery::ObratSum)];
    if (!q.isOpen() || q.currentRow() < 0)
        return t;
    t.pocDodavek = q.value(QStringLiteral("S_POC_DODAVEK"));
    t.pocFak = q.value(QStringLiteral("S_POC_FAK"));
    t.suma = q.value(QStringLiteral("S_SUMA"));
    t.sumaDph = q.value(QStringLiteral("S_SUMA_DPH"));
    t.sumaDphEl = q.value(QStringLiteral("S_SUMA_DPH_EL"));
    t.sumaZakl = q.value(QStringLiteral("S_SUMA_ZAKL"));
    return t;
}

AssortmentTotals Statistics::assortmentTotals() const {
    AssortmentTotals t;
    const db::Query& q = *m_queries[size_t(StatQuery::SortSum)];
    if (!q.isOpen() || q.currentRow() < 0)
        return t;
    t.celkPol = q.value(QStringLiteral("S_CELK_POL"));
    t.celkZbo = q.value(QStringLiteral("S_CELK_ZBO"));
    return t;
}

// A second query on the same transaction reads every month of the account, ignoring the period,
// keyed ROK*100+MESIC. The previous-year value for month 5 of year Y comes from key 100(Y-1)+5.
// Months without such a row keep ChartMonth's own previousYear. The result is sorted oldest first,
// whatever the list's sort.
std::vector<ChartMonth> Statistics::turnoverChart() {
    std::vector<ChartMonth> months;
    db::Query& list = query(StatQuery::Obrat);
    if (!list.isOpen())
        return months;
    // Every month of the account, for the year before of each listed one.
    QHash<int, double> byMonth;
    {
        db::Query all(m_database, *m_transaction);
        all.setSql(QStringList{QStringLiteral("SELECT ROK, MESIC, SUMA_DPH from STAT_OBRAT"),
                               QStringLiteral("WHERE user_remote_id=:urid")});
        all.setParam(QStringLiteral("urid"), list.param(QStringLiteral("urid")));
        all.open();
        all.fetchAll();
        // Columns 0, 1 and 2 are ROK, MESIC and SUMA_DPH in this query's own SELECT.
        for (int row = 0; row < all.fetchedCount(); ++row)
            byMonth.insert(all.valueAt(row, 0).toInt() * 100 + all.valueAt(row, 1).toInt(),
                           all.valueAt(row, 2).toDouble());
        all.close();
    }
    list.fetchAll();
    const int rok = list.fieldIndexOrThrow(QStringLiteral("ROK"));
    const int mesic = list.fieldIndexOrThrow(QStringLiteral("MESIC"));
    const int suma = list.fieldIndexOrThrow(QStringLiteral("SUMA_DPH"));
    for (int row = 0; row < list.fetchedCount(); ++row) {
        ChartMonth m;
        m.rok = list.valueAt(row, rok).toInt();
        m.mesic = list.valueAt(row, mesic).toInt();
        m.sumaDph = list.valueAt(row, suma).toDouble();
        const auto before = byMonth.constFind((m.rok - 1) * 100 + m.mesic);
        if (before != byMonth.constEnd())
            m.previousYear = *before;
        months.push_back(m);
    }
    std::sort(months.begin(), months.end(), [](const ChartMonth& a, const ChartMonth& b) {
        return a.rok * 100 + a.mesic < b.rok * 100 + b.mesic;
    });
    return months;
}

// Columns 0 and 1 are the name and SUMA_DPH of SortVyr's SELECT. The stable sort puts the largest
// first and keeps list order among ties. With top 3 and five manufacturers, the result is three
// entries plus "Ostatní" holding the sum of the last two. A top of 0 or less keeps them all.
std::vector<ChartShare> Statistics::manufacturerShares(int top) {
    std::vector<ChartShare> shares;
    db::Query& list = query(StatQuery::SortVyr);
    if (!list.isOpen())
        return shares;
    list.fetchAll();
    for (int row = 0; row < list.fetchedCount(); ++row)
        shares.push_back({list.valueAt(row, 0).toString().trimmed(), list.valueAt(row, 1).toDouble()});
    std::stable_sort(shares.begin(), shares.end(),
                     [](const ChartShare& a, const ChartShare& b) { return a.sumaDph > b.sumaDph; });
    if (top > 0 && int(shares.size()) > top) {
        ChartShare rest{QStringLiteral("Ostatní"), 0};
        for (size_t i = size_t(top); i < shares.size(); ++i)
            rest.sumaDph += shares[i].sumaDph;
        shares.resize(size_t(top));
        shares.push_back(rest);
    }
    return shares;
}

// The null check covers sources that were never created.
void Statistics::close() {
    for (auto& s : m_sources)
        if (s)
            s->close();
}

} // namespace views
