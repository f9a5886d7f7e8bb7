#include "views/StatisticsExecution.h"

#include <QHash>
#include <QRegularExpression>
#include <optional>

namespace views {

namespace {

// A held text split into its lines outside the sections (the markers kept)
// and the trimmed, non-empty lines of each section joined by spaces.
struct SplitText {
    QStringList skeleton;
    QHash<QString, QString> sections;
};

std::optional<SplitText> split(const QStringList& sql) {
    static const QRegularExpression marker(QStringLiteral("^/\\*(\\w+)_(start|end)\\*/$"));
    SplitText out;
    QString open; // the section being read
    for (const QString& line : sql) {
        const QRegularExpressionMatch m = marker.match(line.trimmed());
        if (m.hasMatch()) {
            const bool start = m.captured(2) == QLatin1String("start");
            if (start == !open.isEmpty() || (!start && m.captured(1) != open))
                return std::nullopt; // nested or unbalanced
            open = start ? m.captured(1) : QString();
            if (start)
                out.sections.insert(open, QString());
            out.skeleton << line;
        } else if (!open.isEmpty()) {
            const QString text = line.trimmed();
            if (!text.isEmpty()) {
                QString& section = out.sections[open];
                section += (section.isEmpty() ? QString() : QStringLiteral(" ")) + text;
            }
        } else {
            out.skeleton << line;
        }
    }
    if (!open.isEmpty())
        return std::nullopt;
    return out;
}

// The months of the period, as MESIC+(ROK*100) compares them.
struct Period {
    qint64 from = 0;
    qint64 to = 0;
    // MESIC+(ROK*100) between from and to, for MESIC from 0 to 99, needs ROK
    // between from/100 and to/100.
    qint64 fromYear() const { return from / 100; }
    qint64 toYear() const { return to / 100; }
};

// What the window wrote into the section: no period, or the two bounds.
std::optional<std::optional<Period>> parsePeriod(const QString& section) {
    if (section.isEmpty())
        return std::optional<Period>();
    static const QRegularExpression condition(QStringLiteral(
        "^AND \\(\\(MESIC\\+\\(ROK\\*100\\)\\)>=(\\d{1,9})\\) "
        "AND \\(\\(MESIC\\+\\(ROK\\*100\\)\\)<=(\\d{1,9})\\)$"));
    const QRegularExpressionMatch m = condition.match(section);
    if (!m.hasMatch())
        return std::nullopt;
    return std::optional<Period>(Period{m.captured(1).toLongLong(), m.captured(2).toLongLong()});
}

// The manufacturer of the goods list: none, or its code.
std::optional<std::optional<qint64>> parseManufacturer(const QString& section) {
    if (section.isEmpty())
        return std::optional<qint64>();
    static const QRegularExpression condition(QStringLiteral("^AND KOD_VYR=(-?\\d{1,9})$"));
    const QRegularExpressionMatch m = condition.match(section);
    if (!m.hasMatch())
        return std::nullopt;
    return std::optional<qint64>(m.captured(1).toLongLong());
}

// The goods list's sort: its initial one by name, or a title click's clause
// over the list's five columns.
struct GoodsOrder {
    QString clause;
    bool byName = false; // by the name only, up or down
};
std::optional<GoodsOrder> parseGoodsOrder(const QString& section) {
    if (section.compare(QLatin1String("NAZEV"), Qt::CaseInsensitive) == 0)
        return GoodsOrder{QStringLiteral("1"), true};
    static const QRegularExpression clause(
        QStringLiteral("^([1-5])( DESC)?( ,([1-5])( DESC)?)?$"));
    const QRegularExpressionMatch m = clause.match(section);
    if (!m.hasMatch())
        return std::nullopt;
    return GoodsOrder{section, m.captured(1) == QLatin1String("1") && m.captured(3).isEmpty()};
}

// The period over the statistics rows `alias` (with its dot, or empty): the
// held comparison and the years it needs.
QString periodTerms(const std::optional<Period>& period, const QString& alias) {
    if (!period)
        return QString();
    return QStringLiteral(" AND ((%1MESIC+(%1ROK*100))>=%2) AND ((%1MESIC+(%1ROK*100))<=%3)"
                          " AND %1ROK BETWEEN %4 AND %5")
        .arg(alias)
        .arg(period->from)
        .arg(period->to)
        .arg(period->fromYear())
        .arg(period->toYear());
}

QString goodsText(const std::optional<Period>& period, const std::optional<qint64>& kodVyr,
                  const GoodsOrder& order) {
    const QString maker =
        kodVyr ? QStringLiteral(" AND z.KOD_VYR=%1").arg(*kodVyr) : QString();
    if (order.byName) {
        // Row by row in name order: each goods' sums by the goods' index.
        const QString rows = QStringLiteral("FROM STAT_SORT_ZBO s WHERE s.kod_zbo = z.kod_zbo"
                                            " AND s.user_remote_id=:urid") +
                             periodTerms(period, QStringLiteral("s."));
        return QStringLiteral("SELECT z.nazev,\n"
                              " (SELECT SUM(s.poc_ks) %1) poc_ks,\n"
                              " (SELECT SUM(s.pocet_aj) %1) pocet_aj,\n"
                              " (SELECT SUM(s.cena_dph) %1) cena_dph,\n"
                              " z.kod_vyr\n"
                              "FROM ZBOZI z\n"
                              "WHERE EXISTS (SELECT 1 %1)%2\n"
                              "ORDER BY %3")
            .arg(rows, maker, order.clause);
    }
    // Sorted by a sum: every goods of the period summed first.
    return QStringLiteral("SELECT z.nazev, s.poc_ks, s.pocet_aj, s.cena_dph, z.kod_vyr\n"
                          "FROM (SELECT kod_zbo, SUM(poc_ks) poc_ks, SUM(pocet_aj) pocet_aj,"
                          " SUM(cena_dph) cena_dph FROM STAT_SORT_ZBO"
                          " WHERE user_remote_id=:urid%1 GROUP BY kod_zbo) s\n"
                          "JOIN ZBOZI z ON z.kod_zbo = s.kod_zbo\n"
                          "WHERE 1=1%2\n"
                          "ORDER BY %3")
        .arg(periodTerms(period, QString()), maker, order.clause);
}

QString manufacturersText(const std::optional<Period>& period) {
    // A manufacturer appears once (its key is unique); ties of names come in
    // the order of the key, as the DISTINCT sorts them.
    return QStringLiteral("SELECT v.nazev, v.kod_vyr FROM vyrobce v\n"
                          "WHERE EXISTS (SELECT 1 FROM zbozi z JOIN STAT_SORT_ZBO s"
                          " ON s.kod_zbo = z.kod_zbo WHERE z.kod_vyr = v.kod_vyr"
                          " AND s.user_remote_id=:urid%1)\n"
                          "ORDER BY v.nazev, v.kod_vyr")
        .arg(periodTerms(period, QStringLiteral("s.")));
}

} // namespace

QString StatisticsExecutedText(StatQuery query, const QStringList& held) {
    const std::optional<SplitText> text = split(held);
    const std::optional<SplitText> design = split(StatisticsSql(query));
    if (!text || !design || text->skeleton != design->skeleton)
        return QString();
    const auto period = parsePeriod(text->sections.value(QStringLiteral("mesic")));
    if (!period)
        return QString();

    switch (query) {
    case StatQuery::SortZbo: {
        const auto maker = parseManufacturer(text->sections.value(QStringLiteral("vyr")));
        const auto order = parseGoodsOrder(text->sections.value(QStringLiteral("order")));
        if (!maker || !order)
            return QString();
        return goodsText(*period, *maker, *order);
    }
    case StatQuery::Vyr:
        return manufacturersText(*period);
    default: {
        // The held text with the years added to its period.
        if (!*period)
            return QString();
        QStringList lines = held;
        const int start = lines.indexOf(QStringLiteral("/*mesic_start*/"));
        if (start < 0)
            return QString();
        lines.insert(start + 1, QStringLiteral("AND ROK BETWEEN %1 AND %2")
                                    .arg((*period)->fromYear())
                                    .arg((*period)->toYear()));
        return lines.join(QLatin1Char('\n'));
    }
    }
}

} // namespace views
