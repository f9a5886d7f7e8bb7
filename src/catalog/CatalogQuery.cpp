#include "CatalogQuery.h"

#include "db/Database.h"
#include "db/StoredProc.h"
#include "db/TransactionScope.h"
#include "util/SqlText.h"
#include "util/Windows1250.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

namespace catalog {

namespace {

const QString KeyField = QStringLiteral("KOD_ZBO");

// Field names reach the SQL text only when they are plain identifiers.
bool IsPlainIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return identifier.match(name).hasMatch();
}

// Splits at any run of the separator, ignoring leading and trailing ones.
QStringList SplitRuns(const QString& text, QChar separator) {
    return text.split(separator, Qt::SkipEmptyParts);
}

// The grid shows prices with two decimals ("### ### ### ##0.00").
constexpr int PriceDecimals = 2;

// A number as SQL text that the database reads back as the same double.
QString ExactNumberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The quick filter's comparison of a column with the current row's value,
// for every kind of value: null as a null test, whole numbers as numbers, a
// price as every value the grid shows the same way (rounded half away from
// zero to the shown decimals), texts as marker-safe literals. The current
// row's own value always lies inside, so its goods stay listed.
QString QuickFilterComparison(const QString& column, const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QStringLiteral("%1 is null").arg(column);
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QStringLiteral("%1=%2").arg(column).arg(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            throw std::invalid_argument("The quick filter cannot compare this value.");
        const double scale = std::pow(10.0, PriceDecimals);
        const double shown = std::round(number * scale);
        double low = (shown - 0.5) / scale;
        double high = (shown + 0.5) / scale;
        if (!(number >= low))
            low = number;
        if (!(number < high))
            high = std::nextafter(number, std::numeric_limits<double>::infinity());
        return QStringLiteral("%1>=%2 and %1<%3")
            .arg(column, ExactNumberText(low), ExactNumberText(high));
    }
    default:
        return QStringLiteral("%1=%2").arg(column, util::SqlQuotedOutsideMarkers(value.toString()));
    }
}

// The "on order" flag of the list is a sub-select; in a condition or a sort of
// the goods' keys it is written out.
const QString NaObjednavku = QStringLiteral("NA_OBJEDNAVKU");
const QString NaObjednavkuExpression =
    QStringLiteral("(select co.na_objednavku from CIS_OBJTYP CO where z.kod_objtyp=co.KOD_OBJTYP)");

// Columns the list can be sorted by whose values can be compared in a
// condition on the goods: the goods table's own and the "on order" flag.
bool IsGoodsSortColumn(const QString& sqlName) {
    static const QStringList names = {
        QStringLiteral("NAZEV"),        QStringLiteral("CENA"),
        QStringLiteral("CENA_DPH"),     QStringLiteral("KOD_ZBO"),
        QStringLiteral("KOD_PRI"),      QStringLiteral("MA_RABAT"),
        QStringLiteral("CENA_DPH_OWN"), NaObjednavku,
    };
    return names.contains(sqlName, Qt::CaseInsensitive);
}

// A sort column as an expression over the goods Z.
QString SortExpression(const QString& sqlName) {
    if (sqlName.compare(NaObjednavku, Qt::CaseInsensitive) == 0)
        return NaObjednavkuExpression;
    return QStringLiteral("z.") + sqlName.toUpper();
}

// A list at most this long (and read whole) is reopened simply: reading it
// down to the kept row costs less than finding the row's place first.
constexpr int ShortList = 1024;
// Rows read above and below the kept row when the list is opened around it.
constexpr int RowsAroundKept = 128;
// Rows the search line reads on from the goods it found before, for a text
// that grows, before it asks the database instead.
constexpr int ReadOnForFind = 1024;

// The order of a positioned list: the sort column, then KOD_ZBO, so that every
// row has one place; nulls where the database puts them by default (first
// ascending, last descending).
QString PositionedOrder(const QString& sqlName, bool descending) {
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    return QStringLiteral(" ORDER BY %1%2 NULLS %3, z.KOD_ZBO%2")
        .arg(SortExpression(sqlName), direction,
             descending ? QStringLiteral("LAST") : QStringLiteral("FIRST"));
}

// The positioned order for finding the first goods that match a text: the key
// as an expression, so that the engine sorts the matching goods rather than
// walking the name index to the first of them, which reads most of the list
// when they stand near its end and all of it when there are none.
QString FoundFirstOrder(const QString& sqlName, bool descending) {
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    return QStringLiteral(" ORDER BY %1%2 NULLS %3, z.KOD_ZBO+0%2")
        .arg(SortExpression(sqlName), direction,
             descending ? QStringLiteral("LAST") : QStringLiteral("FIRST"));
}

// The goods query's text in two parts: the select list, above the line of the
// from_start marker, and the tables with every section's condition, from that
// line down to the sort line (the last line). Every value in a section is a
// literal that cannot look like a marker and a line holding a marker never
// enters a section (replaceSection), so the first marker line is the one the
// window put there. Empty parts when the text has no such line.
struct SelectAndFrom {
    QStringList select;
    QStringList from;
};
SelectAndFrom SplitAtFrom(const QStringList& sql) {
    const qsizetype at = sql.indexOf(QStringLiteral("/*from_start*/"));
    if (at <= 0 || at >= sql.size() - 1)
        return {};
    return {sql.mid(0, at), sql.mid(at, sql.size() - 1 - at)};
}

// The from part for a statement that reads the whole list: a category's
// condition, which the engine would check for every goods of the catalog,
// becomes a join with the category's placements, read once. Only where every
// section line is the window's own (no saved filter's): their lines are
// conditions joined by AND, so that a condition may move from one join to
// another without changing which goods are listed.
QStringList CategoryAsJoin(const QStringList& from) {
    const qsizetype filterStart = from.indexOf(QStringLiteral("/*filtr_start*/"));
    const qsizetype filterEnd = from.indexOf(QStringLiteral("/*filtr_end*/"));
    if (filterStart < 0 || filterEnd != filterStart + 1)
        return from;
    const qsizetype treeStart = from.indexOf(QStringLiteral("/*tree_start*/"));
    if (treeStart < 0 || from.indexOf(QStringLiteral("/*tree_end*/")) != treeStart + 2)
        return from;
    static const QRegularExpression categoryLine(
        QStringLiteral("^and exists \\(select ez\\.id_zbozi from e_zbozi_kategorie ez where "
                       "ez\\.id_zbozi=z\\.kod_zbo and ez\\.id_kat_strom=(\\d+)\\)$"));
    const QRegularExpressionMatch match = categoryLine.match(from.at(treeStart + 1));
    if (!match.hasMatch())
        return from;
    QStringList joined = from;
    joined[treeStart + 1] = QStringLiteral("join (select distinct ez.id_zbozi from "
                                           "e_zbozi_kategorie ez where ez.id_kat_strom=%1) "
                                           "EZK on EZK.id_zbozi=z.kod_zbo")
                                .arg(match.captured(1));
    return joined;
}

// A part of a positioned list in which only the keys are sorted: the listed
// goods' keys, in the positioned order, cut to `range` (OFFSET / FETCH), and
// the select list read for each of them from the goods table by its key. The
// sort then carries a key and its sort value instead of whole rows. The left
// join reads the goods once per key in the keys' own sequence, so the rows
// come in the positioned order, and, with OFFSET alone, every row down to the
// end of the list keeps coming. Goods deleted by another transaction between
// the two reads leave a row of nulls, as rows the head no longer finds stay
// empty; the next reopen drops them.
QString KeyOrderedText(const SelectAndFrom& parts, const QString& order, const QString& range) {
    QStringList lines = parts.select;
    lines << QStringLiteral("from (select z.KOD_ZBO SORTED_KOD_ZBO") << CategoryAsJoin(parts.from)
          << order + range + QStringLiteral(") SORTED_KEYS")
          << QStringLiteral("left join ZBOZI Z on Z.KOD_ZBO=SORTED_KEYS.SORTED_KOD_ZBO");
    return lines.join(QLatin1Char('\n'));
}

// The goods table's join as the list's first text writes it. Walking the name
// index needs the goods to be read first: the same join as a left join, whose
// matching rows a where clause keeps, fixes that order without changing which
// rows are listed (every section line continues one of the joins' conditions).
const QString GoodsJoinLine =
    QStringLiteral("join cis_druh cd on z.druh_id=cd.id and z.aktiva=1 and z.volne>=:volne");
const QString GoodsFirstJoinLine = QStringLiteral("left ") + GoodsJoinLine;
const QString GoodsFirstCondition = QStringLiteral("where cd.ID is not null");

// The from part with the goods read first, or an empty list when the text is
// not the one the window makes or joins further tables (the favourites), which
// the engine would rather read first and sort.
QStringList GoodsFirstFrom(const SelectAndFrom& parts) {
    QStringList from = parts.from;
    const qsizetype join = from.indexOf(GoodsJoinLine);
    if (join < 0)
        return {};
    for (qsizetype line = 0; line < from.size(); ++line) {
        const QString text = from.at(line).trimmed();
        if (line != join && (text.startsWith(QLatin1String("join "), Qt::CaseInsensitive) ||
                             text.contains(QLatin1String(" join "), Qt::CaseInsensitive)))
            return {};
    }
    from[join] = GoodsFirstJoinLine;
    return from;
}

// A long list in name order is walked along the name index rather than
// sorted whole when it holds at least this many goods: the walk reads few
// goods that are not listed before it has the rows a grid shows.
constexpr int WalkedListFrom = 4096;

} // namespace

QString KeyOrderedOpenText(const QStringList& sql) {
    const SelectAndFrom parts = SplitAtFrom(sql);
    if (parts.from.isEmpty())
        return {};
    // Only a sort line as the window writes it: one column, maybe descending.
    static const QRegularExpression sortLine(
        QStringLiteral("^\\s*order\\s+by\\s+([A-Za-z_][A-Za-z0-9_$]*)(\\s+desc)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = sortLine.match(sql.last());
    if (!match.hasMatch() || !IsGoodsSortColumn(match.captured(1)))
        return {};
    const bool descending = !match.captured(2).isEmpty();
    return KeyOrderedText(parts, PositionedOrder(match.captured(1).toUpper(), descending),
                          QStringLiteral(" OFFSET 0 ROWS"));
}

const std::vector<CatalogColumn>& CatalogColumns() {
    static const std::vector<CatalogColumn> columns = {
        {QStringLiteral("NAZEV"), QStringLiteral("Položka"), 410, ColumnKind::Data, 0},
        {QStringLiteral("CENA"), QStringLiteral("Katalog.cena"), 75, ColumnKind::Data, 10},
        {QStringLiteral("CENA_DPH"), QStringLiteral("Katalog.cena DPH"), 0, ColumnKind::Data, -1},
        {QStringLiteral("CENA_NAKUP"), QStringLiteral("Nákup.cena"), 72, ColumnKind::SubSelect, 10},
        {QStringLiteral("cena_nakup_dph"), QStringLiteral("Nákup.cena DPH"), 0,
         ColumnKind::Calculated, 0},
        {QStringLiteral("cena_prodej"), QStringLiteral("Prodej.cena"), 75, ColumnKind::Calculated,
         0},
        {QStringLiteral("cena_prodej_dph"), QStringLiteral("Prodej.cena DPH"), 0,
         ColumnKind::Calculated, 0},
        {QStringLiteral("s"), QStringLiteral("Na obj."), 0, ColumnKind::Calculated, 2},
        {QStringLiteral("rbt"), QStringLiteral("Rabat,akce?"), 0, ColumnKind::Calculated, 1},
        {QStringLiteral("KOD_ZBO"), QStringLiteral("ID"), 38, ColumnKind::Data, 0},
        {QStringLiteral("cena_own"), QStringLiteral("Vlastní cena"), 71, ColumnKind::Calculated, 0},
        {QStringLiteral("CENA_DPH_OWN"), QStringLiteral("Vlastní cena s DPH"), 0, ColumnKind::Data,
         0},
        {QStringLiteral("KOD_PRI"), QStringLiteral("Kod"), 0, ColumnKind::Data, 0},
    };
    return columns;
}

const CatalogColumn* FindCatalogColumn(const QString& field) {
    for (const CatalogColumn& column : CatalogColumns())
        if (column.field.compare(field, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

QStringList InitialCatalogSql() {
    QStringList sql = {
        QStringLiteral(
            "select AKTIVA, BALENI1, CENA, CENA_DPH, DRUH_ID, KOD_CEN, KOD_CSK, KOD_DPH, "
            "KOD_OBJTYP, KOD_VYR, KOD_PRI, MA_RABAT,KOD_ZBO, NAZEV, SKLADEM, VOLNE, "
            "VOLNO, ZMENENO, KOD_DPH_ACTUAL, CENA_DPH_OWN,"),
        QStringLiteral("/*cena_start*/"),
        QStringLiteral("/*cena_end*/ CENA_NAKUP, "),
        QStringLiteral("(select co.na_objednavku from  CIS_OBJTYP CO where "
                       "z.kod_objtyp=co.KOD_OBJTYP) NA_OBJEDNAVKU"),
        QStringLiteral("/*from_start*/"),
        QStringLiteral("from ZBOZI Z"),
        QStringLiteral("join cis_druh cd on z.druh_id=cd.id and z.aktiva=1 and z.volne>=:volne"),
    };
    for (const QString& name :
         {section::fav, section::qsearch, section::filtr, section::tree, section::fast_filtr}) {
        sql << QStringLiteral("/*%1_start*/").arg(name) << QStringLiteral("/*%1_end*/").arg(name);
    }
    sql << QStringLiteral("/*from_end*/") << QStringLiteral(" order by nazev");
    return sql;
}

QStringList CategoryTreeSql() {
    return {
        QStringLiteral("SELECT pp.idkey,pp.depth,eks.id,ek.nazev"),
        QStringLiteral("from P_GET_E_STROM_DEPTH(null,null,null) pp"),
        QStringLiteral("join e_kat_strom eks on eks.id=pp.id_kat_strom"),
        QStringLiteral(" join e_kategorie ek on eks.id_kategorie=ek.id"),
        QStringLiteral("union"),
        QStringLiteral("select 0,0,cast(0 as integer), cast('Všechny kategorie' as varchar(50))"),
        QStringLiteral("from rdb$database"),
        QStringLiteral("order by 1"),
    };
}

QString QuickSearchCondition(const QString& text, bool accentInsensitive) {
    QStringList groups;
    for (const QString& group : SplitRuns(text, QLatin1Char('+'))) {
        QString condition;
        for (const QString& word : SplitRuns(group, QLatin1Char(' '))) {
            const QString pattern =
                util::SqlQuotedOutsideMarkers(QLatin1Char('%') + word + QLatin1Char('%'));
            if (!condition.isEmpty())
                condition += QStringLiteral(" OR ");
            if (accentInsensitive)
                condition += QStringLiteral("z.nazev collate WIN_CZ_CI_AI LIKE %1").arg(pattern);
            else
                condition +=
                    QStringLiteral("Upper(z.nazev) LIKE Upper(%1 collate pxw_csy)").arg(pattern);
        }
        if (!condition.isEmpty())
            groups << QLatin1Char('(') + condition + QLatin1Char(')');
    }
    return groups.join(QStringLiteral(" AND \n\r"));
}

bool QuickFilterAllowed(const QString& field) {
    const CatalogColumn* column = FindCatalogColumn(field);
    if (!column || column->tag < 0 || column->kind == ColumnKind::SubSelect)
        return false;
    if (column->kind == ColumnKind::Calculated && column->tag <= 0)
        return false;
    return column->tag == 0 || column->tag == 1 || column->tag == 2 || column->tag == 10;
}

QString QuickFilterCondition(const QString& field, const QVariant& value) {
    if (!QuickFilterAllowed(field))
        throw std::invalid_argument("The quick filter does not apply to this column.");
    const CatalogColumn& column = *FindCatalogColumn(field);
    // Every data column of the list belongs to the goods table; naming it with
    // the table keeps it apart from the same name in a joined table.
    const QString name = QStringLiteral("z.") + column.field;
    switch (column.tag) {
    case 1:
        return QStringLiteral("and ") + QuickFilterComparison(QStringLiteral("z.MA_RABAT"), value);
    case 2:
        if (value.isNull())
            return QStringLiteral("and (select cot.na_objednavku from cis_objtyp cot where "
                                  "cot.kod_objtyp=z.kod_objtyp) is null");
        return QStringLiteral(
                   "and z.kod_objtyp in (select cot.kod_objtyp from cis_objtyp cot where "
                   "cot.na_objednavku=%1)")
            .arg(value.toInt());
    default:
        return QStringLiteral("and ") + QuickFilterComparison(name, value);
    }
}

QString SortSqlName(const QString& field) {
    const CatalogColumn* column = FindCatalogColumn(field);
    if (!column)
        return IsPlainIdentifier(field) ? field.toUpper() : QString();
    if (column->field == QLatin1String("s"))
        return QStringLiteral("NA_OBJEDNAVKU");
    if (column->field == QLatin1String("rbt"))
        return QStringLiteral("MA_RABAT");
    if (column->kind == ColumnKind::Calculated)
        return {};
    return column->field;
}

CalculatedPrices CalculatePrices(const QVariant& cenaNakup, double cena, double kodDph,
                                 double kodDphActual, const QVariant& cenaDphOwn, double procento) {
    CalculatedPrices prices;
    if (!cenaNakup.isNull())
        prices.cena_nakup_dph = cenaNakup.toDouble() * (1 + kodDph / 100);
    prices.cena_prodej = cena * (1 + procento / 100);
    prices.cena_prodej_dph = prices.cena_prodej * (1 + kodDphActual / 100);
    if (!cenaDphOwn.isNull())
        prices.cena_own = cenaDphOwn.toDouble() / (1 + kodDphActual / 100);
    return prices;
}

// ---------------------------------------------------------------------------

CatalogQuery::CatalogQuery(db::Database& database)
    : m_database(database), m_transaction(database, db::TransactionKind::ReadCommitted),
      m_zbozi(database, m_transaction), m_kat(database, m_transaction), m_zboziSource(&m_zbozi),
      m_katSource(&m_kat) {
    m_zbozi.setSql(InitialCatalogSql());
    m_zbozi.setExecutedText(KeyOrderedOpenText);
    m_kat.setSql(CategoryTreeSql());
    m_zboziSource.setKeyField(KeyField);
    m_katSource.setKeyField(QStringLiteral("ID"));
}

CatalogQuery::~CatalogQuery() {
    m_zboziSource.setQuery(nullptr);
    m_katSource.setQuery(nullptr);
}

QString PurchasePriceSubSelect(int ruId) {
    return QStringLiteral("(select c.cena from  CENIK C where C.kod_zbo=z.kod_zbo and "
                          "c.user_remote_id=%1)")
        .arg(ruId);
}

void CatalogQuery::open(const accounts::TLoginUserInfo& user) {
    m_user = user;
    m_lastSearch.clear();
    QStringList sql = m_zbozi.sql();
    util::SqlSectionClear(sql, section::cena);
    util::SqlSectionInsert(sql, PurchasePriceSubSelect(user.RuId), section::cena);
    m_zbozi.setSql(sql);
    m_zbozi.setParam(QStringLiteral("volne"), int(user.Op));
    m_katSource.open();
    m_zboziSource.open();
}

void CatalogQuery::close() {
    m_zboziSource.close();
    m_katSource.close();
}

void CatalogQuery::closeOpen() {
    // The goods may have been deleted by an update meanwhile.
    reopenKeeping(m_zbozi.sql(), m_sortField, m_sortDescending, KeptGoods::MayBeGone);
}

void CatalogQuery::reloadCategories() {
    if (m_kat.isOpen())
        m_katSource.reopen();
}

const QString& CatalogQuery::sectionName(Section section) {
    static const QString* names[SectionCount] = {&section::fav, &section::qsearch, &section::filtr,
                                                 &section::tree, &section::fast_filtr};
    return *names[section];
}

void CatalogQuery::replaceSection(Section which, const QStringList& lines) {
    // A marker inside a section would cut it short the next time the
    // sections are looked for, and with it every condition behind.
    for (const QString& line : lines)
        if (util::SqlLineHasMarker(line))
            throw std::invalid_argument("A section line must not hold a section marker.");
    QStringList sql = m_zbozi.sql();
    const QString& name = sectionName(which);
    util::SqlSectionClear(sql, name);
    // Each insertion lands directly under the marker: insert the last line first.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        util::SqlSectionInsert(sql, *line, name);
    reopenKeeping(sql, m_sortField, m_sortDescending, KeptGoods::MayBeGone);
    m_sectionOn[which] = !lines.isEmpty();
}

bool CatalogQuery::setQuickSearch(const QString& text) {
    m_lastSearch = text;
    const QString condition = QuickSearchCondition(text, m_accentInsensitive);
    if (condition.isEmpty())
        return false;
    replaceSection(QSearch, {QStringLiteral("AND ") + condition});
    return true;
}

void CatalogQuery::clearQuickSearch() {
    replaceSection(QSearch, {});
}

void CatalogQuery::setQuickFilter(const QString& field) {
    const CatalogColumn* column = FindCatalogColumn(field);
    if (!column || !QuickFilterAllowed(field))
        throw std::invalid_argument("The quick filter does not apply to this column.");
    QString valueField = column->field;
    if (column->tag == 1)
        valueField = QStringLiteral("MA_RABAT");
    else if (column->tag == 2)
        valueField = QStringLiteral("NA_OBJEDNAVKU");
    if (m_zbozi.currentRow() < 0)
        return;
    replaceSection(FastFiltr, {QuickFilterCondition(field, m_zbozi.value(valueField))});
}

void CatalogQuery::clearQuickFilter() {
    replaceSection(FastFiltr, {});
}

void CatalogQuery::setFavorites(bool on) {
    if (!on) {
        replaceSection(Fav, {});
        return;
    }
    replaceSection(Fav, {QStringLiteral("join zbozi_fav zf on z.kod_zbo=zf.kod_zbo and "
                                        "zf.user_local_id=%1")
                             .arg(m_user.LuId)});
}

void CatalogQuery::runFavoriteProc(const QString& procedure, int kodZbo) {
    db::Transaction write(m_database);
    db::StoredProc proc(m_database, write);
    db::TransactionScope scope(write);
    proc.setProcedureName(procedure);
    proc.setParam(QStringLiteral("KOD_ZBO"), kodZbo);
    proc.setParam(QStringLiteral("USER_LOCAL_ID"), m_user.LuId);
    proc.execProc();
}

void CatalogQuery::addFavorite(int kodZbo) {
    runFavoriteProc(QStringLiteral("ZBOZI_FAV_I"), kodZbo);
}

void CatalogQuery::deleteFavorite(int kodZbo) {
    runFavoriteProc(QStringLiteral("ZBOZI_FAV_D"), kodZbo);
    if (favoritesOn())
        closeOpen();
}

void CatalogQuery::setSavedFilter(const QStringList& lines) {
    replaceSection(Filtr, lines);
}

void CatalogQuery::setCategory(const QString& nodeId) {
    const QString id = nodeId.trimmed();
    if (id.isEmpty() || id == QLatin1String("0")) {
        m_category.clear();
        replaceSection(Tree, {});
        return;
    }
    bool ok = false;
    const int number = id.toInt(&ok);
    if (!ok)
        throw std::invalid_argument("A category node id must be a number.");
    replaceSection(Tree, {QStringLiteral("and exists (select ez.id_zbozi from e_zbozi_kategorie ez "
                                         "where ez.id_zbozi=z.kod_zbo and ez.id_kat_strom=%1)")
                              .arg(number)});
    m_category = QString::number(number);
}

bool CatalogQuery::sortByColumn(const QString& field) {
    const QString sqlName = SortSqlName(field);
    if (sqlName.isEmpty())
        return false;
    const bool descending =
        sqlName.compare(m_sortField, Qt::CaseInsensitive) == 0 && !m_sortDescending;
    QStringList sql = m_zbozi.sql();
    QString line = QStringLiteral(" ORDER BY ") + sqlName;
    if (descending)
        line += QStringLiteral(" DESC");
    sql.last() = line;
    // The same goods in another order: the current ones stay listed.
    reopenKeeping(sql, sqlName, descending, KeptGoods::Listed);
    m_sortField = sqlName;
    m_sortDescending = descending;
    return true;
}

CatalogQuery::ListPlace CatalogQuery::placeOf(const QString& sqlName, bool descending,
                                              const QVariant& value, const QVariant& kodZbo) {
    const QString column = SortExpression(sqlName);
    QString condition;
    if (value.isNull()) {
        condition = descending ? QStringLiteral("%1 is not null or z.KOD_ZBO > :KEPT_KOD_ZBO")
                               : QStringLiteral("%1 is null and z.KOD_ZBO < :KEPT_KOD_ZBO");
    } else {
        condition = descending ? QStringLiteral("%1 > :KEPT_VALUE or (%1 = :KEPT_VALUE and "
                                                "z.KOD_ZBO > :KEPT_KOD_ZBO)")
                               : QStringLiteral("%1 is null or %1 < :KEPT_VALUE or "
                                                "(%1 = :KEPT_VALUE and z.KOD_ZBO < :KEPT_KOD_ZBO)");
    }
    // Both counts in one pass; a where clause instead would make the engine
    // read most of the list through the sort column's index, which costs more.
    QStringList lines;
    lines << QStringLiteral("select count(*) ROWS_LISTED, "
                            "coalesce(sum(iif(%1, 1, 0)), 0) ROWS_BEFORE")
                 .arg(condition.arg(column))
          << CategoryAsJoin(SplitAtFrom(m_zbozi.sql()).from);
    db::Query count(m_database, m_transaction);
    count.setSql(lines.join(QLatin1Char('\n')));
    count.setParam(QStringLiteral("volne"), volne());
    count.setParam(QStringLiteral("KEPT_KOD_ZBO"), kodZbo);
    if (!value.isNull())
        count.setParam(QStringLiteral("KEPT_VALUE"), value);
    count.open();
    trace(count, 1);
    return {count.value(QStringLiteral("ROWS_LISTED")).toInt(),
            count.value(QStringLiteral("ROWS_BEFORE")).toInt()};
}

bool CatalogQuery::openWalkingNames(const QStringList& sql, const QVariant& key,
                                    const QVariant& value, int position) {
    const SelectAndFrom parts = SplitAtFrom(sql);
    const QStringList from = GoodsFirstFrom(parts);
    if (from.isEmpty() || value.isNull())
        return false;
    const QString nameOrder = QStringLiteral(" ORDER BY z.NAZEV, z.KOD_ZBO");
    int firstRow = 0;
    QString range;
    if (position > RowsAroundKept) {
        // The goods RowsAroundKept rows above the kept ones, walking the
        // descending name index up from them.
        QStringList lines;
        lines << QStringLiteral("select first 1 skip %1 z.NAZEV START_NAZEV, "
                                "z.KOD_ZBO START_KOD_ZBO")
                     .arg(RowsAroundKept - 1)
              << from << GoodsFirstCondition
              << QStringLiteral("and z.NAZEV <= :KEPT_VALUE and (z.NAZEV < :KEPT_VALUE or "
                                "z.KOD_ZBO < :KEPT_KOD_ZBO)")
              << QStringLiteral(" ORDER BY z.NAZEV DESC, z.KOD_ZBO DESC");
        db::Query start(m_database, m_transaction);
        start.setSql(lines.join(QLatin1Char('\n')));
        start.setParam(QStringLiteral("volne"), volne());
        start.setParam(QStringLiteral("KEPT_VALUE"), value);
        start.setParam(QStringLiteral("KEPT_KOD_ZBO"), key);
        start.open();
        trace(start, 1);
        // Fewer named goods above than that: the rows above reach into the
        // goods without a name, which the index walk up does not list.
        if (start.currentRow() < 0)
            return false;
        firstRow = position - RowsAroundKept;
        const QString name =
            util::SqlQuotedOutsideMarkers(start.value(QStringLiteral("START_NAZEV")).toString());
        const int startKey = start.value(QStringLiteral("START_KOD_ZBO")).toInt();
        range = QStringLiteral("and z.NAZEV >= %1 and (z.NAZEV > %1 or z.KOD_ZBO >= %2)")
                    .arg(name)
                    .arg(startKey);
    }
    QStringList lines = parts.select;
    lines << from << GoodsFirstCondition;
    if (!range.isEmpty())
        lines << range;
    lines << nameOrder;
    const QString window = lines.join(QLatin1Char('\n'));
    const QString head =
        firstRow > 0 ? KeyOrderedText(parts, PositionedOrder(QStringLiteral("NAZEV"), false),
                                      QStringLiteral(" FETCH FIRST %1 ROWS ONLY").arg(firstRow))
                     : QString();
    openWindow(window, head, firstRow, position, key);
    return true;
}

void CatalogQuery::openWindow(const QString& window, const QString& head, int firstRow,
                              int position, const QVariant& key) {
    RunStatement opened;
    opened.sql = window;
    opened.params.emplace_back(QStringLiteral("VOLNE"), volne());
    opened.rows = position - firstRow + 1; // down to the kept goods
    opened.plusShown = true;
    m_lastStatements.push_back(opened);
    if (!m_zbozi.openWindowAt(firstRow, window, head, KeyField, key,
                              position - firstRow + 1 + RowsAroundKept))
        m_zbozi.reopenAt(KeyField, key); // the list changed meanwhile
}

bool CatalogQuery::isListed(const QVariant& kodZbo) {
    QStringList lines;
    lines << QStringLiteral("select first 1 z.KOD_ZBO") << SplitAtFrom(m_zbozi.sql()).from
          << QStringLiteral("where z.KOD_ZBO = :KEPT_KOD_ZBO");
    db::Query probe(m_database, m_transaction);
    probe.setSql(lines.join(QLatin1Char('\n')));
    probe.setParam(QStringLiteral("volne"), volne());
    probe.setParam(QStringLiteral("KEPT_KOD_ZBO"), kodZbo);
    probe.open();
    trace(probe, 1);
    return probe.currentRow() >= 0;
}

void CatalogQuery::trace(const db::Query& query, int rows) {
    RunStatement statement;
    statement.sql = query.sqlText();
    for (const QString& name : query.paramNames())
        statement.params.emplace_back(name, query.param(name));
    statement.rows = rows;
    m_lastStatements.push_back(std::move(statement));
}

void CatalogQuery::reopenKeeping(const QStringList& sql, const QString& sqlName, bool descending,
                                 KeptGoods kept) {
    m_lastStatements.clear();
    // What the search line found holds for the list as it was read then.
    m_lastFind.valid = false;
    // A long list is not read down to the kept goods: their place is counted
    // on the server and the list opened around them; the rows above are read
    // when the user goes up to them. A short list read whole and reopened in
    // another order is simply read again.
    const SelectAndFrom parts = SplitAtFrom(sql);
    const bool shortList = kept == KeptGoods::Listed && m_zbozi.allFetched() &&
                           m_zbozi.unreadHeadRows() == 0 && m_zbozi.fetchedCount() <= ShortList;
    const bool positioned = m_zbozi.isOpen() && m_zbozi.currentRow() >= 0 && !shortList &&
                            IsGoodsSortColumn(sqlName) && !parts.from.isEmpty();
    if (!positioned) {
        m_zboziSource.reopenWithSql(sql);
        return;
    }
    m_zboziSource.checkBrowseMode();
    openAround(sql, sqlName, descending, m_zbozi.value(KeyField), m_zbozi.value(sqlName), kept);
}

void CatalogQuery::openAround(const QStringList& sql, const QString& sqlName, bool descending,
                              const QVariant& key, const QVariant& value, KeptGoods kept) {
    const SelectAndFrom parts = SplitAtFrom(sql);
    const QVariant current = m_zbozi.currentRow() >= 0 ? m_zbozi.value(KeyField) : QVariant();
    const QStringList previous = m_zbozi.sql();
    m_zbozi.setSql(sql);
    try {
        if (kept == KeptGoods::MayBeGone && !isListed(key)) {
            // Not listed any more: the new list from its first row.
            RunStatement opened;
            opened.sql = KeyOrderedOpenText(sql);
            if (opened.sql.isEmpty())
                opened.sql = sql.join(QLatin1Char('\n'));
            opened.params.emplace_back(QStringLiteral("VOLNE"), volne());
            opened.rows = 0;
            opened.plusShown = true;
            m_lastStatements.push_back(opened);
            m_zbozi.reopenAt(QString(), QVariant());
            return;
        }
        const ListPlace place = placeOf(sqlName, descending, value, key);
        const int position = place.before;
        if (sqlName.compare(QLatin1String("NAZEV"), Qt::CaseInsensitive) == 0 && !descending &&
            place.listed >= WalkedListFrom && openWalkingNames(sql, key, value, position))
            return;
        const int firstRow = std::max(0, position - RowsAroundKept);
        const QString order = PositionedOrder(sqlName, descending);
        const QString window =
            KeyOrderedText(parts, order, QStringLiteral(" OFFSET %1 ROWS").arg(firstRow));
        const QString head =
            KeyOrderedText(parts, order, QStringLiteral(" FETCH FIRST %1 ROWS ONLY").arg(firstRow));
        openWindow(window, head, firstRow, position, key);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        m_zbozi.setSql(previous);
        try {
            m_zbozi.reopenAt(KeyField, current);
        } catch (...) {
            // The failure of the new text is the one to report.
        }
        std::rethrow_exception(failure);
    }
}

namespace {

// Whether a value begins with the typed text under the search line's options.
bool BeginsWith(const QVariant& value, const QString& text, int options) {
    return !value.isNull() && db::LocateMatches(value, text, options | db::LocatePartialKey);
}

} // namespace

bool CatalogQuery::findFromSearchLine(const QString& field, const QString& text, int options) {
    if (text.isEmpty() || !m_zbozi.isOpen())
        return false;
    const SelectAndFrom parts = SplitAtFrom(m_zbozi.sql());
    if (parts.from.isEmpty() || !IsGoodsSortColumn(m_sortField) ||
        !(field.compare(QLatin1String("NAZEV"), Qt::CaseInsensitive) == 0 ||
          field.compare(QLatin1String("KOD_PRI"), Qt::CaseInsensitive) == 0))
        return m_zboziSource.locate(field, text, options); // not a list this window makes
    m_zboziSource.checkBrowseMode();
    m_lastStatements.clear();
    const int fieldIndex = m_zbozi.fieldIndexOrThrow(field);

    // A text that only grows the one found before: its first goods are the
    // goods found then or come after them (every goods before those lacks the
    // shorter beginning already), so the rows read on from there decide
    // where they reach.
    const LastFind& last = m_lastFind;
    if (last.valid && last.options == options && last.sql == m_zbozi.sql() &&
        last.field.compare(field, Qt::CaseInsensitive) == 0 && text.startsWith(last.text) &&
        m_zbozi.currentRow() >= 0 && m_zbozi.value(KeyField) == last.key) {
        int readOn = 0;
        for (int row = m_zbozi.currentRow();; ++row) {
            if (row >= m_zbozi.fetchedCount()) {
                if (readOn >= ReadOnForFind)
                    break;
                const int arrived = m_zbozi.fetchMore(RowsAroundKept);
                if (arrived == 0)
                    return false; // read to the end: none
                readOn += arrived;
            }
            if (BeginsWith(m_zbozi.valueAt(row, fieldIndex), text, options)) {
                m_zboziSource.moveTo(row);
                rememberFind(field, text, options);
                return true;
            }
        }
    }
    // No goods name holds a character the database cannot store.
    if (!util::FitsWindows1250(text))
        return false;

    // The first listed goods, in the list's order, whose field begins with the text.
    const QString column = QStringLiteral("z.") + field.toUpper();
    QString match;
    if (options & db::LocateAccentInsensitive)
        match = column + QStringLiteral(" collate WIN_CZ_CI_AI starting with :FIND_TEXT");
    else if (options & db::LocateCaseInsensitive)
        match = QStringLiteral("upper(%1) starting with upper(cast(:FIND_TEXT as varchar(%2)))")
                    .arg(column)
                    .arg(std::max<qsizetype>(1, text.size()));
    else
        match = column + QStringLiteral(" starting with :FIND_TEXT");
    QStringList lines;
    lines << QStringLiteral("select first 1 z.KOD_ZBO FOUND_KOD_ZBO, %1 FOUND_VALUE")
                 .arg(SortExpression(m_sortField))
          << CategoryAsJoin(parts.from) << QStringLiteral("where ") + match
          << FoundFirstOrder(m_sortField, m_sortDescending);
    db::Query find(m_database, m_transaction);
    find.setSql(lines.join(QLatin1Char('\n')));
    find.setParam(QStringLiteral("volne"), volne());
    find.setParam(QStringLiteral("FIND_TEXT"), text);
    find.open();
    trace(find, 1);
    if (find.currentRow() < 0)
        return false;
    const QVariant key = find.value(QStringLiteral("FOUND_KOD_ZBO"));
    const QVariant value = find.value(QStringLiteral("FOUND_VALUE"));
    find.close();

    // Among the rows read already: just go there.
    const int keyIndex = m_zbozi.fieldIndexOrThrow(KeyField);
    for (int row = m_zbozi.unreadHeadRows(); row < m_zbozi.fetchedCount(); ++row) {
        if (m_zbozi.valueAt(row, keyIndex) == key) {
            m_zboziSource.moveTo(row);
            rememberFind(field, text, options);
            return true;
        }
    }
    openAround(m_zbozi.sql(), m_sortField, m_sortDescending, key, value, KeptGoods::Listed);
    rememberFind(field, text, options);
    return m_zbozi.currentRow() >= 0 && m_zbozi.value(KeyField) == key;
}

void CatalogQuery::rememberFind(const QString& field, const QString& text, int options) {
    m_lastFind.valid = true;
    m_lastFind.field = field;
    m_lastFind.text = text;
    m_lastFind.options = options;
    m_lastFind.sql = m_zbozi.sql();
    m_lastFind.key = m_zbozi.value(KeyField);
}

QString CatalogQuery::searchField() const {
    return m_sortField.compare(QLatin1String("KOD_PRI"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("KOD_PRI")
               : QStringLiteral("NAZEV");
}

int CatalogQuery::searchLineLocateOptions() const {
    int options = db::LocateCaseInsensitive | db::LocatePartialKey;
    if (m_accentInsensitive)
        options |= db::LocateAccentInsensitive;
    return options;
}

QString CatalogQuery::ownPriceSql() const {
    QStringList lines;
    lines << QStringLiteral("UPDATE ZBOZI zb set "
                            "CENA_DPH_OWN=CENA*(1+(%1/100))*(1+(KOD_DPH_ACTUAL/100))")
                 .arg(util::FloatToSqlText(false, m_user.Procento))
          << QStringLiteral("where zb.kod_zbo in ( select z.kod_zbo ");
    // The list's FROM part without its end marker, found as whole lines: a
    // searched word such as "from_end" must not cut the conditions short and
    // so widen the update beyond the listed goods.
    QStringList from = SplitAtFrom(m_zbozi.sql()).from;
    const qsizetype end = from.lastIndexOf(QStringLiteral("/*from_end*/"));
    if (end >= 0)
        from = from.mid(0, end);
    for (const QString& line : from)
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    lines << QStringLiteral(")");
    return lines.join(QLatin1Char('\n'));
}

void CatalogQuery::setOwnPrices(db::Transaction& write) {
    {
        db::Statement statement(m_database, write);
        db::TransactionScope scope(write);
        statement.setSql(ownPriceSql());
        statement.setParam(QStringLiteral("volne"), volne());
        statement.execute();
    }
    closeOpen();
}

PriceListVariables CatalogQuery::priceListVariables() const {
    PriceListVariables variables;
    // The text before the ORDER of the sort line, which is always the last
    // line: a searched word holding "order" must not cut it short.
    QStringList sql = m_zbozi.sql();
    if (!sql.isEmpty()) {
        const qsizetype order = sql.last().toUpper().indexOf(QLatin1String("ORDER"));
        if (order >= 0)
            sql.last().truncate(order);
    }
    variables.podm = sql.join(QLatin1Char('\n'));
    variables.volne = volne();
    variables.prir = 1 + m_user.Procento / 100;
    return variables;
}

CalculatedPrices CatalogQuery::currentPrices() const {
    if (m_zbozi.currentRow() < 0)
        return {};
    return CalculatePrices(m_zbozi.value(QStringLiteral("CENA_NAKUP")),
                           m_zbozi.value(QStringLiteral("CENA")).toDouble(),
                           m_zbozi.value(QStringLiteral("KOD_DPH")).toDouble(),
                           m_zbozi.value(QStringLiteral("KOD_DPH_ACTUAL")).toDouble(),
                           m_zbozi.value(QStringLiteral("CENA_DPH_OWN")), m_user.Procento);
}

} // namespace catalog
